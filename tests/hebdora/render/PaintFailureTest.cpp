// SPDX-License-Identifier: MIT
// A paint that fails copies nothing to the screen, raises no OnPaint and lets
// the error through; the next paint starts afresh.
#include <functional>
#include <limits>
#include <string>

#include "PaintFixture.h"

namespace hebdora::render_test {
namespace {

using vcl::Integer;

enum class Raised { Nothing, ConvertError, ZeroDivide, InvalidOp, Other };

Raised RaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const vcl::EConvertError&) {
    return Raised::ConvertError;
  } catch (const vcl::EZeroDivide&) {
    return Raised::ZeroDivide;
  } catch (const vcl::EInvalidOp&) {
    return Raised::InvalidOp;
  } catch (...) {
    return Raised::Other;
  }
  return Raised::Nothing;
}

struct FailureCase {
  const char* name;
  std::function<void(THebdora&)> setup;
  Raised raised;
  std::size_t columnsDrawn;  // column rectangles on the bitmap before the paint ended
};

class PaintFailureTest : public PaintFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PaintFailureTest, EndsThePaintBeforeTheCopy) {
  const FailureCase& fc = GetParam();
  fc.setup(control);
  driver->Log().clear();
  paints = 0;
  EXPECT_EQ(RaisedBy([&] { control.PaintControl(); }), fc.raised);
  const bool completes = fc.raised == Raised::Nothing;
  EXPECT_EQ(ScreenCopies().size(), completes ? 1u : 0u);
  EXPECT_EQ(paints, completes ? 1 : 0);
  if (!completes) {
    EXPECT_EQ(Bitmap(Op::Rectangle).size(), fc.columnsDrawn);
  }
}

auto Appt(const char* key, const char* start, const char* end, const char* user = "") {
  return [=](THebdora& c) { c.Times()->AddObject(key, MakeAppt(start, end, "t", user)); };
}
auto Times(const char* dayStart, const char* dayEnd) {
  return [=](THebdora& c) {
    c.SetDayStart(dayStart);
    c.SetDayEnd(dayEnd);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PaintFailureTest,
    ::testing::Values(
        FailureCase{"UnreadableDayStart", Times("9:7x", "17:00"), Raised::ConvertError, 0},
        FailureCase{"UnreadableDayEnd", Times("8:00", ""), Raised::ConvertError, 0},
        // Zero span: the first label is s itself (0/0) or another hour (x/0).
        FailureCase{"ZeroSpanAtDayStart", Times("8:00", "8:00"), Raised::InvalidOp, 1},
        FailureCase{"ZeroSpanOffTheHour", Times("8:30", "8:30:40"), Raised::ZeroDivide, 1},
        // Zero span and no labels (DayEnd in an earlier hour): the paint only
        // fails at the first appointment that passes the filter.
        FailureCase{"ZeroSpanNoLabelsNoAppointments", Times("9:00:10", "8:59:50"), Raised::Nothing,
                    7},
        FailureCase{"ZeroSpanAtAppointment",
                    [](THebdora& c) {
                      Times("9:00:10", "8:59:50")(c);
                      Appt("2", "9:00", "10:00")(c);
                    },
                    Raised::ZeroDivide, 7},
        FailureCase{"ZeroSpanHiddenAppointment",
                    [](THebdora& c) {
                      Times("9:00:10", "8:59:50")(c);
                      Appt("2", "9:00", "10:00", "bob")(c);
                      c.SetShowAll(false);  // ShowUser "" hides bob
                      c.SetUser("ann");
                    },
                    Raised::Nothing, 7},
        FailureCase{"DayKeyNotAnInteger", Appt("x", "9:00", "10:00"), Raised::ConvertError, 7},
        FailureCase{"EmptyDayKey", Appt("", "9:00", "10:00"), Raised::ConvertError, 7},
        // The start is read before the entry could be skipped for ending first.
        FailureCase{"UnreadableStart", Appt("2", "9:7x", "8:00"), Raised::ConvertError, 7},
        FailureCase{"UnreadableEnd", Appt("2", "9:00", "half past ten"), Raised::ConvertError, 7},
        // Readable as a date-time, but its hour field is no integer.
        FailureCase{"ConvTimeFailsOnStart", Appt("2", "3/1/2000 9:00", "10:00"),
                    Raised::ConvertError, 7},
        FailureCase{"ConvTimeFailsOnEnd", Appt("2", "9:00", "3/1/2000 10:00"), Raised::ConvertError,
                    7},
        // ConvTime is never reached for an entry that is skipped.
        FailureCase{"ConvTimeNotReachedWhenSkipped", Appt("2", "3/1/2000 11:00", "10:00"),
                    Raised::Nothing, 7},
        FailureCase{"FilteredOutEntryIsNotRead",
                    [](THebdora& c) {
                      Appt("x", "bad", "bad", "bob")(c);
                      c.SetShowAll(false);  // ShowUser "" hides bob
                      c.SetUser("ann");
                    },
                    Raised::Nothing, 7},
        // A blank before the hour reads as the platform reads it, in the
        // time and in the hour field of the label alike.
        FailureCase{"BlanksBeforeTheHours", Appt("2", " 9:00", "\t10:30"), Raised::Nothing, 7},
        // Every WeekDate outside the years 1 to 9999 fails alike, as the
        // date routines' conversion error, however far out it lies.
        FailureCase{"WeekDateNaN",
                    [](THebdora& c) { c.SetWeekDate(std::numeric_limits<double>::quiet_NaN()); },
                    Raised::ConvertError, 1},
        FailureCase{"WeekDateMinusInfinity",
                    [](THebdora& c) { c.SetWeekDate(-std::numeric_limits<double>::infinity()); },
                    Raised::ConvertError, 1},
        FailureCase{"WeekDateBeyond2To63Days", [](THebdora& c) { c.SetWeekDate(1e300); },
                    Raised::ConvertError, 1},
        FailureCase{"WeekDateBeyondYear9999", [](THebdora& c) { c.SetWeekDate(1e7); },
                    Raised::ConvertError, 1},
        // Monday 1 Jan 0001: its Sunday lies in the year 0.
        FailureCase{"WeekBeginsBeforeYear1",
                    [](THebdora& c) { c.SetWeekDate(vcl::EncodeDate(1, 1, 1)); },
                    Raised::ConvertError, 1},
        // Friday 31 Dec 9999: its Saturday lies in the year 10000.
        FailureCase{"WeekEndsAfterYear9999",
                    [](THebdora& c) { c.SetWeekDate(vcl::EncodeDate(9999, 12, 31)); },
                    Raised::ConvertError, 7}),
    [](const auto& info) { return std::string(info.param.name); });

struct PrecedenceCase {
  const char* name;
  std::function<void(THebdora&)> setup;
  const char* message;  // of the one EConvertError that ends the paint
};

class PaintErrorPrecedenceTest : public PaintFixture,
                                 public ::testing::WithParamInterface<PrecedenceCase> {};

// With several bad texts the paint reports the one it reads first: DayStart
// before DayEnd, an entry's day key before its times, the start before the
// end, the earlier entry before the later, and a text before the division
// by a zero span.
TEST_P(PaintErrorPrecedenceTest, TheFirstTextReadRaises) {
  const PrecedenceCase& pc = GetParam();
  pc.setup(control);
  try {
    control.PaintControl();
    ADD_FAILURE() << "the paint completed";
  } catch (const vcl::EConvertError& e) {
    EXPECT_EQ(e.Message(), pc.message);
  }
  EXPECT_TRUE(ScreenCopies().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Precedence, PaintErrorPrecedenceTest,
    ::testing::Values(
        PrecedenceCase{"DayStartBeforeDayEnd", Times("dawn", "dusk"), "'dawn' is not a valid time"},
        PrecedenceCase{"DayTimesBeforeEntries",
                       [](THebdora& c) {
                         Times("8:00", "dusk")(c);
                         Appt("x", "bad", "bad")(c);
                       },
                       "'dusk' is not a valid time"},
        PrecedenceCase{"DayKeyBeforeTimes", Appt("x", "bad start", "bad end"),
                       "'x' is not a valid integer value"},
        PrecedenceCase{"StartBeforeEnd", Appt("2", "bad start", "bad end"),
                       "'bad start' is not a valid time"},
        PrecedenceCase{"ConvTimeOfStartBeforeEnd", Appt("2", "3/1/2000 9:00", "3/1/2000 10:00"),
                       "'3/1/2000 9' is not a valid integer value"},
        PrecedenceCase{"EarlierEntryFirst",
                       [](THebdora& c) {
                         Appt("3", "9:00", "first bad")(c);
                         Appt("1", "second bad", "10:00")(c);
                       },
                       "'first bad' is not a valid time"},
        PrecedenceCase{"EndBeforeZeroSpan",
                       [](THebdora& c) {
                         Times("9:00:10", "8:59:50")(c);
                         Appt("2", "9:00", "bad end")(c);
                       },
                       "'bad end' is not a valid time"}),
    [](const auto& info) { return std::string(info.param.name); });

using PaintRecoveryTest = PaintFixture;

// A failure in a later column leaves tDays with the new dates of the columns
// reached and the old ones after them; the control's own copy follows suit.
TEST_F(PaintRecoveryTest, FailureInColumnLayoutWritesTheColumnsReached) {
  Repaint();
  const TDateTime oldSunday = vcl::EncodeDate(2000, 2, 27);
  control.SetWeekDate(vcl::EncodeDate(2001, 1, 3));
  control.SetDayStart("8:00");
  control.SetDayEnd("8:00");  // fails at column 0's first label
  EXPECT_THROW(control.PaintControl(), vcl::EInvalidOp);
  EXPECT_EQ(tDays[0], vcl::EncodeDate(2000, 12, 31));
  EXPECT_EQ(control.PaintedDays()[0], vcl::EncodeDate(2000, 12, 31));
  for (Integer i = 1; i < 7; ++i) {
    EXPECT_EQ(tDays[i], oldSunday + i);
    EXPECT_EQ(control.PaintedDays()[i], oldSunday + i);
  }
}

// Entries before the failing one are drawn and their extents recorded, but
// none of it reaches the screen. The failure leaves box state on the bitmap
// canvas; the next paint takes everything afresh from the control.
TEST_F(PaintRecoveryTest, EarlierBoxesRecordedThenNextPaintStartsAfresh) {
  control.SetUserColor("ann", vcl::clRed);
  auto good = MakeAppt("9:00", "10:30", "good", "ann");
  auto bad = MakeAppt("9:00", "3/1/2000 10:30", "bad", "ann");
  Add("1", good);
  Add("2", bad);
  driver->Log().clear();
  EXPECT_THROW(control.PaintControl(), vcl::EConvertError);
  EXPECT_EQ(good->iTop, 59);
  EXPECT_EQ(good->iBottom, 126);
  EXPECT_EQ(bad->iTop, 0);
  EXPECT_EQ(bad->iBottom, 0);
  EXPECT_EQ(BoxCalls().size(), 4u);
  EXPECT_TRUE(ScreenCopies().empty());

  bad->sEnd = "10:30";
  Repaint();
  for (const DrawCall& call : GridCalls()) {
    EXPECT_EQ(call.font, control.Font());
    EXPECT_EQ(call.brush.Color, control.Color());
  }
  ExpectBoxes(BoxCalls(), {{100, 100, 44, 111, "9:00-10:30", "good", vcl::clRed},
                           {200, 100, 44, 111, "9:00-10:30", "bad", vcl::clRed}});
  EXPECT_EQ(ScreenCopies().size(), 1u);
  EXPECT_EQ(paints, 1);
}

// SetTime adds before it paints: the paint's error reaches the caller and
// the appointment stays in the list.
TEST_F(PaintRecoveryTest, SetTimeRaisesThePaintErrorAndKeepsTheAppointment) {
  driver->Log().clear();
  EXPECT_THROW(control.SetTime(2, "9:7x", "10:00", "t", "ann", "m"), vcl::EConvertError);
  ASSERT_EQ(control.Times()->Count(), 1);
  EXPECT_EQ(control.Times()->Strings(0), "2");
  EXPECT_TRUE(ScreenCopies().empty());
  EXPECT_EQ(paints, 0);
}

}  // namespace
}  // namespace hebdora::render_test
