// SPDX-License-Identifier: MIT
// MousetoDateTime: the row under the pointer as a time on the quarter-hour
// grid, on the date of the column the pointer last moved over.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "PointerTesting.h"

namespace hebdora::pointer_test {
namespace {

const vcl::TDateTime kTuesday = vcl::EncodeDate(2000, 1, 4);
// A Wednesday before 1899-12-30: a negative TDateTime.
const vcl::TDateTime kJune1850 = vcl::EncodeDate(1850, 6, 12);
constexpr Integer kMaxInt = std::numeric_limits<Integer>::max();
constexpr Integer kMinInt = std::numeric_limits<Integer>::min();

enum class Fails { No, Convert, ZeroDivide, InvalidOp };

struct Row {
  const char* start;
  const char* end;
  Integer height;
  Integer x, y;
  int hour, minute;  // of the result, when it does not fail
  Fails fails = Fails::No;
};

std::string Describe(const Row& r) {
  return std::string(r.start) + "-" + r.end + " height " + std::to_string(r.height) + " x " +
         std::to_string(r.x) + " y " + std::to_string(r.y);
}

TEST(MousetoDateTime, RowsOfTheScale) {
  const Row rows[] = {
      // The defaults at height 400 (span 540).
      {"8:00", "17:00", 400, 250, 16, 8, 0},
      {"8:00", "17:00", 400, 0, 50, 8, 45},
      {"8:00", "17:00", 400, 250, 100, 10, 0},  // 113 minutes: 53 past rounds up
      {"8:00", "17:00", 400, -7, 216, 12, 30},
      {"8:00", "17:00", 400, 699, 250, 13, 15},
      {"8:00", "17:00", 400, 100000, 300, 14, 30},  // 23 past gives half past
      {"8:00", "17:00", 400, 250, 399, 16, 30},
      {"8:00", "17:00", 400, 250, 0, 8, 0},
      {"8:00", "17:00", 400, 250, 15, 8, 0},
      {"8:00", "17:00", 400, 250, -50, 7, 0},  // M = -89: H 7, q -29
      {"8:00", "17:00", 400, 250, 720, 23, 45},
      {"8:00", "17:00", 400, 250, 721, 0, 0, Fails::Convert},  // 24:0
      {"8:00", "17:00", 400, 250, -383, 0, 0},
      {"8:00", "17:00", 400, 250, -384, 0, 0, Fails::Convert},   // -1:0
      {"8:00", "17:00", 1, 250, kMaxInt, 0, 0, Fails::Convert},  // M wraps far below 0
      {"8:00", "17:00", 1, 250, kMinInt, 0, 0, Fails::Convert},  // Y - 16 wraps
      {"8:00", "17:00", 100, 250, 0, 7, 0},                      // M = -86
      // The quarter bounds 14/15, 20/21, 40/41 and 50/51 (M = 1.35 * (Y - 16)).
      {"8:00", "17:00", 400, 250, 27, 8, 0},   // M 14
      {"8:00", "17:00", 400, 250, 28, 8, 15},  // M 16
      {"8:00", "17:00", 400, 250, 31, 8, 15},  // M 20
      {"8:00", "17:00", 400, 250, 32, 8, 30},  // M 21
      {"8:00", "17:00", 400, 250, 46, 8, 30},  // M 40
      {"8:00", "17:00", 400, 250, 47, 8, 45},  // M 41
      {"8:00", "17:00", 400, 250, 53, 8, 45},  // M 49
      {"8:00", "17:00", 400, 250, 54, 9, 0},   // M 51
      // Only the hour of DayStart counts.
      {"8:30", "17:00", 400, 250, 16, 8, 0},
      {"8:30", "17:00", 400, 250, 100, 9, 45},
      // An empty span: every row is the hour of DayStart.
      {"9:00", "9:00", 400, 250, 0, 9, 0},
      {"9:00", "9:00", 400, 250, 399, 9, 0},
      {"9:00", "9:00", 400, 250, 30000, 9, 0},
      {"9:00", "9:00", 400, 250, -30000, 9, 0},
      // DayEnd before DayStart: the times run backwards.
      {"17:00", "8:00", 400, 250, 100, 16, 0},
      {"17:00", "8:00", 400, 250, 399, 9, 0},
      // Near midnight the bottom row carries 23 into 24 on a tall control.
      {"8:00", "23:59", 2037, 250, 2036, 23, 45},
      {"8:00", "23:59", 2038, 250, 2037, 0, 0, Fails::Convert},
      // Height 0.
      {"8:00", "17:00", 0, 250, 100, 0, 0, Fails::ZeroDivide},
      {"8:00", "17:00", 0, 250, 0, 0, 0, Fails::ZeroDivide},
      {"8:00", "17:00", 0, 250, 16, 0, 0, Fails::InvalidOp},  // 0 / 0
      // A date in DayStart or DayEnd is ignored, on either side of 1899-12-30.
      {"3/1/2000 8:00", "3/1/2000 17:00", 400, 250, 16, 8, 0},
      {"3/1/2000 8:00", "3/1/2000 17:00", 400, 250, 100, 10, 0},
      {"3/1/2000 8:00", "17:00", 400, 250, 399, 16, 30},
      {"12/29/1899 8:00", "12/29/1899 17:00", 400, 250, 16, 8, 0},
      {"12/29/1899 8:00", "12/29/1899 17:00", 400, 250, 300, 14, 30},
      {"12/29/1899 8:00", "6/12/1850 17:00", 400, 250, 399, 16, 30},
  };

  for (const vcl::TDateTime date : {kTuesday, kJune1850})
    for (const Row& r : rows) {
      THebdora control(nullptr);
      control.SetBounds(0, 0, 700, 400);
      PointAtDate(control, date);
      SCOPED_TRACE(::testing::Message() << Describe(r) << " on " << vcl::DateToStr(date));
      control.SetDayStart(r.start);
      control.SetDayEnd(r.end);
      control.SetBounds(0, 0, 700, r.height);
      ASSERT_EQ(control.Height(), r.height);
      switch (r.fails) {
        case Fails::No:
          EXPECT_EQ(control.MousetoDateTime(r.x, r.y), AtTime(date, r.hour, r.minute));
          break;
        case Fails::Convert:
          EXPECT_THROW(control.MousetoDateTime(r.x, r.y), vcl::EConvertError);
          break;
        case Fails::ZeroDivide:
          EXPECT_THROW(control.MousetoDateTime(r.x, r.y), vcl::EZeroDivide);
          break;
        case Fails::InvalidOp:
          EXPECT_THROW(control.MousetoDateTime(r.x, r.y), vcl::EInvalidOp);
          break;
      }
      EXPECT_EQ(control.DayDate(), date);
    }
}

TEST(MousetoDateTime, EveryRowGivesAQuarterHourThatNeverRunsBackwards) {
  THebdora control(nullptr);
  control.SetBounds(0, 0, 700, 400);
  PointAtDate(control, kTuesday);
  vcl::TDateTime previous = 0;
  for (Integer y = -383; y <= 720; ++y) {
    const vcl::TDateTime result = control.MousetoDateTime(y * 31, y);
    vcl::Word h = 0, m = 0, s = 0, ms = 0;
    vcl::DecodeTime(result, h, m, s, ms);
    EXPECT_TRUE(m % 15 == 0 && s == 0 && ms == 0) << "y " << y << " gives " << h << ":" << m;
    EXPECT_EQ(vcl::Trunc(result), vcl::Trunc(kTuesday)) << "y " << y;
    EXPECT_LE(previous, result) << "y " << y;
    previous = result;
  }
}

TEST(MousetoDateTime, DatePartIsThatOfDayDate) {
  {
    THebdora control(nullptr);  // the pointer never moved: the zero date
    control.SetBounds(0, 0, 700, 400);
    EXPECT_EQ(control.MousetoDateTime(0, 216), AtTime(0.0, 12, 30));
  }
  for (const vcl::TDateTime date :
       {vcl::TDateTime{-10}, vcl::EncodeDate(1, 1, 7), vcl::EncodeDate(9999, 12, 24)}) {
    THebdora control(nullptr);
    control.SetBounds(0, 0, 700, 400);
    PointAtDate(control, date);
    const vcl::TDateTime result = control.MousetoDateTime(0, 216);
    EXPECT_EQ(result, AtTime(date, 12, 30)) << date;
    EXPECT_EQ(vcl::DateToStr(result), vcl::DateToStr(date)) << date;
    EXPECT_EQ(vcl::TimeOf(result), AtTime(0.0, 12, 30)) << date;
  }
}

// On the week of 12 June 1850 (negative TDateTime values) every row lands on
// the date under the pointer at the time of the scale, read back as the
// platform reads such a date and time, with the times running forward.
TEST(MousetoDateTime, BeforeTheEpochTheResultStaysOnTheDayUnderThePointer) {
  THebdora control(nullptr);
  control.SetBounds(0, 0, 700, 400);
  PointAtDate(control, kJune1850);
  EXPECT_EQ(control.MousetoDateTime(250, 16), vcl::StrToDateTime("6/12/1850 8:00"));
  EXPECT_EQ(control.MousetoDateTime(250, 100), vcl::StrToDateTime("6/12/1850 10:00"));
  EXPECT_EQ(control.MousetoDateTime(250, 399), vcl::StrToDateTime("6/12/1850 16:30"));

  int previous = 0;
  for (Integer y = -383; y <= 720; ++y) {
    const vcl::TDateTime result = control.MousetoDateTime(0, y);
    ASSERT_EQ(vcl::DateToStr(result), "6/12/1850") << "y " << y;
    vcl::Word h = 0, m = 0, s = 0, ms = 0;
    vcl::DecodeTime(result, h, m, s, ms);
    EXPECT_TRUE(m % 15 == 0 && s == 0 && ms == 0) << "y " << y << " gives " << h << ":" << m;
    EXPECT_LE(previous, h * 60 + m) << "y " << y;
    previous = h * 60 + m;
  }
}

TEST(MousetoDateTime, UnreadableTimesFailWithDayEndFirstAndChangeNothing) {
  struct Case {
    const char* start;
    const char* end;
    const char* quoted;
  };
  const Case cases[] = {
      {"dawn", "dusk", "'dusk'"},
      {"8:00", "25:00", "'25:00'"},
      {"8:60", "17:00", "'8:60'"},
      {"", "17:00", "''"},
  };
  THebdora control(nullptr);
  control.SetBounds(0, 0, 700, 400);
  PointAtDate(control, kTuesday);
  const String hint = control.Hint();
  for (const Case& c : cases) {
    control.SetDayStart(c.start);
    control.SetDayEnd(c.end);
    try {
      control.MousetoDateTime(0, 100);
      ADD_FAILURE() << c.start << "-" << c.end << " did not fail";
    } catch (const vcl::EConvertError& e) {
      EXPECT_NE(e.Message().find(c.quoted), std::string::npos) << e.Message();
    }
    EXPECT_EQ(control.DayStart(), c.start);
    EXPECT_EQ(control.DayEnd(), c.end);
  }
  EXPECT_EQ(control.DayDate(), kTuesday);
  EXPECT_EQ(control.Hint(), hint);
  EXPECT_FALSE(control.InAppt());
}

}  // namespace
}  // namespace hebdora::pointer_test
