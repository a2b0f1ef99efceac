// SPDX-License-Identifier: MIT
// A whole week painted by a real THebdora through the Qt driver: the
// non-text pixels of the grid and the boxes at known coordinates.
#include <gtest/gtest.h>

#include <memory>

#include "hebdora/Hebdora.h"
#include "hebdora/qt/driver/QtImageHost.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "vcl50/SysUtils.h"

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
constexpr vcl::TColor kAnn = 0x90EE90;
constexpr vcl::TColor kBob = 0x7AA0FF;

QRgb Rgb(vcl::TColor c) { return vclqt::ResolveColor(c).rgb(); }

class WeekPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = vcl::SetGraphicsDriver(std::make_shared<vclqt::QtGraphicsDriver>());
    week = std::make_unique<hebdora::THebdora>(nullptr);
    week->SetBounds(0, 0, 700, 400);
    week->SetWeekDate(vcl::EncodeDate(2000, 3, 1));
    week->SetUserColor("Ann", kAnn);
    week->SetUserColor("bob", kBob);
    host.bind(*week);
    // Tuesday 9:00-10:30 (the box (205, 59)-(295, 126)), overlapped on the
    // same day by bob's 10:00-12:00; Thursday 7:30-9:00 starts above the day.
    week->SetTime(2, "9:00", "10:30", "Review", "ann", "ref 17");
    week->SetTime(2, "10:00", "12:00", "Budget", "bob", "");
    week->SetTime(4, "7:30", "9:00", "Early", "carla", "");
    host.screen().Fill(Qt::red);  // what follows must come from one paint
    week->PaintControl();
  }
  void TearDown() override {
    week.reset();
    vcl::SetGraphicsDriver(previous);
  }

  QRgb At(int x, int y) { return host.image().pixel(x, y) | 0xFF000000u; }

  std::shared_ptr<vcl::TGraphicsDriver> previous;
  vclqt::QtImageHost host;  // outlives the control
  std::unique_ptr<hebdora::THebdora> week;
};

TEST_F(WeekPicture, GridRuleAndBackgroundAreWhereThePainterPutsThem) {
  ASSERT_EQ(host.image().size(), QSize(700, 400));
  const QRgb window = Rgb(vcl::clWindow);
  // Column outlines (pen: black) at x = 100 i and 100 i + 99, the last column
  // out to x = 699; top and bottom edges.
  for (int i = 0; i < 7; ++i) {
    for (int y : {30, 250, 399}) {
      EXPECT_EQ(At(100 * i, y), kBlack) << "left edge of column " << i << " at y " << y;
      EXPECT_EQ(At(100 * i + 99, y), kBlack) << "right edge of column " << i;
    }
    EXPECT_EQ(At(100 * i + 98, 0), kBlack) << "top edge of column " << i;
    EXPECT_EQ(At(100 * i + 98, 399), kBlack) << "bottom edge of column " << i;
    // The rule under the headings, and the column fill on both sides of it
    // (x + 98 stays clear of the boxes and their shadows).
    EXPECT_EQ(At(100 * i + 98, 14), kBlack) << "rule in column " << i;
    EXPECT_EQ(At(100 * i + 98, 13), window) << "above the rule in column " << i;
    EXPECT_EQ(At(100 * i + 98, 16), window) << "below the rule in column " << i;
    EXPECT_EQ(At(100 * i + 90, 300), window) << "inside column " << i;
  }
  EXPECT_EQ(At(1, 14), kBlack);
  EXPECT_EQ(At(698, 14), kBlack);
}

TEST_F(WeekPicture, BoxesFillsAndShadowsAreAtTheirComputedPlaces) {
  const QRgb ann = Rgb(kAnn), bob = Rgb(kBob), aqua = Rgb(vcl::clAqua);
  // ann's box (205, 59)-(295, 126), its colour found without regard to case;
  // bob's 10:00-12:00 box (205, 103)-(295, 192) lies over it.
  EXPECT_EQ(At(205, 59), ann);
  EXPECT_EQ(At(294, 59), ann);
  EXPECT_EQ(At(290, 90), ann);
  EXPECT_EQ(At(204, 90), Rgb(vcl::clWindow));  // left of the box
  EXPECT_EQ(At(290, 110), bob);                // the later box on top
  EXPECT_EQ(At(294, 191), bob);
  // ann's right shadow (295, 61)-(297, 128) shows above bob's box; bob's own
  // right shadow (295, 105)-(297, 194) and bottom shadow (207, 192)-(295, 194).
  EXPECT_EQ(At(295, 61), kBlack);
  EXPECT_EQ(At(296, 80), kBlack);
  EXPECT_EQ(At(295, 60), Rgb(vcl::clWindow));
  EXPECT_EQ(At(297, 80), Rgb(vcl::clWindow));
  EXPECT_EQ(At(296, 193), kBlack);
  EXPECT_EQ(At(207, 192), kBlack);
  EXPECT_EQ(At(250, 193), kBlack);
  EXPECT_EQ(At(206, 193), Rgb(vcl::clWindow));
  EXPECT_EQ(At(250, 194), Rgb(vcl::clWindow));
  // carla has no colour: ApptColor (aqua). Her 7:30 box starts above the
  // control (yT = -22, top -7) and covers the rule over its width.
  EXPECT_EQ(At(405, 0), aqua);
  EXPECT_EQ(At(490, 14), aqua);
  EXPECT_EQ(At(494, 58), aqua);  // 9:00: bottom edge 59 is the first row below
  EXPECT_EQ(At(494, 59), kBlack);
  EXPECT_EQ(At(495, 5), kBlack);  // right shadow from yT + 17 = -5 onwards
}

TEST_F(WeekPicture, TheScreenShowsExactlyTheBitmap) {
  auto* buffer = dynamic_cast<vclqt::QtRasterDevice*>(week->Buffer().Device());
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(host.image(), buffer->Image());
}

}  // namespace
