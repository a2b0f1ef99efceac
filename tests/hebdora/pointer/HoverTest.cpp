// SPDX-License-Identifier: MIT
// Hover tracking: column under the pointer, hint, hover state, the two
// appointment events and DayDate.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "PointerTesting.h"

namespace hebdora::pointer_test {
namespace {

using Events = std::vector<std::string>;

// Sends mouse moves to a control and checks the hint, the hover flag, the two appointment events
// and DayDate. A move runs the inherited OnMouseMove first, then finds the column from x and scans
// that day's entries by y, switches the flag before raising an event, and stores DayDate last. The
// flag persists between moves, so the order of moves within a test matters. Most tests plant row
// extents with AddExtent to have known boxes; the final ones take them from a real paint. DayDate
// needs an earlier paint, which fills the control's week of dates.
const vcl::TDateTime kTuesday = vcl::EncodeDate(2000, 1, 4);

// 700 x 400, showing the week of Tuesday 4 January 2000 (Sunday 2 January),
// with one appointment on Tuesday drawn from row 59 to row 126.
class HoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control.SetBounds(0, 0, 700, 400);
    control.SetWeekDate(kTuesday);
    // Painting before AddExtent means the painter meets no entry whose planted rows it could
    // overwrite.
    control.PaintControl();  // the per-control dates; Times is still empty
    // At width 700 a column is 100 wide, so day 2 covers x from 200 to 299.
    review = AddExtent(control, "2", 59, 126, "ref 17");
    log.Attach(control);
  }
  // A TDateTime counts in days, so adding the column index to Sunday gives that column's date;
  // Shown(2) is kTuesday.
  vcl::TDateTime Shown(int day) const { return SundayOf(kTuesday) + day; }

  Probe control{nullptr};
  // The same record the list holds, kept so a test can see whether a handler altered it.
  std::shared_ptr<TApptTimes> review;
  EventLog log;
};

// ---- The state table ------------------------------------------------------------

enum class Outcome { NoEntry, NoneHit, Hit };

struct StateRow {
  const char* name;
  // Whether the pointer is already on a box when the measured move starts.
  bool overBefore;
  Outcome outcome;
  const char* hint;
  Events events;
  bool overAfter;
};

class StateTable : public HoverTest, public ::testing::WithParamInterface<StateRow> {};

TEST_P(StateTable, MoveFollowsTheRow) {
  const StateRow& row = GetParam();
  if (row.overBefore) {
    // The starting state is reached by a real move, whose own "over" event is then cleared from
    // the log.
    Move(control, 250, 100);
    ASSERT_TRUE(control.InAppt());
    log.Clear();
  }
  struct Point {
    Integer x, y, day;
  };
  // x 350 falls in column 3, which has no entry. Row 127 is one below the box's last row 126, so
  // the column has an entry but no hit; row 100 lies within 59 to 126.
  const Point to = row.outcome == Outcome::NoEntry   ? Point{350, 100, 3}
                   : row.outcome == Outcome::NoneHit ? Point{250, 127, 2}
                                                     : Point{250, 100, 2};
  Move(control, to.x, to.y);

  EXPECT_EQ(control.Hint(), row.hint);
  EXPECT_EQ(log.events, row.events);
  EXPECT_EQ(control.InAppt(), row.overAfter);
  // The state is switched before the event announces it.
  for (bool seen : log.inAppt) EXPECT_EQ(seen, row.overAfter);
  EXPECT_EQ(control.DayDate(), Shown(to.day));
}

// Two starting states times three outcomes. An event comes only when the state flips, and "over"
// carries the column's left edge and the box's top, 200 and 59, not the pointer's 250 and 100. The
// lambda names each case after its row.
INSTANTIATE_TEST_SUITE_P(
    Rows, StateTable,
    ::testing::Values(
        StateRow{"OffNoEntry", false, Outcome::NoEntry, HintOpen, {}, false},
        StateRow{"OffNoneHit", false, Outcome::NoneHit, HintAppointments, {}, false},
        StateRow{"OffHit", false, Outcome::Hit, HintAppointments, {"over 200 59 ref 17"}, true},
        StateRow{"OverNoEntry", true, Outcome::NoEntry, HintOpen, {"off"}, false},
        StateRow{"OverNoneHit", true, Outcome::NoneHit, HintAppointments, {"off"}, false},
        StateRow{"OverHit", true, Outcome::Hit, HintAppointments, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Sequences of moves ------------------------------------------------------------

struct Step {
  Integer x, y;
  Events events;
};

TEST_F(HoverTest, ScriptedWalkRaisesOnlyOnLandingAndLeaving) {
  AddExtent(control, "2", 200, 250, "second");     // below the first box, same column
  AddExtent(control, "3", 100, 300, "wednesday");  // the neighbouring column
  // One flag serves the whole control, so going from box to box without a miss between is silent:
  // "second" is never announced, and "wednesday" only after the move to row 40 has raised "off".
  const std::vector<Step> script = {
      {250, 100, {"over 200 59 ref 17"}},
      {250, 220, {}},  // straight into the other box of the column
      {350, 220, {}},  // straight into the box next door
      {350, 40, {"off"}},
      {350, 150, {"over 300 100 wednesday"}},
      {-5000, 150, {"off"}},  // far left: column 0, which has no entry
      {250, 110, {"over 200 59 ref 17"}},
      {250, 230, {}},
      {250, 150, {"off"}},  // the gap between the two boxes
  };
  for (std::size_t i = 0; i < script.size(); ++i) {
    // Only the log is reset; the hover flag carries over from the step before.
    log.Clear();
    Move(control, script[i].x, script[i].y);
    EXPECT_EQ(log.events, script[i].events) << "step " << i;
  }
}

TEST_F(HoverTest, LeavingTheControlKeepsTheStateUntilTheNextMoveOffABox) {
  Move(control, 250, 100);
  log.Clear();
  // Nothing reacts to the pointer leaving; coming back onto a box is silent.
  Move(control, 260, 120);
  EXPECT_TRUE(log.events.empty());
  // The flag lives in the control, not in the records, so it stays set until the next move finds
  // no entry for day 2 and raises "off".
  control.Times()->Clear();  // replacing the appointments does not reset the state
  EXPECT_TRUE(control.InAppt());
  Move(control, 250, 100);
  EXPECT_EQ(log.events, Events{"off"});
  EXPECT_EQ(control.Hint(), HintOpen);
}

// ---- Column under the pointer -------------------------------------------------------

struct ColumnCase {
  Integer width;
  // The raw message value, so that a case can set the two 16-bit halves itself.
  vcl::LPARAM lparam;
  Integer day;
};

TEST(HoverColumns, SignedComparisonsAgainstTheCurrentWidth) {
  constexpr Integer kMax = std::numeric_limits<Integer>::max();
  // The column width is width / 7 in whole numbers, and x is compared with its multiples. 706
  // still gives 100, so x 650 is column 6. Width 6 gives 0, so x 0 passes every boundary and lands
  // in column 6 while -1 stays in column 0; dividing x by the column width would fail there. The
  // largest width gives columns wider than 32767, so x never leaves column 0.
  const ColumnCase cases[] = {
      {700, vcl::MakeLParam(0, 5), 0},
      {700, vcl::MakeLParam(-1, 5), 0},
      {700, vcl::MakeLParam(-32768, 5), 0},
      {700, vcl::MakeLParam(99, 5), 0},
      {700, vcl::MakeLParam(100, 5), 1},
      {700, vcl::MakeLParam(299, 5), 2},
      {700, vcl::MakeLParam(300, 5), 3},
      {700, vcl::MakeLParam(599, 5), 5},
      {700, vcl::MakeLParam(600, 5), 6},
      {700, vcl::MakeLParam(5000, 5), 6},
      {700, vcl::MakeLParam(32767, 5), 6},
      {706, vcl::MakeLParam(650, 5), 6},
      {706, vcl::MakeLParam(599, 5), 5},
      {13, vcl::MakeLParam(1, 5), 1},
      {6, vcl::MakeLParam(0, 5), 6},
      {6, vcl::MakeLParam(-1, 5), 0},
      {0, vcl::MakeLParam(0, 5), 6},
      {kMax, vcl::MakeLParam(32767, 5), 0},
      {700, 0x0005FFFF, 0},  // the low half 0xFFFF is x = -1
      {700, 0xFFFF0190, 4},  // x = 400, y = -1 from the high half
  };
  for (const ColumnCase& cc : cases) {
    SCOPED_TRACE("width " + std::to_string(cc.width) + " lparam " + std::to_string(cc.lparam));
    // A new control for each case starts with the flag off, so a hit always raises "over".
    THebdora control(nullptr);
    control.SetBounds(0, 0, cc.width, 400);
    ASSERT_EQ(control.Width(), cc.width);
    // Every column has an entry spanning every row; the misc text names the day.
    for (int day = 0; day < 7; ++day) {
      // These rows are the full range of a signed 16-bit y, so any move hits and the event's text
      // reveals the column chosen.
      AddExtent(control, std::to_string(day), -32768, 32767, "day " + std::to_string(day));
    }
    EventLog log;
    log.Attach(control);
    control.Perform(vcl::WM_MOUSEMOVE, 0, cc.lparam);
    // Uses the same whole-number division as the column boundaries: width 706 and day 6 give 600,
    // and width 6 gives 0.
    const Integer left = (cc.width / 7) * cc.day;
    EXPECT_EQ(log.events,
              Events{"over " + std::to_string(left) + " -32768 day " + std::to_string(cc.day)});
  }
}

TEST(HoverColumns, EmptyListOpensEveryDayAndDayDateStaysZeroBeforeAnyPaint) {
  THebdora control(nullptr);
  control.SetBounds(0, 0, 700, 400);
  EventLog log;
  log.Attach(control);
  // Runs from left of the control, through all seven columns, to x 750 beyond its right edge.
  for (Integer x = -50; x < 800; x += 50) {
    Move(control, x, 100);
    EXPECT_EQ(control.Hint(), HintOpen) << x;
    EXPECT_EQ(control.DayDate(), 0.0) << x;
  }
  EXPECT_TRUE(log.events.empty());
}

// ---- Hit test -----------------------------------------------------------------------

struct HitCase {
  Integer y;
  // Position in the Times list, or -1 when nothing is hit.
  Integer index;
};

TEST_F(HoverTest, HitTestScansEveryEntryOfTheDayAndTheLastMatchWins) {
  control.Times()->Clear();
  AddExtent(control, "1", 0, 1000);                                 // 0: another day
  AddExtent(control, "2", 59, 126);                                 // 1
  AddExtent(control, "5", 0, 1000);                                 // 2: another day between
  AddExtent(control, "2", 100, 200);                                // 3: overlaps 1
  AddExtent(control, "2", 0, 0);                                    // 4: never drawn
  AddExtent(control, "2", -20, -10);                                // 5: above the control
  control.Times()->AddObject("2", nullptr);                         // 6: no record
  control.Times()->AddObject("2", std::make_shared<TUserColor>());  // 7: not an appointment
  // The day key is compared as text. Were this entry or the next accepted as day 2, their rows 0
  // to 1000 would turn the -1 expected at row 58 into 8 or 9.
  AddExtent(control, "2 ", 0, 1000);                                // 8: not the key exactly
  AddExtent(control, "02", 0, 1000);                                // 9: nor this

  // Both bounds are inclusive and the scan runs to the end of the list. Rows 100 to 126 lie in
  // entries 1 and 3, and the later index replaces the earlier one. Entry 4 has top and bottom 0,
  // so it matches row 0 alone.
  const HitCase cases[] = {
      {58, -1},
      {59, 1},
      {99, 1},
      {100, 3},
      {126, 3},
      {127, 3},
      {200, 3},
      {201, -1},
      {0, 4},
      {1, -1},
      {-1, -1},
      {-10, 5},
      {-20, 5},
      {-21, -1},
      {std::numeric_limits<Integer>::min(), -1},
      {std::numeric_limits<Integer>::max(), -1},
  };
  for (const HitCase& hc : cases) {
    // The column is passed in as the third argument, so even an x far outside it changes nothing.
    EXPECT_EQ(control.Apptidx(999, hc.y, 2), hc.index) << "y " << hc.y;
    EXPECT_EQ(control.Apptidx(-999, hc.y, 2), hc.index) << "x takes no part, y " << hc.y;
  }
  EXPECT_EQ(control.Apptidx(0, 50, 3), -1);  // a day without entries
  EXPECT_EQ(control.Apptidx(0, 50, 9), -1);  // not a day at all
}

TEST_F(HoverTest, OverlappingBoxesReportTheLaterEntryWithItsOwnTop) {
  AddExtent(control, "2", 100, 200, "later");
  // Row 110 lies in both 59 to 126 and 100 to 200; the event must carry 100, the top of the later
  // entry.
  Move(control, 210, 110);
  EXPECT_EQ(log.events, Events{"over 200 100 later"});
}

TEST_F(HoverTest, EntriesWithoutARecordCountForTheHintButAreNeverHit) {
  control.Times()->Add("4");
  control.Times()->AddObject("4", std::make_shared<TUserColor>());
  // Row 0 is the telling one: if a missing record were read as extents 0 and 0, it would be hit
  // here.
  Move(control, 450, 0);
  EXPECT_EQ(control.Hint(), HintAppointments);
  EXPECT_FALSE(control.InAppt());
  EXPECT_TRUE(log.events.empty());
}

TEST_F(HoverTest, NeverDrawnEntryIsHitOnlyAtRowZero) {
  AddExtent(control, "5", 0, 0, "new");
  Move(control, 550, 1);
  // The rows on either side of 0 both miss, which leaves the log empty for the next check.
  Move(control, 550, -1);
  EXPECT_TRUE(log.events.empty());
  Move(control, 550, 0);
  EXPECT_EQ(log.events, Events{"over 500 0 new"});
}

// ---- The events ---------------------------------------------------------------------

TEST_F(HoverTest, HandlerChangingXAndYChangesNothingElse) {
  // The coordinates arrive by reference and the text by value, so assigning to them must not reach
  // the record or the state.
  control.SetOnOverAppt([](vcl::TObject*, Integer& x, Integer& y, std::string misc) {
    x = -1;
    y = -1;
    misc = "changed";
  });
  Move(control, 250, 100);
  EXPECT_TRUE(control.InAppt());
  EXPECT_EQ(review->iTop, 59);
  EXPECT_EQ(review->iBottom, 126);
  EXPECT_EQ(review->sMisc, "ref 17");
  EXPECT_EQ(control.DayDate(), Shown(2));
}

TEST_F(HoverTest, HandlerMayReplaceItselfWhileItRuns) {
  auto calls = std::make_shared<int>(0);
  // calls is captured by value and lives inside the closure. Replacing the property drops the
  // stored handler, so the increment is valid only if the control runs a copy that outlasts the
  // assignment.
  control.SetOnOverAppt([this, calls](vcl::TObject*, Integer&, Integer&, std::string) {
    control.SetOnOverAppt(nullptr);
    ++*calls;  // reads the handler's own capture after the property changed
  });
  control.SetOnOffAppt([this, calls](vcl::TObject*) {
    control.SetOnOffAppt([](vcl::TObject*) {});
    ++*calls;
  });
  Move(control, 250, 100);
  // Row 300 is below the box, so this raises the "off" handler and brings the total to 2.
  Move(control, 250, 300);
  EXPECT_EQ(*calls, 2);
}

class Overriding : public THebdora {
 public:
  using THebdora::THebdora;
  Events calls;

 protected:
  // Neither override calls the inherited method, which is what raises the handler; that is why the
  // attached log stays empty.
  void DoOverAppt(Integer x, Integer y, String sMisc) override {
    calls.push_back("over " + std::to_string(x) + " " + std::to_string(y) + " " + sMisc);
  }
  void DoOffAppt() override { calls.push_back("off"); }
};

TEST(HoverOverride, DerivedClassReceivesAndCanSuppressTheEvents) {
  Overriding control(nullptr);
  control.SetBounds(0, 0, 700, 400);
  AddExtent(control, "2", 59, 126, "ref 17");
  EventLog log;
  log.Attach(control);
  Move(control, 250, 100);
  Move(control, 150, 100);
  // The extra parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ(control.calls, (Events{"over 200 59 ref 17", "off"}));
  EXPECT_TRUE(log.events.empty());
}

// ---- Handlers that throw ------------------------------------------------------------

enum class Thrower { MouseMove, OverAppt, OffAppt };

struct ThrowCase {
  const char* name;
  // The one handler made to fail; the others stay as the log attached them.
  Thrower thrower;
  bool overBefore;  // starting in Tuesday's column on or below its box
  Integer x, y;     // the move that throws
  bool overAfter;
  // The hint expected after the failed move, which may still be the previous column's.
  const char* hint;
};

class ThrowingHandler : public HoverTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(ThrowingHandler, EndsTheMoveAndTheNextMoveProceeds) {
  const ThrowCase& tc = GetParam();
  AddExtent(control, "3", 100, 300, "wednesday");
  // Both rows are in Tuesday's column, so hint and DayDate start out the same; only the hover flag
  // differs between 100 and 127.
  Move(control, 250, tc.overBefore ? 100 : 127);
  ASSERT_EQ(control.InAppt(), tc.overBefore);
  ASSERT_EQ(control.Hint(), HintAppointments);
  ASSERT_EQ(control.DayDate(), Shown(2));

  const auto fail = [] { throw std::runtime_error("handler failed"); };
  switch (tc.thrower) {
    case Thrower::MouseMove:
      control.OnMouseMove = [&](vcl::TObject*, vcl::TShiftState, Integer, Integer) { fail(); };
      break;
    case Thrower::OverAppt:
      control.SetOnOverAppt([&](vcl::TObject*, Integer&, Integer&, std::string) { fail(); });
      break;
    case Thrower::OffAppt:
      control.SetOnOffAppt([&](vcl::TObject*) { fail(); });
      break;
  }
  EXPECT_THROW(Move(control, tc.x, tc.y), std::runtime_error);
  EXPECT_EQ(control.InAppt(), tc.overAfter);
  EXPECT_EQ(control.Hint(), tc.hint);
  // DayDate is the last step of a move, so an exception from any of the three handlers leaves it
  // at Tuesday.
  EXPECT_EQ(control.DayDate(), Shown(2)) << "not updated by the failed move";

  // The follow-up move must run without the failing handlers, so OnMouseMove is cleared and Attach
  // puts the logging ones back.
  control.OnMouseMove = nullptr;
  log.Attach(control);
  log.Clear();
  Move(control, 650, 100);  // Saturday, no entry
  EXPECT_EQ(control.DayDate(), Shown(6));
  EXPECT_EQ(control.Hint(), HintOpen);
  // A flag left on by the failed move gives one "off" now. If "off" was what failed, the flag was
  // already cleared, so the event is not raised again.
  EXPECT_EQ(log.events, tc.overAfter ? Events{"off"} : Events{});
}

// In the MouseMove case x 450 would normally leave the box and raise "off"; the flag staying on
// shows that no later step ran.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThrowingHandler,
    ::testing::Values(
        // The inherited handling fails before any step of the move.
        ThrowCase{"MouseMove", Thrower::MouseMove, true, 450, 100, true, HintAppointments},
        // Onto Wednesday's box: the state is already over when the handler fails.
        ThrowCase{"OverAppt", Thrower::OverAppt, false, 350, 150, true, HintAppointments},
        // Off into Thursday, which has no entry: "Open All Day!" is never reached.
        ThrowCase{"OffApptNoEntry", Thrower::OffAppt, true, 450, 100, false, HintAppointments},
        // Off into Wednesday above its box: the hint was set before the event.
        ThrowCase{"OffApptNoneHit", Thrower::OffAppt, true, 350, 50, false, HintAppointments}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- DayDate ------------------------------------------------------------------------

TEST_F(HoverTest, HandlersStillReadThePreviousColumnsDate) {
  AddExtent(control, "3", 100, 300, "wednesday");
  // A value that none of the expected dates equals, so a handler that was never called would show
  // up.
  vcl::TDateTime inMouseMove = -1;
  control.OnMouseMove = [&](vcl::TObject*, vcl::TShiftState, Integer, Integer) {
    inMouseMove = control.DayDate();
  };
  // Row 40 is above the box, so DayDate becomes Tuesday without an event and log.dayDates stays
  // empty.
  Move(control, 250, 40);  // Tuesday, off the box
  ASSERT_EQ(control.DayDate(), Shown(2));

  Move(control, 350, 150);  // onto Wednesday's box
  // OnMouseMove and the appointment event both run before DayDate is stored, so each still sees
  // Tuesday while the pointer is on Wednesday.
  EXPECT_EQ(inMouseMove, Shown(2));
  EXPECT_EQ(log.dayDates, std::vector<vcl::TDateTime>{Shown(2)});
  EXPECT_EQ(control.DayDate(), Shown(3));

  Move(control, 450, 150);  // off, into Thursday
  EXPECT_EQ(inMouseMove, Shown(3));
  EXPECT_EQ(log.dayDates, (std::vector<vcl::TDateTime>{Shown(2), Shown(3)}));
  EXPECT_EQ(control.DayDate(), Shown(4));
}

TEST(HoverDayDate, TwoControlsEachTakeTheirOwnWeek) {
  THebdora first(nullptr), second(nullptr);
  first.SetBounds(0, 0, 700, 400);
  second.SetBounds(0, 0, 700, 400);
  first.SetWeekDate(kTuesday);
  second.SetWeekDate(kTuesday + 7);
  first.PaintControl();
  second.PaintControl();  // the shared table now holds the second control's week
  // tDays is common to all controls and holds the week painted last. The first control must still
  // answer with its own week, so hovering cannot read this table.
  ASSERT_EQ(tDays[2], kTuesday + 7);

  Move(first, 250, 100);
  EXPECT_EQ(first.DayDate(), kTuesday);
  Move(second, 250, 100);
  EXPECT_EQ(second.DayDate(), kTuesday + 7);
  Move(first, 50, 100);
  // x 50 is column 0, the Sunday two days before Tuesday.
  EXPECT_EQ(first.DayDate(), kTuesday - 2);
}

// ---- With the painter's extents -----------------------------------------------------

TEST(HoverPainted, WorkedExampleFromSetTimeToTheDateUnderThePointer) {
  THebdora control(nullptr);
  control.SetBounds(0, 0, 700, 400);
  // The added 0.75 is 18:00; DayDate must still come out as the whole date.
  control.SetWeekDate(kTuesday + 0.75);
  EventLog log;
  log.Attach(control);
  // SetTime paints at once, which sets both the box's rows and the week's dates, so no separate
  // PaintControl is needed.
  control.SetTime(2, "9:00", "10:30", "Review", "ann", "ref 17");

  Move(control, 250, 100);
  EXPECT_EQ(control.Hint(), HintAppointments);
  EXPECT_EQ(log.events, Events{"over 200 59 ref 17"});
  EXPECT_EQ(control.DayDate(), kTuesday);
  EXPECT_EQ(control.MousetoDateTime(250, 100), AtTime(kTuesday, 10, 0));

  // Row 127 is just below the box and row 40 above it. Each return to the box raises "over" again,
  // even though it is the same appointment.
  Move(control, 250, 127);
  Move(control, 250, 100);
  Move(control, 250, 40);
  EXPECT_EQ(log.events, (Events{"over 200 59 ref 17", "off", "over 200 59 ref 17", "off"}));
}

TEST(HoverPainted, HiddenEntriesAreHitAtTheirLastDrawnExtent) {
  THebdora control(nullptr);
  control.SetBounds(0, 0, 700, 400);
  EventLog log;
  log.Attach(control);
  control.SetTime(2, "9:00", "10:30", "Review", "ann", "ref 17");
  const auto drawn = std::dynamic_pointer_cast<TApptTimes>(control.Times()->Objects(0));
  ASSERT_NE(drawn, nullptr);
  const Integer top = drawn->iTop, bottom = drawn->iBottom;
  // The box must not start at row 0, or it could not be told from the never-drawn entry below.
  ASSERT_LT(0, top);

  control.SetUser("bob");
  control.SetShowAll(false);  // only bob's boxes are drawn from now on
  // This paints too, but skips ann's entries: the first keeps its old rows and the new one stays
  // at top and bottom 0.
  control.SetTime(4, "9:00", "10:30", "Hidden", "ann", "never drawn");
  EXPECT_EQ(drawn->iTop, top);
  EXPECT_EQ(drawn->iBottom, bottom);

  // The bottom row still counts as part of the box, and the hit test does not consult the user
  // filter.
  Move(control, 290, bottom);
  EXPECT_EQ(log.events, Events{"over 200 " + std::to_string(top) + " ref 17"});
  // Day 4 has an entry, hence the hint, but its rows are 0 to 0, so row top misses it and raises
  // "off".
  Move(control, 450, top);
  EXPECT_EQ(control.Hint(), HintAppointments);
  EXPECT_EQ(log.events.back(), "off");
  Move(control, 450, 0);
  EXPECT_EQ(log.events.back(), "over 400 0 never drawn");
}

}  // namespace
}  // namespace hebdora::pointer_test
