// SPDX-License-Identifier: MIT
// hebdora-demo: a window with the week calendar and the sample appointments.
//
//   --screenshot FILE  save a picture of the window once it is shown, then quit
//   --quit-after MS    quit after MS milliseconds
//   --palette NAME     light (the platform's palette) or dark (Fusion's dark scheme)
//   --ics FILE         open an iCalendar file (repeatable), as File > Open calendar... does
//   --week YYYY-MM-DD  show the week of that date instead of today's
//   --tab NAME         classic (default) or week: the tab shown first
//   --locale NAME      the week view's locale, such as de_DE or ar_EG
//   --print-pdf FILE   print the week view on an A4 page of a PDF, then quit
//   --quick            the week view of the QML module (Qt Quick) instead of the
//                      widgets' window (with --ics, --week, --locale, --screenshot,
//                      --quit-after)
//   --caldav URL       show a CalDAV account's calendars, as File > Add CalDAV account... does,
//                      with --user NAME and --password-file FILE (its first line; never shown)
//
// Exit codes: 0 normal end, 1 the screenshot could not be taken or written
// (also when --quit-after comes first), 2 bad command line.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QPixmap>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "DemoWindow.h"
#ifdef HEBDORA_DEMO_QUICK
#include "QuickDemo.h"
#endif
#include "Palette.h"
#include "hebdora/qt/THebdoraWidget.h"
#include "hebdora/qt/WeekView.h"

namespace {

// Waits (without blocking the event loop) until the window is on the screen,
// then saves a grab of it and quits with 0, or 1 when it cannot be saved.
// pending stays true until the screenshot has been dealt with.
void ScreenshotWhenShown(QWidget& window, const QString& file, bool& pending) {
  pending = true;
  auto* poll = new QTimer(&window);
  QElapsedTimer clock;
  clock.start();
  QObject::connect(poll, &QTimer::timeout, &window, [&window, &pending, file, poll, clock] {
    const bool exposed = window.windowHandle() != nullptr && window.windowHandle()->isExposed();
    if (!exposed && clock.elapsed() < 5000) return;
    poll->stop();
    // Let the first paints and the layout settle before the grab.
    QTimer::singleShot(200, &window, [&window, &pending, file] {
      pending = false;
      const bool saved = window.grab().save(file);
      if (!saved) std::fprintf(stderr, "hebdora-demo: cannot write %s\n", qPrintable(file));
      QCoreApplication::exit(saved ? 0 : 1);
    });
  });
  poll->start(20);
}

// Qt's notes about the environment of a headless run (such as a missing
// runtime directory) are dropped, so that an error of the command line is the
// one line written.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (message.startsWith(QLatin1String("QStandardPaths:"))) return;
  std::fprintf(stderr, "hebdora-demo: Qt: %s\n", qPrintable(message));
}

// The options of the demo, on a parser that the caller gives an application.
struct CommandLine {
  QCommandLineParser parser;
  QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                QStringLiteral("Save a picture of the window to FILE and quit."),
                                QStringLiteral("FILE")};
  QCommandLineOption quitAfter{QStringLiteral("quit-after"),
                               QStringLiteral("Quit after MS milliseconds."), QStringLiteral("MS")};
  QCommandLineOption ics{QStringLiteral("ics"),
                         QStringLiteral("Open the iCalendar FILE (repeat for several)."),
                         QStringLiteral("FILE")};
  QCommandLineOption week{QStringLiteral("week"),
                          QStringLiteral("Show the week of DATE (YYYY-MM-DD) instead of today's."),
                          QStringLiteral("DATE")};
  QCommandLineOption palette{
      QStringLiteral("palette"),
      QStringLiteral("light (the platform's palette, the default) or dark (Fusion's dark scheme)."),
      QStringLiteral("NAME")};

  QCommandLineOption tab{QStringLiteral("tab"),
                         QStringLiteral("classic (the default) or week: the tab shown first."),
                         QStringLiteral("NAME")};
  QCommandLineOption locale{QStringLiteral("locale"),
                            QStringLiteral("The week view's locale, such as de_DE or ar_EG."),
                            QStringLiteral("NAME")};
  QCommandLineOption printPdf{
      QStringLiteral("print-pdf"),
      QStringLiteral("Print the week view on an A4 page of the PDF FILE, then quit."),
      QStringLiteral("FILE")};
  QCommandLineOption quick{QStringLiteral("quick"),
                           QStringLiteral("The week view in Qt Quick (the QML module Hebdora).")};
  QCommandLineOption caldav{
      QStringLiteral("caldav"),
      QStringLiteral("Show the calendars of the CalDAV server or account URL in the week view."),
      QStringLiteral("URL")};
  QCommandLineOption user{QStringLiteral("user"), QStringLiteral("The user name for --caldav."),
                          QStringLiteral("NAME")};
  QCommandLineOption passwordFile{
      QStringLiteral("password-file"),
      QStringLiteral("The file whose first line is the password for --caldav."),
      QStringLiteral("FILE")};
  CommandLine() {
    parser.setApplicationDescription(
        QStringLiteral("The Hebdora week calendar with a sample week."));
    parser.addHelpOption();
    parser.addOption(screenshot);
    parser.addOption(quitAfter);
    parser.addOption(palette);
    parser.addOption(ics);
    parser.addOption(week);
    parser.addOption(tab);
    parser.addOption(locale);
    parser.addOption(printPdf);
#ifdef HEBDORA_DEMO_QUICK
    parser.addOption(quick);
#endif
    parser.addOption(caldav);
    parser.addOption(user);
    parser.addOption(passwordFile);
  }
};

// --help needs no window system: it is answered before the GUI application
// exists, which would abort without a display. Any other command line, also
// one that carries Qt's own options such as -platform, waits for the GUI
// application, which takes those options out first.
void AnswerHelpWithoutDisplay(int argc, char* argv[]) {
  int coreArgc = argc;
  QCoreApplication core(coreArgc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("hebdora-demo"));
  CommandLine line;
  if (line.parser.parse(QCoreApplication::arguments()) &&
      line.parser.isSet(QStringLiteral("help"))) {
    line.parser.showHelp(0);  // prints to standard output and exits
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  qInstallMessageHandler(QtMessage);
  AnswerHelpWithoutDisplay(argc, argv);
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("hebdora-demo"));

  CommandLine line;
  QCommandLineParser& parser = line.parser;
  const QCommandLineOption& screenshot = line.screenshot;
  const QCommandLineOption& quitAfter = line.quitAfter;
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

  if (parser.isSet(line.palette)) {
    const QString name = parser.value(line.palette);
    if (name == QLatin1String("dark")) {
      QApplication::setStyle(QStringLiteral("Fusion"));
      QApplication::setPalette(hebdora::apps::DarkPalette());
    } else if (name != QLatin1String("light")) {
      std::fprintf(stderr, "hebdora-demo: --palette is light or dark, not %s\n", qPrintable(name));
      return 2;
    }
  }

  QDate week;
  if (parser.isSet(line.week)) {
    week = QDate::fromString(parser.value(line.week), Qt::ISODate);
    if (!week.isValid()) {
      std::fprintf(stderr, "hebdora-demo: --week needs a date YYYY-MM-DD, not %s\n",
                   qPrintable(parser.value(line.week)));
      return 2;
    }
  }

  const QString tab = parser.value(line.tab);
  if (parser.isSet(line.tab) && tab != QLatin1String("classic") && tab != QLatin1String("week")) {
    std::fprintf(stderr, "hebdora-demo: --tab is classic or week, not %s\n", qPrintable(tab));
    return 2;
  }

#ifdef HEBDORA_DEMO_QUICK
  if (parser.isSet(line.quick)) {
    if (parser.isSet(line.caldav)) {
      std::fprintf(stderr, "hebdora-demo: --caldav is for the widgets' window, not --quick\n");
      return 2;
    }
    hebdora::demo::QuickDemoOptions options;
    options.files = parser.values(line.ics);
    options.week = week.isValid() ? week.toString(Qt::ISODate) : QString();
    if (parser.isSet(line.locale)) {
      const QString name = parser.value(line.locale);
      if (QLocale(name) == QLocale::c() && name != QLatin1String("C")) {
        std::fprintf(stderr, "hebdora-demo: --locale %s is not a locale Qt knows\n",
                     qPrintable(name));
        return 2;
      }
      options.locale = name;
    }
    options.screenshot = parser.value(screenshot);
    options.quitAfterMs = quitMs;
    return hebdora::demo::RunQuickDemo(options);
  }
#endif

  bool screenshotPending = false;  // outlives the window and its timers
  hebdora::demo::DemoWindow window;
  if (parser.isSet(line.locale) && !window.chooseLocale(parser.value(line.locale))) {
    std::fprintf(stderr, "hebdora-demo: --locale %s is not a locale Qt knows\n",
                 qPrintable(parser.value(line.locale)));
    return 2;
  }
  if (tab == QLatin1String("week")) window.showWeekViewTab();
  if (week.isValid()) {
    window.calendar().setWeek(week);
    window.weekView().setWeek(week);
  }
  // What cannot be read is told, and the rest of the calendars are shown.
  for (const QString& problem : window.openCalendars(parser.values(line.ics)))
    std::fprintf(stderr, "hebdora-demo: %s\n", qPrintable(problem));
  if (parser.isSet(line.caldav)) {
    QString password;
    if (parser.isSet(line.passwordFile)) {
      QFile file(parser.value(line.passwordFile));
      if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "hebdora-demo: --password-file: cannot read %s\n",
                     qPrintable(parser.value(line.passwordFile)));
        return 2;
      }
      password = QString::fromUtf8(file.readLine(4096))
                     .remove(QLatin1Char('\n'))
                     .remove(QLatin1Char('\r'));
    }
    QString why;
    const QUrl url(parser.value(line.caldav), QUrl::StrictMode);
    if (!window.addCalDavAccount(url, parser.value(line.user), password, &why)) {
      std::fprintf(stderr, "hebdora-demo: --caldav: %s\n", qPrintable(why));
      return 2;
    }
    if (week.isValid()) window.weekView().setWeek(week);
  } else if (parser.isSet(line.user) || parser.isSet(line.passwordFile)) {
    std::fprintf(stderr, "hebdora-demo: --user and --password-file belong to --caldav\n");
    return 2;
  }
  window.resize(1100, 800);
  window.show();
  if (parser.isSet(line.printPdf)) {
    const QString path = parser.value(line.printPdf);
    if (!window.printWeek(path)) {
      std::fprintf(stderr, "hebdora-demo: cannot write %s\n", qPrintable(path));
      return 1;
    }
    return 0;
  }

  if (parser.isSet(screenshot))
    ScreenshotWhenShown(window, parser.value(screenshot), screenshotPending);
  if (quitMs >= 0) {
    QTimer::singleShot(quitMs, &app, [&screenshotPending, quitMs] {
      // Quitting before the asked-for picture exists is a failure.
      if (screenshotPending) {
        std::fprintf(stderr, "hebdora-demo: --quit-after %d came before the screenshot was taken\n",
                     quitMs);
      }
      QCoreApplication::exit(screenshotPending ? 1 : 0);
    });
  }
  return QApplication::exec();
}
