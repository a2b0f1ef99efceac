// SPDX-License-Identifier: MIT
// Shared by the tests of accessibility events: the events Qt hands out,
// collected in order; a window that keeps the focus on the X server of
// tests/qt/widget/with-atspi; and the main() of a test program run through
// it, which waits until Qt's AT-SPI bridge is active.
#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace hebdora::testing {

struct Event {
  QAccessible::Event type;
  QString name;  // of the object the event is about
  bool operator==(const Event&) const = default;
};

inline void PrintTo(const Event& e, std::ostream* out) {
  *out << "{" << static_cast<int>(e.type) << ", \"" << e.name.toStdString() << "\"}";
}

inline std::vector<Event>* g_events = nullptr;

// The update handler that appends each event to *g_events (when set).
inline void Capture(QAccessibleEvent* event) {
  if (g_events == nullptr) return;
  QAccessibleInterface* iface = event->accessibleInterface();
  g_events->push_back(
      {event->type(), iface != nullptr ? iface->text(QAccessible::Name) : QString()});
}

// Activates w's window and gives w the focus until it has held for 100 ms:
// without a window manager the activation can come and go while the X server
// settles (slowly under the sanitizers). True when w has the focus.
inline bool HoldFocus(QWidget& w) {
  w.activateWindow();
  static_cast<void>(QTest::qWaitForWindowActive(&w));  // the focus below is what counts
  w.setFocus(Qt::OtherFocusReason);
  for (int waited = 0, held = 0; held < 100 && waited < 10000; waited += 10) {
    if (w.hasFocus()) {
      held += 10;
    } else {
      held = 0;
      w.activateWindow();
      w.setFocus(Qt::OtherFocusReason);
    }
    QTest::qWait(10);
  }
  return w.hasFocus();
}

// The body of main() of a test program run through with-atspi.
inline int RunThroughTheBridge(int argc, char** argv, const char* program) {
  ::testing::InitGoogleTest(&argc, argv);
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "%s: run it through tests/qt/widget/with-atspi\n", program);
    return 1;
  }
  // The test environment chose offscreen, which has no accessibility bridge.
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
  // The bridge turns active once it has reached the accessibility bus.
  QElapsedTimer clock;
  clock.start();
  while (!QAccessible::isActive() && clock.elapsed() < 10000) QTest::qWait(20);
  if (!QAccessible::isActive()) {
    std::fprintf(stderr, "%s: Qt's AT-SPI bridge did not become active\n", program);
    return 1;
  }
  return RUN_ALL_TESTS();
}

}  // namespace hebdora::testing
