// SPDX-License-Identifier: MIT
// The conversions between the class library's colours and dates and Qt's.
#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <limits>

#include "hebdora/qt/host/Convert.h"
#include "vcl50/SysUtils.h"

namespace {

TEST(DateTimeConversion, DaysSince1899WithTimeOfDayInLocalTime) {
  struct Case {
    vcl::TDateTime value;
    QDateTime when;
  };
  const Case cases[] = {
      {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
      {36529.75, QDateTime(QDate(2000, 1, 4), QTime(18, 0))},
      {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
      {-693593.0, QDateTime(QDate(1, 1, 1), QTime(0, 0))},
      {2958465.5, QDateTime(QDate(9999, 12, 31), QTime(12, 0))},
      {45351.0 + 0.5625, QDateTime(QDate(2024, 2, 29), QTime(13, 30))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vclqt::ToQDateTime(c.value), c.when) << c.value;
    EXPECT_DOUBLE_EQ(vclqt::ToTDateTime(c.when), c.value) << c.value;
  }
  // The same moment given in UTC is taken in local time.
  const QDateTime local(QDate(2000, 1, 4), QTime(18, 0));
  EXPECT_DOUBLE_EQ(vclqt::ToTDateTime(local.toUTC()), 36529.75);
  // Just short of midnight stays on its day.
  EXPECT_EQ(vclqt::ToQDateTime(1.0 - 1e-12),
            QDateTime(QDate(1899, 12, 30), QTime(23, 59, 59, 999)));
}

TEST(DateTimeConversion, OutOfRangeValues) {
  for (double v : {std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity(), -693594.0, 2958466.0, 1e300}) {
    EXPECT_FALSE(vclqt::ToQDateTime(v).isValid()) << v;
  }
  EXPECT_THROW(vclqt::ToTDateTime(QDateTime()), vcl::EConvertError);
  EXPECT_THROW(vclqt::ToTDateTime(QDateTime(QDate(-1, 12, 31), QTime(0, 0))), vcl::EConvertError);
  // The error quotes the date it was given, also where Qt's ISO text has none.
  const struct {
    QDateTime when;
    const char* message;
  } refused[] = {
      {QDateTime(QDate(-1, 12, 31), QTime(0, 0)),
       "'-1-12-31T00:00:00.000' is outside the years 1 to 9999"},
      {QDateTime(QDate(10000, 1, 1), QTime(8, 30)),
       "'10000-01-01T08:30:00.000' is outside the years 1 to 9999"},
      {QDateTime(QDate(-4713, 1, 2), QTime(0, 0, 1, 5)),
       "'-4713-01-02T00:00:01.005' is outside the years 1 to 9999"},
  };
  for (const auto& r : refused) {
    try {
      vclqt::ToTDateTime(r.when);
      ADD_FAILURE() << r.message;
    } catch (const vcl::EConvertError& e) {
      EXPECT_EQ(e.Message(), r.message);
    }
  }
}

TEST(ColourConversion, QColorToPlainTColor) {
  EXPECT_EQ(vclqt::ToTColor(QColor(0x12, 0x34, 0x56)), 0x563412u);
  EXPECT_EQ(vclqt::ToTColor(QColor(0, 255, 255, 10)), vcl::clAqua) << "alpha is dropped";
  EXPECT_EQ(vclqt::ToTColor(QColor::fromHsv(0, 255, 255)), vcl::clRed);
  EXPECT_THROW(vclqt::ToTColor(QColor()), vcl::EConvertError);
}

TEST(ColourConversion, PlainColoursRoundTripAndComeOutOpaque) {
  for (vcl::TColor c :
       {vcl::clBlack, vcl::clRed, vcl::clAqua, vcl::TColor{0x563412u}, vcl::TColor{0xFFFFFFu}}) {
    const QColor q = vclqt::ResolveColor(c, QPalette());
    EXPECT_EQ(q.alpha(), 255) << c;
    EXPECT_EQ(vclqt::ToTColor(q), c) << c;
  }
  EXPECT_EQ(vclqt::ResolveColor(0x563412u, QPalette()), QColor(0x12, 0x34, 0x56));
}

TEST(ColourConversion, SystemColoursTakeTheirPaletteRoleOpaque) {
  QPalette palette;
  palette.setColor(QPalette::Base, QColor(1, 2, 3, 100));
  palette.setColor(QPalette::Text, QColor(4, 5, 6));
  palette.setColor(QPalette::ToolTipBase, QColor(7, 8, 9));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(10, 11, 12));
  EXPECT_EQ(vclqt::ResolveColor(vcl::clWindow, palette), QColor(1, 2, 3)) << "made opaque";
  EXPECT_EQ(vclqt::ResolveColor(vcl::clInfoBk, palette), QColor(7, 8, 9)) << "the last one";
  EXPECT_EQ(vclqt::ResolveColor(0x80000013u, palette), QColor(10, 11, 12)) << "a disabled role";
  EXPECT_EQ(vclqt::ResolveColor(0x80000019u, palette), QColor(4, 5, 6)) << "beyond the known";
}

}  // namespace
