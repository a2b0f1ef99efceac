// Dates, times and the short date format.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "vcl50/SysUtils.h"

namespace {

using vcl::String;
using vcl::TDateTime;
using vcl::Word;

// Restores the process-wide short date format after each test.
class DateFormatTest : public ::testing::Test {
 protected:
  void TearDown() override { vcl::SetShortDateFormat(FSaved); }

 private:
  String FSaved = vcl::ShortDateFormat();
};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The extended-precision time of day, as the parser must produce it.
double TimeOfDay(long long h, long long m, long long s = 0, long long ms = 0) {
  return static_cast<double>(static_cast<long double>(h * 3600000 + m * 60000 + s * 1000 + ms) /
                             86400000.0L);
}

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
  TDateTime serial = vcl::EncodeDate(1600, 1, 1);
  for (int y = 1600; y <= 2400; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= DaysInMonth(y, m); ++d, serial += 1.0) {
        const String expected = std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
        const String text = vcl::DateToStr(serial);
        ASSERT_EQ(text, expected) << serial;
        ASSERT_EQ(vcl::StrToDate(text), serial) << text;
      }
    }
  }
  EXPECT_EQ(serial, vcl::EncodeDate(2401, 1, 1));
}

TEST_F(DateFormatTest, OtherFormatsRoundTripAcrossTheWholeRange) {
  const struct {
    String format;
    String textOf2000_03_01;
  } cases[] = {
      {"dd.mm.yyyy", "01.03.2000"},
      {"d/m/yyyy", "1/3/2000"},
      {"yyyy-mm-dd", "2000-03-01"},
      {"yyyymmdd", "20000301"},
      {"DD MM YYYY", "01 03 2000"},
  };
  const TDateTime first = vcl::EncodeDate(1, 1, 1);
  const TDateTime last = vcl::EncodeDate(9999, 12, 31);
  for (const auto& c : cases) {
    vcl::SetShortDateFormat(c.format);
    EXPECT_EQ(vcl::ShortDateFormat(), c.format);
    EXPECT_EQ(vcl::DateToStr(vcl::EncodeDate(2000, 3, 1)), c.textOf2000_03_01);
    for (TDateTime serial = first; serial <= last; serial += 997.0) {
      ASSERT_EQ(vcl::StrToDate(vcl::DateToStr(serial)), serial) << c.format << " " << serial;
    }
    EXPECT_EQ(vcl::StrToDate(vcl::DateToStr(last)), last) << c.format;
  }
}

TEST_F(DateFormatTest, RejectsFormatsThatCannotBeReadBack) {
  for (const String format : {"", "m/d", "m/d/yy", "m/d/yyyyy", "m/d/yyyy/d", "ddd/m/yyyy", "dmyyyy",
                              "m/d1yyyy", "mmm d yyyy"}) {
    EXPECT_THROW(vcl::SetShortDateFormat(format), vcl::EConvertError) << format;
    EXPECT_EQ(vcl::ShortDateFormat(), "m/d/yyyy");
  }
}

TEST_F(DateFormatTest, StrToDateReadsLenientlyAndRejectsTheRest) {
  const struct {
    String text;
    TDateTime expected;
  } good[] = {
      {"3/1/2000", 36586}, {"03/01/2000", 36586}, {"  3/1/2000\t", 36586},
      {"12/30/1899", 0},   {"12/29/1899", -1},    {"2/29/2000", 36585},
  };
  for (const auto& c : good) EXPECT_EQ(vcl::StrToDate(c.text), c.expected) << c.text;

  const String bad[] = {"",          "3/1",        "3/1/00",     "3/1/20000", "13/1/2000",
                        "2/30/2000", "2/29/1900",  "0/1/2000",   "1/0/2000",  "1/1/0000",
                        "3-1-2000",  "3/1/2000x",  "3 /1/2000",  "003/1/2000", "3/1/2000 8:00",
                        std::string("3/1/2000\0", 9)};
  for (const String& text : bad) {
    try {
      vcl::StrToDate(text);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const vcl::EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + text + "' is not a valid date");
    }
  }
}

TEST(DateToStr, RaisesForValuesOutsideTheCalendar) {
  EXPECT_THROW(vcl::DateToStr(vcl::EncodeDate(1, 1, 1) - 1.0), vcl::EConvertError);
  EXPECT_THROW(vcl::DateToStr(vcl::EncodeDate(9999, 12, 31) + 1.0), vcl::EConvertError);
  EXPECT_THROW(vcl::DateToStr(1e300), vcl::EInvalidOp);
  EXPECT_THROW(vcl::DateToStr(std::numeric_limits<double>::quiet_NaN()), vcl::EInvalidOp);
  EXPECT_THROW(vcl::DateToStr(std::numeric_limits<double>::infinity()), vcl::EInvalidOp);
}

TEST(NegativeDates, TheDateIsTheIntegralPartTruncatedTowardZero) {
  // -1.25 is 29 Dec 1899 at 6:00; -0.5 is still 30 Dec 1899 (at 12:00).
  const struct {
    TDateTime value;
    String date;
    Word dayOfWeek, hour, min;
  } cases[] = {
      {-1.25, "12/29/1899", 6, 6, 0},
      {-0.5, "12/30/1899", 7, 12, 0},
      {-1.0, "12/29/1899", 6, 0, 0},
      {-6.75, "12/24/1899", 1, 18, 0},
      {-7.0, "12/23/1899", 7, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vcl::DateToStr(c.value), c.date) << c.value;
    EXPECT_EQ(vcl::DayOfWeek(c.value), c.dayOfWeek) << c.value;
    Word h, m, s, ms;
    vcl::DecodeTime(c.value, h, m, s, ms);
    EXPECT_EQ(h, c.hour) << c.value;
    EXPECT_EQ(m, c.min) << c.value;
  }
}

TEST(DayOfWeek, CountsOneForSundayToSevenForSaturday) {
  const struct {
    TDateTime value;
    Word expected;
  } cases[] = {
      {0.0, 7},                            // Saturday 30 Dec 1899
      {1.0, 1},                            // Sunday 31 Dec 1899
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
  // Far outside the calendar there is still no fault, just a weekday.
  for (TDateTime v : {9.2e18, -9.2e18}) {
    const Word w = vcl::DayOfWeek(v);
    EXPECT_TRUE(w >= 1 && w <= 7) << v;
  }
  EXPECT_THROW(vcl::DayOfWeek(std::numeric_limits<double>::quiet_NaN()), vcl::EInvalidOp);
}

TEST(EncodeDecode, DatesAndTimesRoundTripAndBadPartsRaise) {
  Word y, m, d;
  vcl::DecodeDate(vcl::EncodeDate(2000, 2, 29) + 0.75, y, m, d);
  EXPECT_EQ(y, 2000);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(d, 29);
  EXPECT_EQ(vcl::EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(vcl::EncodeDate(2000, 3, 1), 36586.0);
  for (auto [yy, mm, dd] : {std::tuple{0, 1, 1}, {10000, 1, 1}, {2001, 2, 29}, {2000, 13, 1}, {2000, 0, 1},
                            {2000, 1, 0}, {2000, 4, 31},
                            // beyond a byte: must not wrap onto a valid month or day
                            {2024, 257, 5}, {2024, 1, 261}, {2024, 65535, 65535}}) {
    EXPECT_THROW(vcl::EncodeDate(static_cast<Word>(yy), static_cast<Word>(mm), static_cast<Word>(dd)),
                 vcl::EConvertError);
  }

  EXPECT_EQ(vcl::EncodeTime(8, 0, 0, 0), 1.0 / 3.0);
  EXPECT_EQ(vcl::EncodeTime(23, 59, 59, 999), TimeOfDay(23, 59, 59, 999));
  EXPECT_THROW(vcl::EncodeTime(24, 0, 0, 0), vcl::EConvertError);
  EXPECT_THROW(vcl::EncodeTime(0, 60, 0, 0), vcl::EConvertError);
  EXPECT_THROW(vcl::EncodeTime(0, 0, 60, 0), vcl::EConvertError);
  EXPECT_THROW(vcl::EncodeTime(0, 0, 0, 1000), vcl::EConvertError);
}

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
  };
  for (const auto& c : cases) {
    Word h = 99, m = 99, s = 99, ms = 9999;
    vcl::DecodeTime(c.value, h, m, s, ms);
    EXPECT_EQ(h, c.h) << c.value;
    EXPECT_EQ(m, c.m) << c.value;
    EXPECT_EQ(s, c.s) << c.value;
    EXPECT_EQ(ms, c.ms) << c.value;
  }
  Word h, m, s, ms;
  EXPECT_THROW(vcl::DecodeTime(std::numeric_limits<double>::infinity(), h, m, s, ms), vcl::EInvalidOp);
}

TEST(StrToDateTime, EveryWholeMinuteGivesTheRoundedFractionOfTheDay) {
  for (int h = 0; h < 24; ++h) {
    for (int m = 0; m < 60; ++m) {
      const String text = std::to_string(h) + ":" + std::to_string(m);
      const TDateTime v = vcl::StrToDateTime(text);
      ASSERT_EQ(v, TimeOfDay(h, m)) << text;
      ASSERT_EQ(v, (h * 60 + m) / 1440.0) << text;  // the same double, rounded once
      Word hh, mm, ss, ms;
      vcl::DecodeTime(v, hh, mm, ss, ms);
      ASSERT_EQ(hh * 60 + mm, h * 60 + m) << text;
    }
  }
  EXPECT_EQ(vcl::StrToDateTime("8:00"), 1.0 / 3.0);
}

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
  const String notATime[] = {
      "", "   ", "24:00", "-1:0", "25:00", "8", "8:", ":30", "8:60", "8:00:60", "8:00:00.1000",
      "8:00:00.", "8:00.5", "9:7x", "x9:07", "8 : 00", "8:00 am", "123:00", "8:000",
      "0000000000000000000008:00", "99999999999999999999:0", "8,00", "+8:00", "8:-1", "\xC3\xA4:00",
      std::string("8:00\0", 5), std::string("\0" "8:00", 5)};
  for (const String& text : notATime) {
    try {
      vcl::StrToDateTime(text);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const vcl::EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + text + "' is not a valid time");
    }
  }
  const String notADateTime[] = {"2/30/2000 8:00", "3/1/2000 24:00", "3/1/2000 x", "3/1/20008:00",
                                 "3/1/2000 8:00 9:00", "13/1/2000", "3/1/2000T8:00"};
  for (const String& text : notADateTime) {
    try {
      vcl::StrToDateTime(text);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const vcl::EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + text + "' is not a valid date and time");
    }
  }
}

TEST_F(DateFormatTest, StrToDateTimeFollowsTheShortDateFormat) {
  vcl::SetShortDateFormat("dd.mm.yyyy");
  EXPECT_EQ(vcl::StrToDateTime("01.03.2000 08:00"), 36586.0 + TimeOfDay(8, 0));
  EXPECT_EQ(vcl::StrToDateTime("8:00"), TimeOfDay(8, 0));
  EXPECT_THROW(vcl::StrToDateTime("3/1/2000 8:00"), vcl::EConvertError);

  // A format that ends in a blank takes the blanks before the time itself.
  vcl::SetShortDateFormat("m/d/yyyy ");
  const String date = vcl::DateToStr(36586.0);
  EXPECT_EQ(date, "3/1/2000 ");
  EXPECT_EQ(vcl::StrToDateTime(date + "8:00"), 36586.0 + TimeOfDay(8, 0));
  EXPECT_EQ(vcl::StrToDateTime(date + " 8:00"), 36586.0 + TimeOfDay(8, 0));
  EXPECT_EQ(vcl::StrToDateTime(date), 36586.0);
  EXPECT_THROW(vcl::StrToDateTime("3/1/20008:00"), vcl::EConvertError);
}

TEST(Now, IsTheLocalDateAndTime) {
  const TDateTime before = vcl::Now();
  const TDateTime after = vcl::Now();
  EXPECT_LE(before, after);
  // Some day of this era, with a time of day.
  EXPECT_GT(before, vcl::EncodeDate(2020, 1, 1));
  EXPECT_LT(before, vcl::EncodeDate(2200, 1, 1));
}

}  // namespace
