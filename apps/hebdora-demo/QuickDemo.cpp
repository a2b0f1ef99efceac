// SPDX-License-Identifier: MIT
#include "QuickDemo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#include "SampleCalendars.h"

namespace hebdora::demo {

int RunQuickDemo(const QuickDemoOptions& options) {
  QQuickView view;
  QQmlEngine* engine = view.engine();
  // The module installed beside the program (<prefix>/bin and
  // <prefix>/<libdir>/qt6/qml), else the build tree's, else Qt's own.
  // (The path added last is searched first.)
#ifdef HEBDORA_DEMO_BUILD_QML_DIR
  if (QDir(QStringLiteral(HEBDORA_DEMO_BUILD_QML_DIR)).exists())
    engine->addImportPath(QStringLiteral(HEBDORA_DEMO_BUILD_QML_DIR));
#endif
  const QString installed = QCoreApplication::applicationDirPath() +
                            QStringLiteral("/../" HEBDORA_DEMO_LIBDIR "/qt6/qml");
  if (QDir(installed).exists()) engine->addImportPath(installed);
  QStringList names;
  QStringList texts;
  for (const auto& sample : apps::SampleCalendars()) {
    names << QString::fromUtf8(sample.name.data(), static_cast<qsizetype>(sample.name.size()));
    texts << QString::fromUtf8(sample.text.data(), static_cast<qsizetype>(sample.text.size()));
  }
  QStringList files;
  for (const QString& file : options.files) files << QFileInfo(file).absoluteFilePath();
  QQmlContext* context = engine->rootContext();
  context->setContextProperty(QStringLiteral("sampleNames"), names);
  context->setContextProperty(QStringLiteral("sampleTexts"), texts);
  context->setContextProperty(QStringLiteral("demoFiles"), files);
  context->setContextProperty(QStringLiteral("demoWeek"), options.week);
  context->setContextProperty(QStringLiteral("demoLocale"), options.locale);
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.setTitle(QStringLiteral("Hebdora (Qt Quick)"));
  view.setSource(QUrl(QStringLiteral("qrc:/hebdora-demo/QuickDemo.qml")));
  if (view.status() != QQuickView::Ready) {
    for (const auto& error : view.errors())
      std::fprintf(stderr, "hebdora-demo: %s\n", qPrintable(error.toString()));
    return 1;
  }
  view.resize(1100, 800);
  view.show();
  bool pending = !options.screenshot.isEmpty();
  if (pending) {
    const QString path = options.screenshot;
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&view, &pending, path] {
          // A little later, when the first layout is on screen.
          QTimer::singleShot(200, &view, [&view, &pending, path] {
            pending = false;
            const bool saved = view.grabWindow().save(path);
            if (!saved) std::fprintf(stderr, "hebdora-demo: cannot write %s\n", qPrintable(path));
            QCoreApplication::exit(saved ? 0 : 1);
          });
        },
        Qt::SingleShotConnection);
  }
  if (options.quitAfterMs >= 0) {
    const int ms = options.quitAfterMs;
    QTimer::singleShot(ms, &view, [&pending, ms] {
      if (pending)
        std::fprintf(stderr, "hebdora-demo: --quit-after %d came before the screenshot was taken\n",
                     ms);
      QCoreApplication::exit(pending ? 1 : 0);
    });
  }
  return QCoreApplication::exec();
}

}  // namespace hebdora::demo
