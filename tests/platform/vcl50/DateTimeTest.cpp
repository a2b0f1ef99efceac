// SPDX-License-Identifier: MIT
// Dates, times and the short date format.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

#include "vcl50/SysUtils.h"

namespace {

using vcl::String;
using vcl::TDateTime;
using vcl::Word;

// Restores the process-wide short date format after each test.
class DateFormatTest : public ::testing::Test {
 protected:
  // TearDown runs even when an ASSERT ends the test body early, so a changed format cannot leak
  // into the tests that follow.
  void TearDown() override { vcl::SetShortDateFormat(FSaved); }

 private:
  // Read when the fixture object is constructed. googletest builds a new one for each test, so
  // this happens before the body can change the format.
  String FSaved = vcl::ShortDateFormat();
};

// Gregorian rule: 1900 is divisible by 100 but not by 400 and has no leap day, while 2000 has one.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// Expects m from 1 to 12; it is used as an index without a check.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The extended-precision time of day, as the parser must produce it.
double TimeOfDay(long long h, long long m, long long s = 0, long long ms = 0) {
  // The parts are added up as whole milliseconds, divided once in long double and then rounded to
  // double. For 8:00 that is 28800000 / 86400000, or 1/3. The ranges are not checked, so a caller
  // may pass a whole day's milliseconds in ms alone.
  return static_cast<double>(static_cast<long double>(h * 3600000 + m * 60000 + s * 1000 + ms) /
                             86400000.0L);
}

// Single letters in the format print without a leading zero, while yyyy pads the year to four
// digits, hence 1/1/0001. Serial 0 is 30 December 1899.
TEST_F(DateFormatTest, DefaultFormatIsUsEnglish) {
  EXPECT_EQ(vcl::ShortDateFormat(), "m/d/yyyy");
  EXPECT_EQ(vcl::DateToStr(0.0), "12/30/1899");
  EXPECT_EQ(vcl::DateToStr(vcl::EncodeDate(2000, 3, 1)), "3/1/2000");
  EXPECT_EQ(vcl::DateToStr(vcl::EncodeDate(1, 1, 1)), "1/1/0001");
  EXPECT_EQ(vcl::DateToStr(vcl::EncodeDate(9999, 12, 31)), "12/31/9999");
  EXPECT_EQ(vcl::DateToStr(36586.75), "3/1/2000");  // the time of day does not show
}

// Walks the calendar day by day independently of the layer and checks the
// text of every date from 1600 to 2400 and that reading it back gives the date.
TEST_F(DateFormatTest, DateToStrAndStrToDateAreExactInverses1600To2400) {
  // EncodeDate supplies only the starting point. From here the serial is advanced by adding 1.0,
  // so an error in the layer's own calendar cannot cancel out. Whole numbers of this size are
  // exact in a double, and the additions gather no rounding.
  TDateTime serial = vcl::EncodeDate(1600, 1, 1);
  for (int y = 1600; y <= 2400; ++y) {
    for (int m = 1; m <= 12; ++m) {
      // The serial advances in the loop header together with the day and is not reset between
      // months, so a wrong month length would shift all the dates after it.
      for (int d = 1; d <= DaysInMonth(y, m); ++d, serial += 1.0) {
        const String expected =
            std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
        const String text = vcl::DateToStr(serial);
        // ASSERT stops at the first mismatch; one missed day would otherwise report a failure for
        // each date that follows.
        ASSERT_EQ(text, expected) << serial;
        ASSERT_EQ(vcl::StrToDate(text), serial) << text;
      }
    }
  }
  // The loop ends one day past 31 December 2400, which confirms that the walk and EncodeDate agree
  // on the total number of days.
  EXPECT_EQ(serial, vcl::EncodeDate(2401, 1, 1));
}

// The formats cover padded and unpadded fields, different orders, upper-case letters and no
// separators at all. The last works because yyyymmdd has fixed field widths.
TEST_F(DateFormatTest, OtherFormatsRoundTripAcrossTheWholeRange) {
  const struct {
    String format;
    String textOf2000_03_01;
  } cases[] = {
      {"dd.mm.yyyy", "01.03.2000"}, {"d/m/yyyy", "1/3/2000"},     {"yyyy-mm-dd", "2000-03-01"},
      {"yyyymmdd", "20000301"},     {"DD MM YYYY", "01 03 2000"},
  };
  const TDateTime first = vcl::EncodeDate(1, 1, 1);
  const TDateTime last = vcl::EncodeDate(9999, 12, 31);
  for (const auto& c : cases) {
    vcl::SetShortDateFormat(c.format);
    EXPECT_EQ(vcl::ShortDateFormat(), c.format);
    EXPECT_EQ(vcl::DateToStr(vcl::EncodeDate(2000, 3, 1)), c.textOf2000_03_01);
    // A step of 997 days, somewhat under 33 months, lands on varying days, months and years
    // without testing all 3.6 million dates.
    for (TDateTime serial = first; serial <= last; serial += 997.0) {
      ASSERT_EQ(vcl::StrToDate(vcl::DateToStr(serial)), serial) << c.format << " " << serial;
    }
    // Needed separately: 3663 steps from the first date end 47 days short of the last one.
    EXPECT_EQ(vcl::StrToDate(vcl::DateToStr(last)), last) << c.format;
  }
}

TEST_F(DateFormatTest, RejectsFormatsThatCannotBeReadBack) {
  // The refused formats lack a part, repeat one, have a year that is not four letters, use
  // three-letter forms, or let fields run together. With "dmyyyy", for example, the text 1112000
  // could be 1 November or 11 January.
  for (const String format : {"", "m/d", "m/d/yy", "m/d/yyyyy", "m/d/yyyy/d", "ddd/m/yyyy",
                              "dmyyyy", "m/d1yyyy", "mmm d yyyy"}) {
    EXPECT_THROW(vcl::SetShortDateFormat(format), vcl::EConvertError) << format;
    // A refused format must leave the current one in force.
    EXPECT_EQ(vcl::ShortDateFormat(), "m/d/yyyy");
  }
}

// Leading zeros and surrounding white space are accepted. Separators, the four-digit year and the
// calendar itself are strict.
TEST_F(DateFormatTest, StrToDateReadsLenientlyAndRejectsTheRest) {
  const struct {
    String text;
    TDateTime expected;
  } good[] = {
      {"3/1/2000", 36586}, {"03/01/2000", 36586}, {"  3/1/2000\t", 36586},
      {"12/30/1899", 0},   {"12/29/1899", -1},    {"2/29/2000", 36585},
  };
  for (const auto& c : good) EXPECT_EQ(vcl::StrToDate(c.text), c.expected) << c.text;

  // The last entry passes its length explicitly to keep the trailing NUL in the string. A reader
  // that stopped at the NUL would accept it as 3/1/2000.
  const String bad[] = {"",          "3/1",        "3/1/00",        "3/1/20000",
                        "13/1/2000", "2/30/2000",  "2/29/1900",     "0/1/2000",
                        "1/0/2000",  "1/1/0000",   "3-1-2000",      "3/1/2000x",
                        "3 /1/2000", "003/1/2000", "3/1/2000 8:00", std::string("3/1/2000\0", 9)};
  for (const String& text : bad) {
    // Caught by hand rather than with EXPECT_THROW because the message is checked as well; it has
    // to quote the text unchanged, including its blanks.
    try {
      vcl::StrToDate(text);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const vcl::EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + text + "' is not a valid date");
    }
  }
}

// One rule for DateToStr, DecodeDate and DayOfWeek: the date part of every
// value within the years 1 to 9999 is accepted, and every other value, finite
// however large, infinite or NaN, raises EConvertError quoting the value.
TEST(CalendarRange, EveryValueOutsideTheYears1To9999RaisesConvertError) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    TDateTime value;
    // The number as the message must show it: the shortest digits that identify the double, so 1e7
    // is written out in full while 1e300 keeps its exponent.
    const char* quoted;  // nullptr: inside the calendar
  } cases[] = {
      {-693593.0, nullptr},    // 1 Jan 0001
      {-693593.999, nullptr},  // still 1 Jan 0001: the date truncates toward zero
      {2958465.0, nullptr},    // 31 Dec 9999
      {2958465.999, nullptr},
      {-0.5, nullptr},
      {std::numeric_limits<double>::denorm_min(), nullptr},
      {-693594.0, "-693594"},
      {2958466.0, "2958466"},
      {1e7, "10000000"},
      {1e300, "1e+300"},
      {-1e300, "-1e+300"},
      {9.3e18, "9.3e+18"},  // beyond what a 64-bit integer holds
      {-9.3e18, "-9.3e+18"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  using Routine = std::function<void(TDateTime)>;
  // Gives the three routines one signature by dropping their results, so that a single loop can
  // hold them to the same boundaries.
  const std::pair<const char*, Routine> routines[] = {
      {"DateToStr", [](TDateTime v) { vcl::DateToStr(v); }},
      {"DecodeDate",
       [](TDateTime v) {
         Word y, m, d;
         vcl::DecodeDate(v, y, m, d);
       }},
      {"DayOfWeek", [](TDateTime v) { vcl::DayOfWeek(v); }},
  };
  for (const auto& [name, routine] : routines) {
    for (const auto& c : cases) {
      // Adds the routine and the value to any failure below, which the shared loop could not
      // otherwise tell apart.
      SCOPED_TRACE(::testing::Message() << name << " of " << c.value);
      if (c.quoted == nullptr) {
        EXPECT_NO_THROW(routine(c.value));
        continue;
      }
      try {
        routine(c.value);
        ADD_FAILURE() << "no error";
      } catch (const vcl::EConvertError& e) {
        EXPECT_EQ(e.Message(),
                  "Date value " + String(c.quoted) + " lies outside the years 1 to 9999");
      } catch (const std::exception& e) {
        // Keeps the loop going when a routine raises some other standard exception, and reports
        // what it was.
        ADD_FAILURE() << "raised another class: " << e.what();
      }
    }
  }
  // The truncated parts are -693593 and 2958465, the two ends of the calendar, so the fraction
  // must not push either value over the edge.
  EXPECT_EQ(vcl::DateToStr(-693593.999), "1/1/0001");
  EXPECT_EQ(vcl::DateToStr(2958465.999), "12/31/9999");
}

TEST(NegativeDates, TheDateIsTheIntegralPartTruncatedTowardZero) {
  // -1.25 is 29 Dec 1899 at 6:00; -0.5 is still 30 Dec 1899 (at 12:00).
  const struct {
    // Date and time are read separately: the integral part gives the day, the size of the fraction
    // gives the time. So -6.75 is day -6, Sunday 24 December, at 18:00, and not a quarter past day
    // -7.
    TDateTime value;
    String date;
    Word dayOfWeek, hour, min;
  } cases[] = {
      {-1.25, "12/29/1899", 6, 6, 0}, {-0.5, "12/30/1899", 7, 12, 0},
      {-1.0, "12/29/1899", 6, 0, 0},  {-6.75, "12/24/1899", 1, 18, 0},
      {-7.0, "12/23/1899", 7, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vcl::DateToStr(c.value), c.date) << c.value;
    EXPECT_EQ(vcl::DayOfWeek(c.value), c.dayOfWeek) << c.value;
    Word h, m, s, ms;
    // Seconds and milliseconds are required outputs of the call but are not compared; the
    // fractions used are whole hours.
    vcl::DecodeTime(c.value, h, m, s, ms);
    EXPECT_EQ(h, c.hour) << c.value;
    EXPECT_EQ(m, c.min) << c.value;
  }
}

// The result is the whole serial modulo 7, with 0 read as 7. For 1 March 2000 that is 36586 mod 7
// = 4. Negative serials must wrap upwards: -1 gives 6, and -693593 gives 2.
TEST(DayOfWeek, CountsOneForSundayToSevenForSaturday) {
  const struct {
    TDateTime value;
    Word expected;
  } cases[] = {
      {0.0, 7},  // Saturday 30 Dec 1899
      {1.0, 1},  // Sunday 31 Dec 1899
      {0.99, 7},
      {vcl::EncodeDate(2000, 3, 1), 4},    // Wednesday
      {vcl::EncodeDate(2024, 2, 29), 5},   // Thursday
      {vcl::EncodeDate(1, 1, 1), 2},       // Monday (proleptic Gregorian)
      {vcl::EncodeDate(9999, 12, 31), 6},  // Friday
      {-1.0, 6},
      {-693593.0, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vcl::DayOfWeek(c.value), c.expected) << c.value;
  }
  // Outside the calendar, DayOfWeek refuses like the other date routines
  // (see CalendarRange).
}

TEST(EncodeDecode, DatesAndTimesRoundTripAndBadPartsRaise) {
  Word y, m, d;
  // The added 0.75 is 18:00 and must not affect the decoded date.
  vcl::DecodeDate(vcl::EncodeDate(2000, 2, 29) + 0.75, y, m, d);
  EXPECT_EQ(y, 2000);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(d, 29);
  EXPECT_EQ(vcl::EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(vcl::EncodeDate(2000, 3, 1), 36586.0);
  // The values that exceed a byte are 257 = 256 + 1 and 261 = 256 + 5. Cut to eight bits they
  // would turn into month 1 and day 5, both valid. They all fit in a Word, so the casts below pass
  // them on unchanged.
  for (auto [yy, mm, dd] : {std::tuple{0, 1, 1},
                            {10000, 1, 1},
                            {2001, 2, 29},
                            {2000, 13, 1},
                            {2000, 0, 1},
                            {2000, 1, 0},
                            {2000, 4, 31},
                            // beyond a byte: must not wrap onto a valid month or day
                            {2024, 257, 5},
                            {2024, 1, 261},
                            {2024, 65535, 65535}}) {
    EXPECT_THROW(
        vcl::EncodeDate(static_cast<Word>(yy), static_cast<Word>(mm), static_cast<Word>(dd)),
        vcl::EConvertError);
  }

  // Compared for exact equality: 8 hours must be the double nearest to 1/3, not merely close to
  // it.
  EXPECT_EQ(vcl::EncodeTime(8, 0, 0, 0), 1.0 / 3.0);
  EXPECT_EQ(vcl::EncodeTime(23, 59, 59, 999), TimeOfDay(23, 59, 59, 999));
  // Each of the four calls puts one part exactly one above its highest allowed value and leaves
  // the others at 0.
  EXPECT_THROW(vcl::EncodeTime(24, 0, 0, 0), vcl::EConvertError);
  EXPECT_THROW(vcl::EncodeTime(0, 60, 0, 0), vcl::EConvertError);
  EXPECT_THROW(vcl::EncodeTime(0, 0, 60, 0), vcl::EConvertError);
  EXPECT_THROW(vcl::EncodeTime(0, 0, 0, 1000), vcl::EConvertError);
}

// Rounding comes before splitting into parts. 0.99999999999 is about 0.0009 ms short of a full
// day, so it rounds to 86400000 ms and has to wrap to 0:00 instead of giving hour 24.
TEST(DecodeTime, RoundsToTheMillisecondAndWrapsAWholeDayToMidnight) {
  const struct {
    TDateTime value;
    Word h, m, s, ms;
  } cases[] = {
      {TimeOfDay(13, 45, 7, 123), 13, 45, 7, 123},
      {36586.0 + TimeOfDay(8, 30), 8, 30, 0, 0},
      {TimeOfDay(23, 59, 59, 999), 23, 59, 59, 999},
      {0.99999999999, 0, 0, 0, 0},  // rounds up to a whole day
      {-0.99999999999, 0, 0, 0, 0},
      {1.0 / 3.0 - 1e-12, 8, 0, 0, 0},
      {-0x1p63, 0, 0, 0, 0},  // the lowest value Trunc takes, a whole day
  };
  for (const auto& c : cases) {
    // Preset to values no time can have, so an output the routine failed to write is noticed.
    Word h = 99, m = 99, s = 99, ms = 9999;
    vcl::DecodeTime(c.value, h, m, s, ms);
    EXPECT_EQ(h, c.h) << c.value;
    EXPECT_EQ(m, c.m) << c.value;
    EXPECT_EQ(s, c.s) << c.value;
    EXPECT_EQ(ms, c.ms) << c.value;
  }
  Word h, m, s, ms;
  // The limits are not symmetric, as in a signed 64-bit integer: -2^63 is accepted in the table
  // above while +2^63 is refused. These inputs raise EInvalidOp, unlike the EConvertError of the
  // date routines.
  for (const double refused : {std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(), 0x1p63, -0x1p64}) {
    EXPECT_THROW(vcl::DecodeTime(refused, h, m, s, ms), vcl::EInvalidOp) << refused;
  }
}

// TimeOf is the time part of what StrToDateTime reads: a time without a date
// comes back unchanged, and any date in front of it (either side of the epoch,
// whose value carries the rounding of the date or a negative fraction)
// changes nothing.
TEST(TimeOf, IsTheTimeOfDayWithoutADateExactly) {
  // Each date ends in the blank that separates it from the time; the empty entry tests the time
  // alone. The rest lie at, before and after day 0 and at both ends of the calendar.
  const String dates[] = {"",           "12/30/1899 ", "3/1/2000 ",  "12/29/1899 ",
                          "6/12/1850 ", "1/1/0001 ",   "12/31/9999 "};
  // An ASSERT that fails in here leaves only the lambda, so the loops that call it carry on with
  // the next time.
  auto check = [&](const String& time) {
    const TDateTime plain = vcl::StrToDateTime(time);
    ASSERT_EQ(vcl::TimeOf(plain), plain) << time;
    for (const String& date : dates) {
      ASSERT_EQ(vcl::TimeOf(vcl::StrToDateTime(date + time)), plain) << date << time;
    }
  };
  for (int h = 0; h < 24; ++h)
    for (int m = 0; m < 60; ++m) {
      const String hm = std::to_string(h) + ":" + std::to_string(m);
      check(hm);
      // The seconds are tried without a date in front, which makes 86400 values; the dates are
      // combined with whole minutes only.
      for (int sec = 0; sec < 60; ++sec) {
        const TDateTime v = vcl::StrToDateTime(hm + ":" + std::to_string(sec));
        ASSERT_EQ(vcl::TimeOf(v), v) << hm << ":" << sec;
      }
    }
  // Milliseconds, at a stride that visits every digit position.
  for (long long ms = 0; ms < 86400000; ms += 9973) {
    const TDateTime v = TimeOfDay(0, 0, 0, ms);
    ASSERT_EQ(vcl::TimeOf(v), v) << ms;
    // Before day 0 the time is subtracted from the date, and TimeOf must still return it as a
    // positive fraction.
    ASSERT_EQ(vcl::TimeOf(-693593.0 - v), v) << ms;
    // Near this date neighbouring doubles are about 0.04 ms apart. The sum has lost low bits of v,
    // but the millisecond can still be told, and from it the exact v.
    ASSERT_EQ(vcl::TimeOf(2958465.0 + v), v) << ms;
  }
  check("23:59:59.999");
  check("0:00:00.001");
  EXPECT_EQ(vcl::TimeOf(vcl::StrToDateTime("3/1/2000 8:00")), 1.0 / 3.0);
  // The date takes up bits of the double that the fraction would need, so subtracting it leaves a
  // value slightly off 1/3. This is why plain Frac cannot replace TimeOf.
  EXPECT_NE(vcl::Frac(vcl::StrToDateTime("3/1/2000 8:00")), 1.0L / 3.0)
      << "the fraction alone is off";
}

// The date of one value with the time of day of another; a date before
// 1899-12-30 keeps its time as a negative fraction, so it stays on its day.
TEST(ComposeDateTime, PutsTheTimeOnTheDateOfEitherSign) {
  const double six = 0.25;
  const struct {
    // Both inputs are cut down: the date loses its fraction, and the time is then added for a date
    // part of 0 or more and subtracted below that. So -1.75 with 0.25 gives -1.25, still 29
    // December.
    TDateTime date, time, expected;
    const char* dateText;
  } cases[] = {
      {36586.0, six, 36586.25, "3/1/2000"},
      {36586.9, six, 36586.25, "3/1/2000"},  // the date's own time is dropped
      {0.0, six, 0.25, "12/30/1899"},
      {-0.5, six, 0.25, "12/30/1899"},  // date part 0
      {-1.0, six, -1.25, "12/29/1899"},
      {-1.75, six, -1.25, "12/29/1899"},
      {-10.0, 0.5, -10.5, "12/20/1899"},
      {-18098.0, 1.0 / 3.0, static_cast<double>(-18098.0L - 1.0L / 3.0L), "6/12/1850"},
      {-693593.0, 0.0, -693593.0, "1/1/0001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    const TDateTime v = vcl::ComposeDateTime(c.date, c.time);
    // Exact equality on purpose. For the 1850 row the expected sum is formed in long double and
    // rounded once, and the result must match it to the last bit.
    EXPECT_EQ(v, c.expected);
    EXPECT_EQ(vcl::DateToStr(v), c.dateText);
    EXPECT_EQ(vcl::TimeOf(v), c.time);
  }
  // Composing and parsing must agree on the bits, so values from either source can be compared
  // with ==.
  EXPECT_EQ(vcl::ComposeDateTime(-18098.0, 1.0 / 3.0), vcl::StrToDateTime("6/12/1850 8:00"));
  EXPECT_THROW(vcl::ComposeDateTime(std::numeric_limits<double>::quiet_NaN(), 0.0),
               vcl::EInvalidOp);
}

TEST(StrToDateTime, EveryWholeMinuteGivesTheRoundedFractionOfTheDay) {
  for (int h = 0; h < 24; ++h) {
    for (int m = 0; m < 60; ++m) {
      const String text = std::to_string(h) + ":" + std::to_string(m);
      const TDateTime v = vcl::StrToDateTime(text);
      ASSERT_EQ(v, TimeOfDay(h, m)) << text;
      // The same fraction by another route: 8:30 is 30600000 / 86400000 and also 510 / 1440. Any
      // extra rounding step in the parser could break one of the two equalities.
      ASSERT_EQ(v, (h * 60 + m) / 1440.0) << text;  // the same double, rounded once
      Word hh, mm, ss, ms;
      vcl::DecodeTime(v, hh, mm, ss, ms);
      // Decoding has to return the same minute; a fraction that fell slightly low must not turn
      // 8:30 into 8:29.
      ASSERT_EQ(hh * 60 + mm, h * 60 + m) << text;
    }
  }
  EXPECT_EQ(vcl::StrToDateTime("8:00"), 1.0 / 3.0);
}

// A time alone gives a value below 1, a date alone a whole number, and both together their sum, or
// their difference before day 0: 12/29/1899 6:00 is -1 - 0.25 = -1.25.
TEST(StrToDateTime, ReadsTimesWithOptionalDateSecondsAndMilliseconds) {
  const struct {
    String text;
    TDateTime expected;
  } cases[] = {
      {"8:0", TimeOfDay(8, 0)},
      {"8:00", TimeOfDay(8, 0)},
      {"09:00", TimeOfDay(9, 0)},
      {"0:00", 0.0},
      {"23:59", TimeOfDay(23, 59)},
      {"13:45:30", TimeOfDay(13, 45, 30)},
      {"13:45:30.250", TimeOfDay(13, 45, 30, 250)},
      {"13:45:30.5", TimeOfDay(13, 45, 30, 5)},  // milliseconds are a count, not a decimal fraction
      {"23:59:59.999", TimeOfDay(23, 59, 59, 999)},
      {"  8:00  ", TimeOfDay(8, 0)},
      {"\t17:00", TimeOfDay(17, 0)},
      {"3/1/2000", 36586.0},
      {"3/1/2000 8:00", 36586.0 + TimeOfDay(8, 0)},
      {" 3/1/2000   17:30:15 ", static_cast<double>(36586.0L + TimeOfDay(17, 30, 15))},
      {"12/30/1899 6:00", 0.25},
      {"12/29/1899 6:00", -1.25},  // before the epoch the time is subtracted
      {"12/29/1899", -1.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vcl::StrToDateTime(c.text), c.expected) << c.text;
  }
}

TEST(StrToDateTime, RaisesConvertErrorNamingWhatWasExpected) {
  // None of these contain a slash, and all are reported as a bad time. They cover parts out of
  // range, missing or too long, signs, blanks inside, and an hour too large for 64 bits that must
  // not wrap into a valid one. The explicit lengths keep the NUL characters in the strings.
  const String notATime[] = {"",
                             "   ",
                             "24:00",
                             "-1:0",
                             "25:00",
                             "8",
                             "8:",
                             ":30",
                             "8:60",
                             "8:00:60",
                             "8:00:00.1000",
                             "8:00:00.",
                             "8:00.5",
                             "9:7x",
                             "x9:07",
                             "8 : 00",
                             "8:00 am",
                             "123:00",
                             "8:000",
                             "0000000000000000000008:00",
                             "99999999999999999999:0",
                             "8,00",
                             "+8:00",
                             "8:-1",
                             "\xC3\xA4:00",
                             std::string("8:00\0", 5),
                             std::string("\0"
                                         "8:00",
                                         5)};
  for (const String& text : notATime) {
    try {
      vcl::StrToDateTime(text);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const vcl::EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + text + "' is not a valid time");
    }
  }
  // These all start like a date in the current format, so the message speaks of a date and time
  // even when only one half is wrong, as in 3/1/2000 24:00.
  const String notADateTime[] = {"2/30/2000 8:00", "3/1/2000 24:00",     "3/1/2000 x",
                                 "3/1/20008:00",   "3/1/2000 8:00 9:00", "13/1/2000",
                                 "3/1/2000T8:00"};
  for (const String& text : notADateTime) {
    try {
      vcl::StrToDateTime(text);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const vcl::EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + text + "' is not a valid date and time");
    }
  }
}

// Uses the fixture because it changes the process-wide format twice; TearDown puts the saved one
// back.
TEST_F(DateFormatTest, StrToDateTimeFollowsTheShortDateFormat) {
  vcl::SetShortDateFormat("dd.mm.yyyy");
  EXPECT_EQ(vcl::StrToDateTime("01.03.2000 08:00"), 36586.0 + TimeOfDay(8, 0));
  EXPECT_EQ(vcl::StrToDateTime("8:00"), TimeOfDay(8, 0));
  // The slash form was valid under the default format and must be refused once dots are set.
  EXPECT_THROW(vcl::StrToDateTime("3/1/2000 8:00"), vcl::EConvertError);

  // A format that ends in a blank takes the blanks before the time itself.
  vcl::SetShortDateFormat("m/d/yyyy ");
  // The closing blank is a literal of the format, so DateToStr writes it and the time can be
  // appended directly.
  const String date = vcl::DateToStr(36586.0);
  EXPECT_EQ(date, "3/1/2000 ");
  EXPECT_EQ(vcl::StrToDateTime(date + "8:00"), 36586.0 + TimeOfDay(8, 0));
  // One blank belongs to the format and the second is skipped as ordinary space before the time.
  EXPECT_EQ(vcl::StrToDateTime(date + " 8:00"), 36586.0 + TimeOfDay(8, 0));
  EXPECT_EQ(vcl::StrToDateTime(date), 36586.0);
  // Without a blank the 8 would run on from the year, so the text is refused rather than split
  // after four digits.
  EXPECT_THROW(vcl::StrToDateTime("3/1/20008:00"), vcl::EConvertError);
}

TEST(Now, IsTheLocalDateAndTime) {
  const TDateTime before = vcl::Now();
  const TDateTime after = vcl::Now();
  // Equality is allowed because both readings can fall on the same clock tick.
  EXPECT_LE(before, after);
  // Some day of this era, with a time of day.
  EXPECT_GT(before, vcl::EncodeDate(2020, 1, 1));
  // The bounds are wide on purpose: they catch a wrong epoch or unit without tying the test to the
  // day it runs.
  EXPECT_LT(before, vcl::EncodeDate(2200, 1, 1));
}

}  // namespace
