// SPDX-License-Identifier: MIT
// The appointment pass: box geometry, the recorded extents, colours and the
// user filter.
#include <limits>
#include <string>
#include <vector>

#include "PaintFixture.h"

namespace hebdora::render_test {
namespace {

using vcl::Integer;

using BoxTest = PaintFixture;

TEST_F(BoxTest, WorkedExampleThroughSetTime) {
  control.SetUserColor("Ann", vcl::clRed);
  driver->Log().clear();
  control.SetTime(2, "9:00", "10:30", "Review", "ann", "ref 17");  // paints at once

  ExpectBoxes(BoxCalls(), {{200, 100, 44, 111, "9:00-10:30", "Review", vcl::clRed}});
  const auto boxes = BoxCalls();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].rect, vcl::Rect(205, 59, 295, 126));
  EXPECT_EQ(boxes[0].at, (vcl::TPoint{206, 60}));
  EXPECT_EQ(boxes[1].rect, vcl::Rect(205, 70, 295, 126));
  EXPECT_EQ(boxes[2].rect, vcl::Rect(295, 61, 297, 128));
  EXPECT_EQ(boxes[3].rect, vcl::Rect(207, 126, 295, 128));

  ASSERT_EQ(control.Times()->Count(), 1);
  auto r = std::dynamic_pointer_cast<TApptTimes>(control.Times()->Objects(0));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->iTop, 59);
  EXPECT_EQ(r->iBottom, 126);
  EXPECT_EQ(ScreenCopies().size(), 1u);
  EXPECT_EQ(paints, 1);
}

struct GeometryCase {
  const char* name;
  const char* key;
  const char* start;
  const char* end;
  bool drawn;
  Integer x, yT, yB;  // column edge and the offsets of start and end
  const char* timeText;
};

class BoxGeometryTest : public PaintFixture, public ::testing::WithParamInterface<GeometryCase> {};

// Boxes on the 8:00-17:00 scale at Height 400. Extents are yT + 15 and
// yB + 15 whether or not the box lies inside the control; an appointment that
// does not end after it starts draws nothing and keeps its old extents.
TEST_P(BoxGeometryTest, BoxAndExtents) {
  const GeometryCase gc = GetParam();
  auto r = MakeAppt(gc.start, gc.end, "Text");
  r->iTop = 123;
  r->iBottom = 456;
  Add(gc.key, r);
  Repaint();

  if (gc.drawn) {
    ExpectBoxes(BoxCalls(), {{gc.x, 100, gc.yT, gc.yB, gc.timeText, "Text", vcl::clAqua}});
    EXPECT_EQ(r->iTop, gc.yT + 15);
    EXPECT_EQ(r->iBottom, gc.yB + 15);
  } else {
    EXPECT_TRUE(BoxCalls().empty());
    EXPECT_EQ(r->iTop, 123);
    EXPECT_EQ(r->iBottom, 456);
  }
  EXPECT_EQ(ScreenCopies().size(), 1u);
  EXPECT_EQ(paints, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxGeometryTest,
    ::testing::Values(
        GeometryCase{"WorkedExample", "2", "9:00", "10:30", true, 200, 44, 111, "9:00-10:30"},
        GeometryCase{"StartsBeforeDayStart", "2", "7:30", "9:00", true, 200, -22, 44, "7:30-9:00"},
        GeometryCase{"EndsAfterDayEnd", "2", "16:00", "18:00", true, 200, 355, 444, "4:00-6:00"},
        GeometryCase{"WholeDay", "2", "8:00", "17:00", true, 200, 0, 400, "8:00-5:00"},
        GeometryCase{"TenMinutes", "2", "9:00", "9:10", true, 200, 44, 51, "9:00-9:10"},
        GeometryCase{"Sunday", "0", "9:00", "10:30", true, 0, 44, 111, "9:00-10:30"},
        GeometryCase{"Saturday", "6", "9:00", "10:30", true, 600, 44, 111, "9:00-10:30"},
        GeometryCase{"LeadingZeroTexts", "1", "09:00", "10:30", true, 100, 44, 111, "9:00-10:30"},
        GeometryCase{"KeySeven", "7", "9:00", "10:30", true, 700, 44, 111, "9:00-10:30"},
        GeometryCase{"KeyMinusOne", "-1", "9:00", "10:30", true, -100, 44, 111, "9:00-10:30"},
        GeometryCase{"KeyWithLeadingZero", "05", "9:00", "10:30", true, 500, 44, 111, "9:00-10:30"},
        GeometryCase{"StartEqualsEnd", "2", "9:00", "9:00", false, 0, 0, 0, ""},
        GeometryCase{"StartAfterEnd", "2", "10:30", "9:00", false, 0, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// With DayEnd earlier than DayStart the span is negative: an appointment in
// forward order is skipped, one whose start is later than its end is drawn.
TEST_F(BoxTest, NegativeSpanDrawsOnlyReversedAppointments) {
  control.SetDayStart("17:00");
  control.SetDayEnd("8:00");
  auto forward = MakeAppt("9:00", "10:30", "f");
  auto reversed = MakeAppt("10:30", "9:00", "r");
  Add("1", forward);
  Add("2", reversed);
  Repaint();
  ExpectBoxes(BoxCalls(), {{200, 100, 288, 355, "10:30-9:00", "r", vcl::clAqua}});
  EXPECT_EQ(forward->iTop, 0);
  EXPECT_EQ(forward->iBottom, 0);
  EXPECT_EQ(reversed->iTop, 303);
  EXPECT_EQ(reversed->iBottom, 370);
}

// Later entries are drawn over earlier ones, in list order; each box notes
// the brush colour and hands it back, so the grid's colour survives the pass.
TEST_F(BoxTest, OverlappingBoxesInListOrder) {
  control.SetUserColor("ann", vcl::clRed);
  Add("2", MakeAppt("9:00", "10:30", "A", "ann"));
  Add("2", MakeAppt("10:00", "12:00", "B", "carol"));
  Repaint();
  ExpectBoxes(BoxCalls(), {{200, 100, 44, 111, "9:00-10:30", "A", vcl::clRed},
                           {200, 100, 88, 177, "10:00-12:00", "B", vcl::clAqua}});
  EXPECT_EQ(control.Buffer().Canvas().Brush().Color, control.Color());
}

// A column 10 pixels wide gives boxes whose right edge is their left edge.
TEST_F(BoxTest, TenPixelColumn) {
  control.SetWidth(70);
  Add("2", MakeAppt("9:00", "10:30", "t"));
  Repaint();
  ExpectBoxes(BoxCalls(), {{20, 10, 44, 111, "9:00-10:30", "t", vcl::clAqua}});
  EXPECT_EQ(BoxCalls().at(0).rect, vcl::Rect(25, 59, 25, 126));
}

// Entries that carry no appointment record are passed over, not read.
TEST_F(BoxTest, EntriesWithoutAppointmentRecordAreSkipped) {
  control.Times()->Add("2");
  control.Times()->AddObject("3", std::make_shared<TUserColor>());
  Add("4", MakeAppt("9:00", "10:30", "real"));
  Repaint();
  ExpectBoxes(BoxCalls(), {{400, 100, 44, 111, "9:00-10:30", "real", vcl::clAqua}});
  EXPECT_EQ(paints, 1);
}

struct ColourCase {
  const char* user;
  TColor expected;
};

class BoxColourTest : public PaintFixture, public ::testing::WithParamInterface<ColourCase> {};

// The colour comes from the first registered name that matches without
// regard to case; no match falls back to ApptColor.
TEST_P(BoxColourTest, ColourOfUser) {
  control.SetUserColor("Ann", vcl::clRed);
  control.SetUserColor("bob", vcl::clGreen);
  control.SetUserColor("Bob", vcl::clBlue);
  Add("2", MakeAppt("9:00", "10:30", "t", GetParam().user));
  Repaint();
  const auto boxes = BoxCalls();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].brush.Color, GetParam().expected);
  EXPECT_EQ(boxes[1].brush.Color, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Users, BoxColourTest,
    ::testing::Values(ColourCase{"ann", vcl::clRed}, ColourCase{"ANN", vcl::clRed},
                      ColourCase{"Ann", vcl::clRed}, ColourCase{"bob", vcl::clGreen},
                      ColourCase{"Bob", vcl::clGreen}, ColourCase{"BOB", vcl::clGreen},
                      ColourCase{"carol", vcl::clAqua}, ColourCase{"", vcl::clAqua},
                      ColourCase{"Ann ", vcl::clAqua}));

TEST_F(BoxTest, UnregisteredUserTakesCurrentApptColor) {
  control.SetApptColor(vcl::clYellow);
  Add("2", MakeAppt("9:00", "10:30", "t", "carol"));
  Repaint();
  ASSERT_EQ(BoxCalls().size(), 4u);
  EXPECT_EQ(BoxCalls()[0].brush.Color, vcl::clYellow);
}

struct FilterCase {
  const char* name;
  bool showAll;
  const char* showUser;
  std::vector<bool> drawn;  // for the users "ann", "Ann" and ""
};

class BoxFilterTest : public PaintFixture, public ::testing::WithParamInterface<FilterCase> {};

// The filter compares ShowUser exactly, with case; hidden appointments keep
// the extents they were made with.
TEST_P(BoxFilterTest, OnlyMatchingUsersAreDrawn) {
  const FilterCase fc = GetParam();
  control.SetUserColor("Ann", vcl::clRed);
  const std::vector<std::shared_ptr<TApptTimes>> appts = {MakeAppt("9:00", "10:30", "a", "ann"),
                                                          MakeAppt("9:00", "10:30", "b", "Ann"),
                                                          MakeAppt("9:00", "10:30", "c", "")};
  control.SetUser(fc.showUser);  // both writers paint: set them before the list is filled
  control.SetShowAll(fc.showAll);
  for (std::size_t i = 0; i < appts.size(); ++i) Add(std::to_string(i + 1), appts[i]);
  Repaint();

  std::vector<ExpectedBox> expected;
  for (std::size_t i = 0; i < appts.size(); ++i) {
    SCOPED_TRACE(i);
    if (fc.drawn[i]) {
      expected.push_back({static_cast<Integer>(100 * (i + 1)), 100, 44, 111, "9:00-10:30",
                          appts[i]->sText, i < 2 ? vcl::clRed : vcl::clAqua});
      EXPECT_EQ(appts[i]->iTop, 59);
      EXPECT_EQ(appts[i]->iBottom, 126);
    } else {
      EXPECT_EQ(appts[i]->iTop, 0);
      EXPECT_EQ(appts[i]->iBottom, 0);
    }
  }
  ExpectBoxes(BoxCalls(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, BoxFilterTest,
    ::testing::Values(FilterCase{"AllUsers", true, "Ann", {true, true, true}},
                      FilterCase{"ExactlyAnn", false, "Ann", {false, true, false}},
                      FilterCase{"ExactlyLowerAnn", false, "ann", {true, false, false}},
                      FilterCase{"EmptyUser", false, "", {false, false, true}},
                      FilterCase{"NoSuchUser", false, "ANN", {false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// An appointment drawn once and skipped later keeps the extent of its last box.
TEST_F(BoxTest, SkippedAppointmentKeepsLastExtent) {
  auto r = MakeAppt("9:00", "10:30", "t", "ann");
  Add("2", r);
  Repaint();
  ASSERT_EQ(r->iTop, 59);

  control.SetShowAll(false);  // paints with ShowUser "", which hides ann too
  control.SetUser("Ann");
  control.SetDayStart("9:00");  // would move the box if it were drawn
  Repaint();
  EXPECT_TRUE(BoxCalls().empty());
  EXPECT_EQ(r->iTop, 59);
  EXPECT_EQ(r->iBottom, 126);

  r->sEnd = "8:00";  // now ends before it starts
  control.SetShowAll(true);
  Repaint();
  EXPECT_TRUE(BoxCalls().empty());
  EXPECT_EQ(r->iTop, 59);
  EXPECT_EQ(r->iBottom, 126);
}

// Sizes and day keys at the ends of the Integer range: every coordinate
// wraps like the platform's 32-bit arithmetic instead of overflowing (the
// sanitizer build turns any signed overflow into a failure).
TEST_F(BoxTest, ExtremeSizesAndKeysWrap) {
  constexpr Integer kMax = std::numeric_limits<Integer>::max();
  constexpr Integer kMin = std::numeric_limits<Integer>::min();
  control.SetBounds(0, 0, kMax, kMax);
  ASSERT_EQ(control.Width(), kMax);
  ASSERT_EQ(control.Height(), kMax);
  const Integer c = kMax / 7;
  auto top = MakeAppt("16:00", "18:00", "late");
  auto low = MakeAppt("8:00", "17:00", "day");
  Add("2147483647", top);
  Add("-2147483648", low);
  Repaint();

  // 16:00 lies at 0.888..., 18:00 at 1.111... of the day: Height times that
  // is 1908874352 and 2386092941, the latter wrapped into the Integer range.
  const Integer yLate = 1908874352;
  const Integer yLateEnd = vcl::WrapToInteger(2386092941LL);
  ExpectBoxes(BoxCalls(),
              {{vcl::WrapMul(kMax, c), c, yLate, yLateEnd, "4:00-6:00", "late", vcl::clAqua},
               {vcl::WrapMul(kMin, c), c, 0, kMax, "8:00-5:00", "day", vcl::clAqua}});
  EXPECT_EQ(top->iTop, yLate + 15);
  EXPECT_EQ(top->iBottom, vcl::WrapAdd(yLateEnd, 15));
  EXPECT_EQ(low->iBottom, vcl::WrapAdd(kMax, 15));

  // The last label, 17:00, lies at Height + 15 and wraps as well.
  const auto texts = Bitmap(Op::TextOut);
  ASSERT_EQ(texts.size(), 77u);
  EXPECT_EQ(texts[10].at, (vcl::TPoint{3, vcl::WrapAdd(kMax, 15)}));
  EXPECT_EQ(Bitmap(Op::Rectangle).at(6).rect, vcl::Rect(6 * c, 0, kMax, kMax));
  EXPECT_EQ(ScreenCopies().size(), 1u);
}

}  // namespace
}  // namespace hebdora::render_test
