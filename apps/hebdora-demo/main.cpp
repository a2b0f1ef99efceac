// hebdora-demo: a window with the week calendar and the sample appointments.
//
//   --screenshot FILE  save a picture of the window once it is shown, then quit
//   --quit-after MS    quit after MS milliseconds
//
// Exit codes: 0 normal end, 1 the screenshot could not be taken or written,
// 2 bad command line.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include <cstdio>

#include "DemoWindow.h"

namespace {

// Waits (without blocking the event loop) until the window is on the screen,
// then saves a grab of it and quits with 0, or 1 when it cannot be saved.
void ScreenshotWhenShown(QWidget& window, const QString& file) {
  auto* poll = new QTimer(&window);
  auto* clock = new QElapsedTimer;
  clock->start();
  QObject::connect(poll, &QTimer::timeout, &window, [&window, file, poll, clock] {
    const bool exposed = window.windowHandle() != nullptr && window.windowHandle()->isExposed();
    if (!exposed && clock->elapsed() < 5000) return;
    poll->stop();
    delete clock;
    // Let the first paints and the layout settle before the grab.
    QTimer::singleShot(200, &window, [&window, file] {
      const bool saved = window.grab().save(file);
      if (!saved) std::fprintf(stderr, "hebdora-demo: cannot write %s\n", qPrintable(file));
      QCoreApplication::exit(saved ? 0 : 1);
    });
  });
  poll->start(20);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("hebdora-demo"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("The Hebdora week calendar with a sample week."));
  parser.addHelpOption();
  const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                      QStringLiteral("Save a picture of the window to FILE and quit."),
                                      QStringLiteral("FILE"));
  const QCommandLineOption quitAfter(QStringLiteral("quit-after"),
                                     QStringLiteral("Quit after MS milliseconds."), QStringLiteral("MS"));
  parser.addOption(screenshot);
  parser.addOption(quitAfter);
  if (!parser.parse(QCoreApplication::arguments())) {
    std::fprintf(stderr, "hebdora-demo: %s\n", qPrintable(parser.errorText()));
    return 2;
  }
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "hebdora-demo: unexpected argument %s\n",
                 qPrintable(parser.positionalArguments().first()));
    return 2;
  }
  int quitMs = -1;
  if (parser.isSet(quitAfter)) {
    bool ok = false;
    quitMs = parser.value(quitAfter).toInt(&ok);
    if (!ok || quitMs < 0) {
      std::fprintf(stderr, "hebdora-demo: --quit-after needs a number of milliseconds, not %s\n",
                   qPrintable(parser.value(quitAfter)));
      return 2;
    }
  }

  hebdora::demo::DemoWindow window;
  window.resize(760, 520);
  window.show();

  if (parser.isSet(screenshot)) ScreenshotWhenShown(window, parser.value(screenshot));
  if (quitMs >= 0) QTimer::singleShot(quitMs, &app, [] { QCoreApplication::exit(0); });
  return QApplication::exec();
}
