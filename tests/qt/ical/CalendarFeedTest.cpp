// SPDX-License-Identifier: MIT
// CalendarFeed: a shown widget refilled from calendars whenever its week
// changes, by the week slots, the WeekDate property or a direct write on the
// control, with the display zone it is given.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "hebdora/qt/CalendarFeed.h"
#include "hebdora/qt/THebdoraWidget.h"
#include "qt/QtTesting.h"
#include "vcl50/SysUtils.h"

namespace {

using hebdora::CalendarFeed;
using hebdora::THebdoraWidget;

// A weekly meeting on Mondays at 9:00 UTC from 5 January 2026, moved on 19
// January, and a one-off on Thursday 15 January, in two calendars.
constexpr const char* kWork =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Work\r\n"
    "COLOR:turquoise\r\n"
    "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTART:20260105T090000Z\r\nDURATION:PT1H\r\n"
    "RRULE:FREQ=WEEKLY\r\nSUMMARY:Weekly\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:weekly\r\nRECURRENCE-ID:20260119T090000Z\r\n"
    "DTSTART:20260120T140000Z\r\nDURATION:PT1H\r\nSUMMARY:Weekly (moved)\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";
constexpr const char* kHome =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:dentist\r\nDTSTART:20260115T160000\r\nDTEND:20260115T163000\r\n"
    "SUMMARY:Dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

struct Shown {
  int Day;
  std::string Start, Text, User;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
  *os << s.Day << " " << s.Start << " " << s.Text << " (" << s.User << ")";
}

class CalendarFeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = vclqt::SetErrorHandler(
        [this](std::exception_ptr e) { errors.push_back(vclqt::DescribeError(e)); });
    widget = std::make_unique<THebdoraWidget>();
    widget->setWeekDate(QDateTime(QDate(2026, 1, 7), QTime(10, 0)));
    widget->resize(700, 400);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    feed = new CalendarFeed(widget.get());
    hebdora::ical::CalendarSet set;
    ASSERT_TRUE(set.AddText(kWork, "work"));
    ASSERT_TRUE(set.AddText(kHome, "home"));
    feed->setOptions({.Zone = "Europe/Berlin"});
    feed->setCalendars(std::move(set));
  }
  void TearDown() override {
    widget.reset();
    vclqt::SetErrorHandler(previous_);
  }
  std::vector<Shown> Appointments() const {
    std::vector<Shown> shown;
    for (const auto& entry : widget->control().Times()->Entries()) {
      const auto& r = static_cast<const hebdora::TApptTimes&>(*entry.Object);
      shown.push_back({std::stoi(entry.Text), r.sStart, r.sText, r.sUser});
    }
    return shown;
  }
  QDate Painted() const { return hebdora::ToQDateTime(widget->control().PaintedDays()[0]).date(); }

  std::unique_ptr<THebdoraWidget> widget;
  CalendarFeed* feed = nullptr;  // owned by the widget
  std::vector<std::string> errors;

 private:
  vclqt::ErrorHandler previous_;
};

TEST_F(CalendarFeedTest, EveryWayOfChangingTheWeekShowsThatWeeksAppointments) {
  // 9:00 UTC is 10:00 in Berlin in winter.
  EXPECT_EQ(Appointments(), (std::vector<Shown>{{1, "10:00", "Weekly", "Work"}}));
  EXPECT_EQ(Painted(), QDate(2026, 1, 4));
  QSignalSpy refilled(feed, &CalendarFeed::refilled);

  widget->showNextWeek();
  EXPECT_EQ(Appointments(),
            (std::vector<Shown>{{1, "10:00", "Weekly", "Work"}, {4, "16:00", "Dentist", "home"}}));
  EXPECT_EQ(Painted(), QDate(2026, 1, 11));
  EXPECT_EQ(refilled.count(), 1);

  widget->setWeekDate(QDateTime(QDate(2026, 1, 21), QTime(8, 0)));
  EXPECT_EQ(Appointments(), (std::vector<Shown>{{2, "15:00", "Weekly (moved)", "Work"}}));

  widget->setWeek(QDate(2025, 12, 31));
  EXPECT_TRUE(Appointments().empty()) << "before the series starts";
  EXPECT_EQ(Painted(), QDate(2025, 12, 28));

  // A write on the control itself is seen once its paint has shown it.
  widget->control().SetWeekDate(vcl::EncodeDate(2026, 2, 4));
  widget->repaintControl();
  QTest::qWait(30);
  EXPECT_EQ(Appointments(), (std::vector<Shown>{{1, "10:00", "Weekly", "Work"}}));
  EXPECT_EQ(Painted(), QDate(2026, 2, 1));

  // The same week again fills nothing new.
  const auto before = refilled.count();
  widget->setWeekDate(QDateTime(QDate(2026, 2, 6), QTime(12, 0)));
  EXPECT_EQ(refilled.count(), before);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(CalendarFeedTest, ZoneSourcesAndTheirColoursAndBadInput) {
  feed->setOptions({.Zone = "Asia/Tokyo"});
  EXPECT_EQ(Appointments(), (std::vector<Shown>{{1, "18:00", "Weekly", "Work"}}));
  EXPECT_THROW(feed->setOptions({.Zone = "Nowhere/Special"}), hebdora::ical::Error);
  EXPECT_EQ(feed->options().Zone, "Asia/Tokyo") << "a refused zone changes nothing";
  EXPECT_EQ(Appointments(), (std::vector<Shown>{{1, "18:00", "Weekly", "Work"}}));

  // Work has its own COLOR, home one of its own made from its name.
  const auto& colors = widget->control().UserColors();
  ASSERT_GE(colors.IndexOf("Work"), 0);
  ASSERT_GE(colors.IndexOf("home"), 0);

  const std::size_t problems = feed->calendars().Problems().size();
  EXPECT_FALSE(feed->addFile(QStringLiteral("/nonexistent/cal.ics")));
  const QStringList lines = feed->problemsSince(problems);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("/nonexistent/cal.ics: ")))
      << lines[0].toStdString();
  EXPECT_EQ(feed->calendars().Sources().size(), 2u);
  EXPECT_EQ(Appointments(), (std::vector<Shown>{{1, "18:00", "Weekly", "Work"}}));
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST(CalendarFeedAlone, AFeedWithoutCalendarsLeavesTheWidgetsAppointments) {
  THebdoraWidget widget;
  widget.control().SetTime(2, "9:00", "10:00", "Own", "me", "");
  auto* feed = new CalendarFeed(&widget);
  widget.showNextWeek();
  EXPECT_EQ(widget.control().Times()->Count(), 1);
  EXPECT_THROW(feed->setOptions({.Zone = "Nowhere/Special"}), hebdora::ical::Error);
  feed->setOptions({.Zone = "UTC"});
  EXPECT_EQ(widget.control().Times()->Count(), 1);
}

}  // namespace
