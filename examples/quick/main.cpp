// SPDX-License-Identifier: MIT
// The week view in a QML application: main.qml (a toolbar, the view and an
// .ics file chooser) loaded by a QQmlApplicationEngine.
//
//   example_quick [FILE.ics ...] [--week YYYY-MM-DD] [--grab PICTURE.png]
//
// The files are shown at once; --grab saves the window's first full frame
// and quits (for screenshots and tests). The module Hebdora is found in the
// build tree, else in QML_IMPORT_PATH or Qt's own import path.
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <cstdio>

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Hebdora week (QML)"));
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("iCalendar files to show"));
  const QCommandLineOption week(QStringLiteral("week"), QStringLiteral("A day of the week shown."),
                                QStringLiteral("YYYY-MM-DD"));
  const QCommandLineOption grab(QStringLiteral("grab"),
                                QStringLiteral("Save the first frame to a PNG file and quit."),
                                QStringLiteral("file"));
  parser.addOption(week);
  parser.addOption(grab);
  parser.process(app);

  QQmlApplicationEngine engine;
#ifdef HEBDORA_BUILD_QML_DIR
  if (QDir(QStringLiteral(HEBDORA_BUILD_QML_DIR)).exists())
    engine.addImportPath(QStringLiteral(HEBDORA_BUILD_QML_DIR));
#endif
  QStringList files;
  for (const QString& file : parser.positionalArguments())
    files << QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString();
  engine.rootContext()->setContextProperty(QStringLiteral("initialFiles"), files);
  engine.rootContext()->setContextProperty(QStringLiteral("initialWeek"), parser.value(week));
  engine.load(QUrl(QStringLiteral("qrc:/hebdora/examples/quick/main.qml")));
  if (engine.rootObjects().isEmpty()) return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  if (window != nullptr && parser.isSet(grab)) {
    const QString path = parser.value(grab);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [window, path] {
          // A frame or two later, so the first layout is on screen.
          QTimer::singleShot(200, window, [window, path] {
            const bool saved = window->grabWindow().save(path);
            if (!saved) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            QCoreApplication::exit(saved ? 0 : 1);
          });
        },
        Qt::SingleShotConnection);
  }
  return app.exec();
}
