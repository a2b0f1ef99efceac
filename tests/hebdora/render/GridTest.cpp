// SPDX-License-Identifier: MIT
// The week grid: column rectangles, headings, the dates in tDays, hour labels
// and the rule, with the order and drawing state of one paint.
#include <cmath>
#include <string>
#include <vector>

#include "PaintFixture.h"

namespace hebdora::render_test {
namespace {

using vcl::EncodeDate;
using vcl::Integer;

const TDateTime kSunday = EncodeDate(2000, 2, 27);  // the week of 1 March 2000

using GridTest = PaintFixture;

TEST_F(GridTest, WorkedExampleColumnsHeadingsAndDates) {
  Repaint();

  const auto rects = Bitmap(Op::Rectangle);
  const auto texts = Bitmap(Op::TextOut);
  ASSERT_EQ(rects.size(), 7u);
  for (Integer i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const Integer right = i == 6 ? 700 : 100 * i + 100;
    EXPECT_EQ(rects[i].rect, vcl::Rect(100 * i, 0, right, 400));
    EXPECT_DOUBLE_EQ(tDays[i], kSunday + i);
    EXPECT_DOUBLE_EQ(control.PaintedDays()[i], kSunday + i);
  }
  // Each column: its heading, then its ten hour labels.
  ASSERT_EQ(texts.size(), 7u * 11u);
  for (Integer i = 0; i < 7; ++i) {
    const DrawCall& heading = texts[11 * i];
    EXPECT_EQ(heading.at, (vcl::TPoint{100 * i + 2, 2}));
    EXPECT_EQ(heading.text, sdays[i] + "   " + vcl::DateToStr(kSunday + i));
  }
  EXPECT_EQ(texts[22].text, "Tue   2/29/2000");

  const auto lines = Bitmap(Op::Line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rect, vcl::Rect(0, 14, 700, 14));
  EXPECT_TRUE(BoxCalls().empty());  // empty Times: no appointment pass
}

TEST_F(GridTest, WorkedExampleHourLabelsInEveryColumn) {
  struct Label {
    const char* text;
    Integer y;
  };
  const std::vector<Label> expected = {
      {"8:00", 15},  {"9:00", 59},  {"10:00", 103}, {"11:00", 148}, {"12:00", 192},
      {"1:00", 237}, {"2:00", 281}, {"3:00", 326},  {"4:00", 370},  {"5:00", 415}};
  Repaint();
  const auto texts = Bitmap(Op::TextOut);
  ASSERT_EQ(texts.size(), 7u * 11u);
  for (Integer i = 0; i < 7; ++i)
    for (std::size_t k = 0; k < expected.size(); ++k) {
      SCOPED_TRACE(::testing::Message() << "column " << i << " label " << expected[k].text);
      const DrawCall& label = texts[11 * i + 1 + k];
      EXPECT_EQ(label.text, expected[k].text);
      EXPECT_EQ(label.at, (vcl::TPoint{100 * i + 3, expected[k].y}));
    }
}

// One paint: size, then per column rectangle, heading and labels, the rule,
// the boxes, one copy of the whole bitmap to the screen, and OnPaint last.
TEST_F(GridTest, CallOrderOfOnePaint) {
  Add("2", MakeAppt("9:00", "10:30", "Review", "ann"));
  std::size_t logAtOnPaint = 0;
  TObject* sender = nullptr;
  vcl::TFont fontAtOnPaint;
  TColor brushAtOnPaint = 0;
  control.SetOnPaint([&](TObject* s) {
    ++paints;
    sender = s;
    logAtOnPaint = driver->Log().size();
    fontAtOnPaint = control.Canvas().Font();
    brushAtOnPaint = control.Canvas().Brush().Color;
  });
  control.Font().Size = 11;
  control.SetColor(vcl::clYellow);
  Repaint();

  std::vector<Op> expected;
  for (int i = 0; i < 7; ++i) {
    expected.push_back(Op::Rectangle);
    expected.insert(expected.end(), 11, Op::TextOut);
  }
  expected.push_back(Op::Line);
  expected.insert(expected.end(), {Op::TextRect, Op::TextRect, Op::Rectangle, Op::Rectangle});
  std::vector<Op> actual;
  for (const DrawCall& call : BitmapDrawing()) actual.push_back(call.op);
  EXPECT_EQ(actual, expected);

  // The bitmap is sized before anything is drawn on it.
  const auto& log = driver->Log();
  const auto firstDraw = std::find_if(log.begin(), log.end(), [&](const DrawCall& c) {
    return c.device == bitmapId && c.op != Op::SetSize;
  });
  EXPECT_TRUE(
      std::none_of(firstDraw, log.end(), [](const DrawCall& c) { return c.op == Op::SetSize; }));
  EXPECT_EQ(control.Buffer().Width(), 700);
  EXPECT_EQ(control.Buffer().Height(), 400);

  const auto copies = ScreenCopies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].rect, vcl::Rect(0, 0, 700, 400));
  EXPECT_EQ(copies[0].at, (vcl::TPoint{0, 0}));
  EXPECT_EQ(copies[0].source, bitmapId);
  EXPECT_EQ(log.back().op, Op::CopyRect);

  EXPECT_EQ(paints, 1);
  EXPECT_EQ(sender, &control);
  EXPECT_EQ(logAtOnPaint, log.size());  // OnPaint after the copy, nothing drawn after it
  EXPECT_EQ(fontAtOnPaint, control.Font());
  EXPECT_EQ(brushAtOnPaint, vcl::clYellow);
}

// The bitmap draws in the control's font, fills with its colour and outlines
// with the pen of its canvas; boxes switch to 7 points, and nothing of that
// carries over to the next paint.
TEST_F(GridTest, DrawingStateComesFromTheControlAtEveryPaint) {
  control.Font().Size = 12;
  control.Font().Name = "DejaVu Serif";
  control.SetColor(vcl::clSilver);
  control.Canvas().Pen().Color = vcl::clRed;
  control.Canvas().Pen().Width = 2;
  Add("3", MakeAppt("9:00", "10:00", "x"));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Repaint();
    const auto grid = GridCalls();
    ASSERT_FALSE(grid.empty());
    for (const DrawCall& call : grid) {
      EXPECT_EQ(call.font, control.Font());
      EXPECT_EQ(call.brush.Color, vcl::clSilver);
      EXPECT_EQ(call.pen, control.Canvas().Pen());
    }
    const auto boxes = BoxCalls();
    ASSERT_EQ(boxes.size(), 4u);
    for (const DrawCall& call : boxes) {
      EXPECT_EQ(call.font.Size, 7);
      EXPECT_EQ(call.font.Name, "DejaVu Serif");
      EXPECT_EQ(call.pen, control.Canvas().Pen());
    }
    EXPECT_EQ(Bitmap(Op::Line).at(0).pen, control.Canvas().Pen());
    // The pass hands back the brush colour it found.
    EXPECT_EQ(control.Buffer().Canvas().Brush().Color, vcl::clSilver);
  }
}

struct WidthCase {
  Integer width;
  Integer column;  // Width div 7
};

class GridWidthTest : public PaintFixture, public ::testing::WithParamInterface<WidthCase> {};

// Columns are Width div 7 wide and the last one takes the remainder. At
// Width 6 every column but the last has no width, so all headings and labels
// pile up at x = 2 and x = 3.
TEST_P(GridWidthTest, ColumnsHeadingsAndLabels) {
  const WidthCase wc = GetParam();
  control.SetWidth(wc.width);
  Repaint();
  const auto rects = Bitmap(Op::Rectangle);
  const auto texts = Bitmap(Op::TextOut);
  ASSERT_EQ(rects.size(), 7u);
  ASSERT_EQ(texts.size(), 77u);
  for (Integer i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const Integer x = i * wc.column;
    EXPECT_EQ(rects[i].rect, vcl::Rect(x, 0, i == 6 ? wc.width : x + wc.column, 400));
    for (int k = 0; k < 11; ++k) EXPECT_EQ(texts[11 * i + k].at.X, x + (k == 0 ? 2 : 3));
  }
  EXPECT_EQ(Bitmap(Op::Line).at(0).rect, vcl::Rect(0, 14, wc.width, 14));
  EXPECT_EQ(ScreenCopies().at(0).rect, vcl::Rect(0, 0, wc.width, 400));
}

INSTANTIATE_TEST_SUITE_P(Widths, GridWidthTest,
                         ::testing::Values(WidthCase{700, 100}, WidthCase{703, 100},
                                           WidthCase{6, 0}));

struct WeekCase {
  const char* name;
  TDateTime weekDate;
  TDateTime sunday;  // the date shown in column 0
};

class GridWeekTest : public PaintFixture, public ::testing::WithParamInterface<WeekCase> {};

// The columns run Sunday to Saturday of the week holding WeekDate and show
// whole dates whatever its time of day, before 1899-12-30 too.
TEST_P(GridWeekTest, ColumnsShowTheWeekOfWeekDate) {
  const WeekCase wc = GetParam();
  control.SetWeekDate(wc.weekDate);
  Repaint();
  const auto texts = Bitmap(Op::TextOut);
  ASSERT_EQ(texts.size(), 77u);
  for (Integer i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tDays[i], wc.sunday + i);
    EXPECT_EQ(std::trunc(tDays[i]), tDays[i]);
    EXPECT_EQ(control.PaintedDays()[i], wc.sunday + i);
    EXPECT_EQ(texts[11 * i].text, sdays[i] + "   " + vcl::DateToStr(wc.sunday + i));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Weeks, GridWeekTest,
    ::testing::Values(
        WeekCase{"Wednesday", EncodeDate(2000, 3, 1), kSunday},
        WeekCase{"Sunday", kSunday, kSunday}, WeekCase{"Saturday", EncodeDate(2000, 3, 4), kSunday},
        WeekCase{"WednesdayEvening", EncodeDate(2000, 3, 1) + 0.75, kSunday},
        WeekCase{"SaturdayLastMillisecond", EncodeDate(2000, 3, 4) + 0.9999999, kSunday},
        WeekCase{"NextSunday", EncodeDate(2000, 3, 5) + 0.25, EncodeDate(2000, 3, 5)},
        // -1.25 is Friday 29 Dec 1899, 6:00; -0.5 is Saturday 30 Dec 1899, 12:00.
        WeekCase{"NegativeFriday", -1.25, -6.0}, WeekCase{"NegativeSaturday", -0.5, -6.0},
        // Between 0 and 1 the raw value shifted back lies in (-1, 0) for the
        // columns before Saturday and would truncate to 30 Dec as well.
        WeekCase{"EpochSaturdayNoon", 0.5, -6.0}, WeekCase{"EpochSaturdayLate", 0.99, -6.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScaleCase {
  const char* name;
  const char* dayStart;
  const char* dayEnd;
  std::size_t labelCount;
  std::vector<std::pair<const char*, Integer>> firstLabels;  // text and y, from the first on
};

const std::vector<std::pair<const char*, Integer>> kWorkedExampleLabels = {
    {"8:00", 15},  {"9:00", 59},  {"10:00", 103}, {"11:00", 148}, {"12:00", 192},
    {"1:00", 237}, {"2:00", 281}, {"3:00", 326},  {"4:00", 370},  {"5:00", 415}};

class GridScaleTest : public PaintFixture, public ::testing::WithParamInterface<ScaleCase> {};

// Hour labels are placed by Trunc(Height * f(t)) + 15 with f in extended
// precision, so rounding shows: 11:00 of 10:00-12:30 lands on 174, not 175.
TEST_P(GridScaleTest, HourLabels) {
  const ScaleCase sc = GetParam();
  control.SetDayStart(sc.dayStart);
  control.SetDayEnd(sc.dayEnd);
  Repaint();
  const auto texts = Bitmap(Op::TextOut);
  const std::size_t perColumn = 1 + sc.labelCount;
  ASSERT_EQ(texts.size(), 7 * perColumn);
  for (Integer i = 0; i < 7; ++i)
    for (std::size_t k = 0; k < sc.firstLabels.size(); ++k) {
      SCOPED_TRACE(::testing::Message() << "column " << i << " label " << k);
      const DrawCall& label = texts[perColumn * i + 1 + k];
      EXPECT_EQ(label.text, sc.firstLabels[k].first);
      EXPECT_EQ(label.at, (vcl::TPoint{100 * i + 3, sc.firstLabels[k].second}));
    }
  // Columns, headings and the rule are there however the labels come out.
  EXPECT_EQ(Bitmap(Op::Rectangle).size(), 7u);
  EXPECT_EQ(Bitmap(Op::Line).size(), 1u);
  EXPECT_EQ(ScreenCopies().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, GridScaleTest,
    ::testing::Values(
        ScaleCase{"TenToHalfPastTwelve",
                  "10:00",
                  "12:30",
                  3,
                  {{"10:00", 15}, {"11:00", 174}, {"12:00", 334}}},
        ScaleCase{"HalfPastEight", "8:30", "17:00", 10, {{"8:00", -8}, {"9:00", 38}}},
        ScaleCase{"MidnightToOneSpan59", "0:00", "1:00", 2, {{"0:00", 15}, {"1:00", 421}}},
        ScaleCase{"LeadingZeroTexts", "08:00", "09:00", 2, {{"8:00", 15}, {"9:00", 415}}},
        ScaleCase{"EndBeforeStart", "17:00", "8:00", 0, {}},
        // A date in the text is ignored: the labels stand exactly where those
        // of "8:00" to "17:00" do, after the epoch and before it.
        ScaleCase{"DatedTexts", "3/1/2000 8:00", "3/1/2000 17:00", 10, kWorkedExampleLabels},
        ScaleCase{"DatedBeforeTheEpoch", "12/29/1899 8:00", "6/12/1850 17:00", 10,
                  kWorkedExampleLabels},
        ScaleCase{"DatedStartPlainEnd", "3/1/2000 8:00", "17:00", 10, kWorkedExampleLabels}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hebdora::render_test
