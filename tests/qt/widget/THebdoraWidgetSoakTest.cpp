// SPDX-License-Identifier: MIT
// Load on a shown THebdoraWidget: random property writes, appointments,
// resizes, pointer moves, clicks, keys, tooltips, week changes (properties
// and slots), questions to its accessible tree and handlers that throw, for a few
// seconds (HEBDORA_SOAK_SECONDS; `make soak` runs it for minutes). Nothing
// may escape into Qt's event loop, memory must stay bounded, and the
// sanitizer build's LeakSanitizer checks that nothing leaks. Also: the
// off-screen bitmap is made once per size, and a size the machine cannot
// hold is refused with the old picture kept.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QResizeEvent>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "hebdora/qt/THebdoraWidget.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "hebdora/qt/host/ControlWidget.h"
#include "qt/QtTesting.h"
#include "vcl50/SysUtils.h"

#if defined(__SANITIZE_ADDRESS__)
#define HEBDORA_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEBDORA_SOAK_ASAN 1
#endif
#endif

#ifdef HEBDORA_SOAK_ASAN
// From the sanitizer runtime (sanitizer/allocator_interface.h, which not
// every compiler installs).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using hebdora::THebdoraWidget;

// Bytes in use: the live heap under AddressSanitizer (whose quarantine of
// freed blocks would swamp the resident size), the resident size otherwise.
long long MemoryInUse() {
#ifdef HEBDORA_SOAK_ASAN
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
#endif
}

double SoakSeconds() {
  const char* text = std::getenv("HEBDORA_SOAK_SECONDS");
  const double seconds = text != nullptr ? std::atof(text) : 0.0;
  return seconds > 0 ? seconds : 2.0;
}

// Qt warnings of the run (values the widget refuses): counted, not printed.
int warnings = 0;
QtMessageHandler previousMessages = nullptr;
void CountWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg) {
    ++warnings;
    return;
  }
  if (previousMessages != nullptr) previousMessages(type, context, message);
}

class WidgetSoak : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = vclqt::SetErrorHandler([this](std::exception_ptr e) {
      ++reported;
      last = vclqt::DescribeError(e);
    });
    warnings = 0;
    previousMessages = qInstallMessageHandler(CountWarnings);
  }
  void TearDown() override {
    qInstallMessageHandler(previousMessages);
    vclqt::SetErrorHandler(previous_);
  }
  int reported = 0;
  std::string last;  // the description of the last error reported

 private:
  vclqt::ErrorHandler previous_;
};

TEST_F(WidgetSoak, RandomUseLetsNothingEscapeAndKeepsMemoryBounded) {
  std::mt19937 random(20261222);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::vector<QString> times = {"8:00",  "17:00", "0:00", "23:59", "12:00", " 9:00",
                                      "10:30", "24:00", "x",    "",      "9:7x",  "3/1/2000 8:00"};
  const std::vector<QString> users = {"", "ann", "ANN", "bob", "carla"};
  // Times of the day and of appointments: mostly times, so that most paints
  // complete, now and then a text that is not one (which fails every paint
  // until the appointments are cleared).
  const auto dayTime = [&] {
    return times[static_cast<std::size_t>(pick(10) == 0 ? pick(12) : pick(7))];
  };

  auto widget = std::make_unique<THebdoraWidget>();
  widget->resize(700, 400);
  widget->show();
  QApplication::processEvents();
  hebdora::THebdora& control = widget->control();
  // Handlers that throw now and then, of the layer's family and others.
  int handlerCalls = 0;
  const auto maybeThrow = [&] {
    ++handlerCalls;
    if (handlerCalls % 7 == 0) throw vcl::EConvertError("handler failed");
    if (handlerCalls % 11 == 0) throw std::runtime_error("handler failed");
  };
  control.SetOnPaint([&](vcl::TObject*) { maybeThrow(); });
  control.SetOnOverAppt(
      [&](vcl::TObject*, vcl::Integer&, vcl::Integer&, vcl::String) { maybeThrow(); });
  control.SetOnOffAppt([&](vcl::TObject*) { maybeThrow(); });

  const auto action = [&] {
    switch (pick(17)) {
      case 0:
        widget->setDayStart(dayTime());
        break;
      case 1:
        widget->setDayEnd(dayTime());
        break;
      case 2:
        widget->setShowUser(users[static_cast<std::size_t>(pick(static_cast<int>(users.size())))]);
        break;
      case 3:
        widget->setShowAllUsers(pick(2) == 0);
        break;
      case 4:
        widget->setApptColor(QColor::fromRgb(static_cast<QRgb>(random())));
        break;
      case 5: {
        // A week change, now and then beyond the calendar.
        const QDate day =
            pick(20) == 0 ? QDate(10000, 1, 1) : QDate(2000, 1, 1).addDays(pick(4000));
        widget->setWeekDate(QDateTime(day, QTime(pick(24), 0)));
        break;
      }
      case 6:
        // A host's own call: a paint error reaches it, as documented.
        try {
          control.SetTime(pick(9) - 1, dayTime().toStdString(), dayTime().toStdString(), "text",
                          users[static_cast<std::size_t>(pick(5))].toStdString(), "misc");
        } catch (const std::exception&) {
        }
        break;
      case 7:
        if (pick(8) == 0) {
          try {
            control.ClearTimes();
          } catch (const std::exception&) {
          }
        }
        break;
      case 8:
        widget->resize(pick(1400), pick(900));
        break;
      case 9:
      case 10:
        hebdora::qt_test::Move(*widget, QPoint(pick(1500) - 50, pick(1000) - 50));
        break;
      case 11: {
        // Keyboard navigation and activation.
        static const int keys[] = {Qt::Key_Left,   Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,
                                   Qt::Key_Home,   Qt::Key_End,   Qt::Key_PageUp, Qt::Key_PageDown,
                                   Qt::Key_Return, Qt::Key_Space, Qt::Key_A};
        QKeyEvent press(QEvent::KeyPress, keys[pick(11)], Qt::NoModifier);
        QApplication::sendEvent(widget.get(), &press);
        break;
      }
      case 12: {
        // Clicks and double clicks, tooltips at any place.
        const QPoint at(pick(1500) - 50, pick(1000) - 50);
        switch (pick(3)) {
          case 0:
            hebdora::qt_test::SendMouse(*widget, QEvent::MouseButtonPress, at, Qt::LeftButton,
                                        Qt::LeftButton);
            hebdora::qt_test::SendMouse(*widget, QEvent::MouseButtonRelease, at, Qt::LeftButton);
            break;
          case 1:
            hebdora::qt_test::SendMouse(*widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton,
                                        Qt::LeftButton);
            break;
          default: {
            QHelpEvent tip(QEvent::ToolTip, at, widget->mapToGlobal(at));
            QApplication::sendEvent(widget.get(), &tip);
            break;
          }
        }
        break;
      }
      case 13:
        // The week slots, now and then at the ends of the calendar.
        switch (pick(5)) {
          case 0:
            widget->showNextWeek();
            break;
          case 1:
            widget->showPreviousWeek();
            break;
          case 2:
            widget->showToday();
            break;
          default:
            widget->setWeek(pick(10) == 0
                                ? QDate(pick(2) == 0 ? 1 : 9999, 1 + pick(12), 1 + pick(28))
                                : QDate(2000, 1, 1).addDays(pick(4000)));
            break;
        }
        break;
      case 14:
        if (pick(2) == 0) {
          widget->setCurrent(pick(10) - 2, pick(12) - 2);
        } else {
          widget->setAppointmentToolTips(pick(2) == 0);
        }
        break;
      case 15: {
        // What an assistive technology asks of the shown week.
        QAccessibleInterface* calendar = QAccessible::queryAccessibleInterface(widget.get());
        if (calendar == nullptr) break;
        const int children = calendar->childCount();
        static_cast<void>(calendar->text(QAccessible::Name));
        if (children > 0) {
          QAccessibleInterface* child = calendar->child(pick(children));
          if (child != nullptr) {
            static_cast<void>(child->text(QAccessible::Name));
            static_cast<void>(child->rect());
            if (child->childCount() > 0) {
              QAccessibleInterface* item = child->child(pick(child->childCount()));
              if (item != nullptr) static_cast<void>(item->text(QAccessible::Description));
            }
          }
        }
        break;
      }
      default:
        widget->update();
        break;
    }
    QApplication::processEvents();
  };

  const double seconds = SoakSeconds();
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  long long actions = 0;
  long long warm = -1;
  long long peakAfterWarm = 0;
  try {
    while (elapsed() < seconds) {
      action();
      ++actions;
      if (warm < 0 && elapsed() >= seconds / 4) warm = MemoryInUse();
      if (warm >= 0) peakAfterWarm = std::max(peakAfterWarm, MemoryInUse());
    }
  } catch (...) {
    FAIL() << "an exception escaped after " << actions
           << " actions: " << vclqt::DescribeError(std::current_exception());
  }
  std::printf("soak: %lld actions in %.1f s, %d errors reported, %d handler calls, %d warnings\n",
              actions, elapsed(), reported, handlerCalls, warnings);
  EXPECT_GT(reported, 0) << "the throwing handlers were never reported";
  // The largest widget holds two 1400 x 900 pictures (about 10 MB); after the
  // first quarter of the run memory may grow by little more than that.
  ASSERT_GE(warm, 0);
  EXPECT_LT(peakAfterWarm - warm, 48ll << 20)
      << "memory grew from " << warm << " to " << peakAfterWarm;
  widget.reset();
}

// The bits of the control's off-screen image.
const uchar* BufferBits(THebdoraWidget& widget) {
  auto* device = dynamic_cast<vclqt::QtRasterDevice*>(widget.control().Buffer().Device());
  return device != nullptr ? device->Image().constBits() : nullptr;
}

TEST_F(WidgetSoak, OffScreenBitmapIsMadeOncePerSize) {
  THebdoraWidget widget;
  widget.resize(300, 200);
  widget.show();
  QApplication::processEvents();
  widget.control().PaintControl();
  const uchar* bits = BufferBits(widget);
  ASSERT_NE(bits, nullptr);
  const QImage first = widget.grab().toImage();
  for (int i = 0; i < 5; ++i) {
    widget.control().PaintControl();
    widget.repaint();
    QApplication::processEvents();
    EXPECT_EQ(BufferBits(widget), bits) << "the bitmap was made again at the same size";
  }
  widget.resize(310, 200);
  QApplication::processEvents();
  widget.control().PaintControl();
  EXPECT_EQ(widget.control().Buffer().Width(), 310);
}

TEST_F(WidgetSoak, SizeBeyondMemoryIsRefusedAndTheOldSizeKept) {
#ifdef HEBDORA_SOAK_ASAN
  // AddressSanitizer ends the program at an allocation it cannot serve
  // unless it is told to return null, as the system allocator does.
  const char* options = std::getenv("ASAN_OPTIONS");
  if (options == nullptr ||
      std::string(options).find("allocator_may_return_null=1") == std::string::npos) {
    GTEST_SKIP() << "needs ASAN_OPTIONS=allocator_may_return_null=1";
  }
#endif
  THebdoraWidget widget;
  widget.resize(300, 200);
  widget.show();
  QApplication::processEvents();
  widget.control().PaintControl();
  ASSERT_EQ(reported, 0);
  // 4 bytes a pixel: even one side of it is beyond what a QImage takes.
  widget.resize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  QApplication::processEvents();
  EXPECT_GT(reported, 0) << "the refused size was not reported";
  EXPECT_NE(last.find("Cannot create a bitmap"), std::string::npos) << last;
  EXPECT_EQ(widget.width(), QWIDGETSIZE_MAX);
  EXPECT_EQ(widget.control().Buffer().Width(), 300);
  EXPECT_EQ(widget.control().Buffer().Height(), 200);
  // Back to a size that fits, everything paints again.
  reported = 0;
  widget.resize(320, 210);
  QApplication::processEvents();
  widget.control().PaintControl();
  EXPECT_EQ(reported, 0);
  EXPECT_EQ(widget.control().Buffer().Width(), 320);
}

}  // namespace
