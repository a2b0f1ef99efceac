// SPDX-License-Identifier: MIT
// What a paint leaves beyond the bitmap: the unit table tDays, shared by all
// controls, and each control's own copy of its dates. Painting also works
// with no graphics driver and no host at all.
#include "PaintFixture.h"

namespace hebdora::render_test {
namespace {

using vcl::EncodeDate;
using vcl::Integer;

void ExpectWeek(const std::array<TDateTime, 7>& days, TDateTime sunday) {
  for (Integer i = 0; i < 7; ++i) EXPECT_EQ(days[i], sunday + i) << "column " << i;
}

TEST(PaintSharingTest, TDaysHoldsTheLastPaintersWeekPaintedDaysEachItsOwn) {
  ScopedRecordingDriver driver;
  THebdora march(nullptr);
  THebdora january(nullptr);
  for (THebdora* c : {&march, &january}) c->SetBounds(0, 0, 700, 400);
  march.SetWeekDate(EncodeDate(2000, 3, 1));
  january.SetWeekDate(EncodeDate(2001, 1, 3) + 0.5);
  const TDateTime marchSunday = EncodeDate(2000, 2, 27);
  const TDateTime januarySunday = EncodeDate(2000, 12, 31);

  march.PaintControl();
  january.PaintControl();
  ExpectWeek(tDays, januarySunday);
  ExpectWeek(march.PaintedDays(), marchSunday);
  ExpectWeek(january.PaintedDays(), januarySunday);

  march.PaintControl();
  ExpectWeek(tDays, marchSunday);
  ExpectWeek(january.PaintedDays(), januarySunday);
}

// A handler that replaces itself while it runs must not pull the code out
// from under its own call (ASan reports the use after free otherwise).
TEST(PaintSharingTest, OnPaintHandlerMayReplaceItself) {
  THebdora control(nullptr);
  control.SetBounds(0, 0, 700, 400);
  std::string calls;
  control.SetOnPaint([&, tag = std::string("first handler")](TObject*) {
    control.SetOnPaint([&](TObject*) { calls += "second;"; });
    calls += tag + ";";
  });
  control.PaintControl();
  control.PaintControl();
  EXPECT_EQ(calls, "first handler;second;");
}

// No driver: the bitmap has no surface and the control no host, yet the
// paint lays out the week, records extents and raises OnPaint.
TEST(PaintSharingTest, PaintsWithoutDriverOrHost) {
  ASSERT_EQ(vcl::GraphicsDriver(), nullptr);
  THebdora control(nullptr);
  control.SetBounds(0, 0, 700, 400);
  control.SetWeekDate(EncodeDate(2000, 3, 1));
  auto r = MakeAppt("9:00", "10:30", "Review", "ann");
  control.Times()->AddObject("2", r);
  int paints = 0;
  control.SetOnPaint([&](TObject* sender) {
    EXPECT_EQ(sender, &control);
    ++paints;
  });

  control.PaintControl();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(r->iTop, 59);
  EXPECT_EQ(r->iBottom, 126);
  ExpectWeek(tDays, EncodeDate(2000, 2, 27));
  ExpectWeek(control.PaintedDays(), EncodeDate(2000, 2, 27));
  EXPECT_EQ(control.Buffer().Width(), 700);
  EXPECT_EQ(control.Buffer().Height(), 400);

  control.SetDayEnd("nonsense");
  EXPECT_THROW(control.PaintControl(), vcl::EConvertError);
  EXPECT_EQ(paints, 1);
}

}  // namespace
}  // namespace hebdora::render_test
