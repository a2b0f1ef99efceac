// SPDX-License-Identifier: MIT
// hebdora-demo --quick: the week view of the QML module Hebdora in a
// QQuickView, over the sample calendars and the files given.
#pragma once

#include <QString>
#include <QStringList>

namespace hebdora::demo {

struct QuickDemoOptions {
  QStringList files;     // iCalendar files to open
  QString week;          // YYYY-MM-DD, or empty for today's
  QString locale;        // a locale name, or empty for the application's
  QString screenshot;    // a PNG to save of the first frames, then quit
  int quitAfterMs = -1;  // quit after so long (a failure while the screenshot is pending)
};

// Runs the window until it is closed (or the screenshot is saved); the exit
// code of the program: 0, or 1 when the QML cannot be loaded or the
// screenshot not written.
int RunQuickDemo(const QuickDemoOptions& options);

}  // namespace hebdora::demo
