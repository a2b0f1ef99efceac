// SPDX-License-Identifier: MIT
// Message dispatch, host binding and the base properties of the controls.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "support/RecordingCanvas.h"
#include "vcl50/Controls.h"
#include "vcl50/SysUtils.h"

namespace {

using hebdora::testing::RecordingDriver;
using hebdora::testing::RecordingHost;
using vcl::TControl;
using vcl::TPaintBox;

// One recorded OnMouseMove call. The defaulted equality lets a whole vector of calls be compared
// in one expectation, which checks their number and order along with the values.
struct Move {
  vcl::TShiftState shift;
  vcl::Integer x, y;
  bool operator==(const Move&) const = default;
};

// A control that sets a message result from its pointer-move handling, as an
// override of the platform's would.
class ResultControl : public TPaintBox {
 public:
  using TPaintBox::TPaintBox;

 protected:
  // The base runs first so that a handler, if one is assigned, sees the move before Result is set.
  // Anything the base leaves in Result is overwritten, so 42 is what Perform must hand back.
  void WMMouseMove(vcl::TWMMouse& message) override {
    TPaintBox::WMMouseMove(message);
    message.Result = 42;
  }
};

// Each pair is packed by MakeLParam and unpacked by From. Both halves have to be sign-extended: -1
// is stored as 0xFFFF and must come back as -1, not 65535.
TEST(TWMMouse, ReadsTheSigned16BitHalvesOfLParam) {
  const struct {
    // Mixed signs matter here. With (-384, 721) the sign of x in the low half must not spill into
    // y, and the last two pairs put the extremes of the 16-bit range in opposite halves.
    vcl::Integer x, y;
  } cases[] = {{0, 0}, {250, 100}, {-1, -1}, {-384, 721}, {32767, -32768}, {-32768, 32767}};
  for (const auto& c : cases) {
    const vcl::TMessage m{vcl::WM_MOUSEMOVE, vcl::MK_LBUTTON, vcl::MakeLParam(c.x, c.y), 0};
    const vcl::TWMMouse mouse = vcl::TWMMouse::From(m);
    EXPECT_EQ(mouse.XPos, c.x);
    EXPECT_EQ(mouse.YPos, c.y);
    EXPECT_EQ(mouse.Keys, vcl::MK_LBUTTON);
    EXPECT_EQ(mouse.Msg, vcl::WM_MOUSEMOVE);
  }
  // Bits above the low 32 of a 64-bit lParam do not leak into y.
  const vcl::TMessage wide{vcl::WM_MOUSEMOVE, 0,
                           static_cast<vcl::LPARAM>(~std::uintptr_t{0xFFFF'FFFF}) | 0x0005'0003, 0};
  // The low 32 bits are 0x00050003, so the low word gives x = 3 and the high word gives y = 5,
  // whatever is set above them.
  EXPECT_EQ(vcl::TWMMouse::From(wide).XPos, 3);
  EXPECT_EQ(vcl::TWMMouse::From(wide).YPos, 5);
}

// Perform runs the whole path from raw message to event: it unpacks the coordinates, turns the MK_
// key flags into a shift state, and raises OnMouseMove with the control as sender.
TEST(Perform, DeliversMouseMovesToOnMouseMoveWithShiftState) {
  TPaintBox box(nullptr);
  std::vector<Move> moves;
  vcl::TObject* sender = nullptr;
  box.OnMouseMove = [&](vcl::TObject* s, vcl::TShiftState shift, vcl::Integer x, vcl::Integer y) {
    sender = s;
    moves.push_back({shift, x, y});
  };
  // With no key flags the shift state is empty, and the returned 0 shows that raising the handler
  // leaves the message result alone.
  EXPECT_EQ(box.Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(-5, -300)), 0);
  box.Perform(vcl::WM_MOUSEMOVE, vcl::MK_SHIFT | vcl::MK_CONTROL, vcl::MakeLParam(10, 20));
  box.Perform(vcl::WM_MOUSEMOVE, vcl::MK_LBUTTON | vcl::MK_RBUTTON | vcl::MK_MBUTTON,
              vcl::MakeLParam(1, 2));
  box.Perform(vcl::WM_LBUTTONDOWN, vcl::MK_LBUTTON, vcl::MakeLParam(1, 2));  // not handled
  EXPECT_EQ(sender, &box);
  // Three entries for four messages: the button-down adds none. The ss flags combine as bits, so
  // the order in which they are joined here is irrelevant.
  EXPECT_EQ(moves, (std::vector<Move>{{0, -5, -300},
                                      {vcl::ssShift | vcl::ssCtrl, 10, 20},
                                      {vcl::ssLeft | vcl::ssRight | vcl::ssMiddle, 1, 2}}));

  TPaintBox silent(nullptr);  // no handler assigned: skipped
  EXPECT_EQ(silent.Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(1, 1)), 0);

  // No handler is assigned, so the 42 can only come from the override. Perform therefore has to
  // dispatch virtually and read Result after the method returns.
  ResultControl withResult(nullptr);
  EXPECT_EQ(withResult.Perform(vcl::WM_MOUSEMOVE, 0, 0), 42);
}

TEST(Perform, ColorChangedInvalidatesThroughTheHostOnlyWhenBound) {
  RecordingDriver driver;
  RecordingHost host(driver);
  TPaintBox box(nullptr);
  box.Perform(vcl::CM_COLORCHANGED, 0, 0);  // unbound: goes nowhere
  box.Bind(&host);
  box.Perform(vcl::CM_COLORCHANGED, 0, 0);
  // The count is exactly 1, so the message sent before Bind was not saved up for later, and
  // binding by itself asks for no repaint.
  EXPECT_EQ(host.Invalidations, 1);
  box.Invalidate();
  EXPECT_EQ(host.Invalidations, 2);
}

// The canvas handle follows the binding: null without a host, the host's screen device with one,
// and null again after unbinding.
TEST(Bind, GivesTheCanvasTheHostScreenAndRefusesASecondHost) {
  RecordingDriver driver;
  RecordingHost first(driver), second(driver);
  TPaintBox box(nullptr);
  EXPECT_EQ(box.Canvas().Handle(), nullptr);
  box.Bind(&first);
  EXPECT_EQ(box.Host(), &first);
  EXPECT_EQ(box.Canvas().Handle(), first.ScreenDevice());
  box.Bind(&first);  // the same host again is fine
  EXPECT_THROW(box.Bind(&second), vcl::Exception);
  // The refused Bind must leave the first binding in place rather than drop it halfway.
  EXPECT_EQ(box.Host(), &first);
  // Unbinding first is the way to move a control to another host; the Bind to second below then
  // succeeds where it threw before.
  box.Bind(nullptr);
  EXPECT_EQ(box.Host(), nullptr);
  EXPECT_EQ(box.Canvas().Handle(), nullptr);
  box.Bind(&second);
  EXPECT_EQ(box.Canvas().Handle(), second.ScreenDevice());
}

// A control with an off-screen bitmap of its own, as the calendar has.
class BufferedBox : public TPaintBox {
 public:
  explicit BufferedBox(std::shared_ptr<vcl::TGraphicsDriver> own)
      : TPaintBox(nullptr), Buffer(std::move(own)) {
    // Registered in the constructor body, when Buffer already exists. From then on Bind can move
    // the bitmap to the host's driver and back. On destruction the order reverses: Buffer goes
    // before the base class, so the base must not use it while unbinding.
    RegisterBitmap(Buffer);
  }
  vcl::TBitmap Buffer;
};

// Fails to make a surface, as a driver out of memory would.
class FailingDriver : public vcl::TGraphicsDriver {
 public:
  // Reports failure by throwing rather than by returning null, so the exception travels out
  // through whatever asked for the surface, here Bind.
  std::unique_ptr<vcl::TCanvasDevice> CreateBitmapDevice() override {
    throw vcl::Exception("no surface");
  }
};

// Returns 0 both for a bitmap without a device and for a device that is not a recording one, so
// callers treat 0 as "no recording surface".
int DeviceId(const vcl::TBitmap& bitmap) {
  const auto* device = dynamic_cast<const hebdora::testing::RecordingDevice*>(bitmap.Device());
  return device != nullptr ? device->Id() : 0;
}

TEST(Bind, RegisteredBitmapsDrawWithTheHostsDriverWhileBound) {
  auto own = std::make_shared<RecordingDriver>();
  auto hosts = std::make_shared<RecordingDriver>();
  // A driver separate from own and hosts, which keeps anything done for the screen out of the
  // hosts log that is counted below.
  RecordingDriver screens;
  RecordingHost host(screens), plain(screens);
  host.OfferedDriver = hosts;

  BufferedBox box(own);
  box.Buffer.SetWidth(30);
  box.Buffer.SetHeight(20);
  // Pen colour and pen position are set before binding so that the line drawn afterwards can show
  // whether they survived the change of surface.
  box.Buffer.Canvas().Pen().Color = vcl::clRed;
  box.Buffer.Canvas().MoveTo(4, 5);
  const int ownFirst = DeviceId(box.Buffer);
  // Guards the later comparison: if there were no first surface, "a different id" would prove
  // nothing.
  ASSERT_NE(ownFirst, 0);

  box.Bind(&host);
  EXPECT_EQ(box.Buffer.Driver(), hosts);
  ASSERT_NE(box.Buffer.Device(), nullptr);
  // The canvas must be pointed at the replacement device too; otherwise it would go on drawing to
  // the surface it had before.
  EXPECT_EQ(box.Buffer.Canvas().Handle(), box.Buffer.Device());
  // The new surface has the bitmap's size; the canvas keeps its state.
  ASSERT_EQ(hosts->Log().size(), 1u);
  EXPECT_EQ(hosts->Log()[0].op, hebdora::testing::Op::SetSize);
  EXPECT_EQ(hosts->Log()[0].rect, vcl::Rect(0, 0, 30, 20));
  // Only the end point is given. The start (4, 5) and the red pen come from the state set before
  // Bind, so the entry reads (4, 5, 9, 5) in red.
  box.Buffer.Canvas().LineTo(9, 5);
  ASSERT_EQ(hosts->Log().size(), 2u);
  EXPECT_EQ(hosts->Log()[1].pen.Color, vcl::clRed);
  EXPECT_EQ(hosts->Log()[1].rect, vcl::Rect(4, 5, 9, 5));

  // Unbound, the bitmap draws with its own driver again, on a new surface.
  box.Bind(nullptr);
  EXPECT_EQ(box.Buffer.Driver(), own);
  // Ids are compared instead of pointers because a new device may be allocated at the address of
  // one already freed.
  EXPECT_NE(DeviceId(box.Buffer), ownFirst);
  EXPECT_EQ(box.Buffer.Width(), 30);

  // A host that offers no driver leaves the surface as it is.
  const vcl::TCanvasDevice* before = box.Buffer.Device();
  box.Bind(&plain);
  // Comparing pointers is enough here, since the claim is that the very same device stays in use.
  // Neither binding to plain nor unbinding from it may replace the surface.
  EXPECT_EQ(box.Buffer.Device(), before);
  box.Bind(nullptr);
  EXPECT_EQ(box.Buffer.Device(), before);

  // Registered while bound: it follows at once.
  box.Bind(&host);
  BufferedBox late(own);
  // Two controls are now bound to one host, and both of their bitmaps use the driver it offers.
  late.Bind(&host);
  EXPECT_EQ(late.Buffer.Driver(), hosts);
  // Only late is still bound when the scope ends. The host was declared earlier, so it outlives
  // both controls and can still be reached from their destructors.
  box.Bind(nullptr);
  // Destroyed while bound (late goes first, its bitmap before its base).
}

// Bind is all or nothing: when a registered bitmap cannot get its new surface, the exception
// reaches the caller and the control, its canvas and the bitmap are as they were before the call.
TEST(Bind, ASurfaceTheHostsDriverCannotMakeLeavesTheControlUnbound) {
  auto own = std::make_shared<RecordingDriver>();
  RecordingDriver screens;
  RecordingHost host(screens);
  host.OfferedDriver = std::make_shared<FailingDriver>();
  BufferedBox box(own);
  const vcl::TCanvasDevice* before = box.Buffer.Device();
  EXPECT_THROW(box.Bind(&host), vcl::Exception);
  EXPECT_EQ(box.Host(), nullptr);
  EXPECT_EQ(box.Canvas().Handle(), nullptr);
  EXPECT_EQ(box.Buffer.Device(), before);
  EXPECT_EQ(box.Buffer.Driver(), own);
}

// Pins the values a control has straight after construction with no owner. Changing a default in
// the base class shows up here.
TEST(TControl, DefaultsOfTheBaseProperties) {
  TPaintBox box(nullptr);
  EXPECT_EQ(box.Width(), 105);
  EXPECT_EQ(box.Height(), 105);
  EXPECT_EQ(box.Left(), 0);
  EXPECT_EQ(box.Top(), 0);
  EXPECT_EQ(box.Align(), vcl::TAlign::alNone);
  EXPECT_EQ(box.Anchors(), vcl::akLeft | vcl::akTop);
  EXPECT_EQ(box.Color(), vcl::clWindow);
  // Value-initialised constraints have all four limits at 0, which means no limit.
  EXPECT_EQ(box.Constraints(), vcl::TSizeConstraints{});
  EXPECT_EQ(box.DragCursor(), vcl::crDrag);
  EXPECT_EQ(box.DragKind(), vcl::TDragKind::dkDrag);
  EXPECT_EQ(box.DragMode(), vcl::TDragMode::dmManual);
  EXPECT_TRUE(box.Enabled());
  EXPECT_TRUE(box.Visible());
  EXPECT_TRUE(box.ParentColor());
  EXPECT_TRUE(box.ParentFont());
  EXPECT_TRUE(box.ParentShowHint());
  EXPECT_FALSE(box.ShowHint());
  EXPECT_EQ(box.Hint(), "");
  EXPECT_EQ(box.PopupMenu(), nullptr);
  EXPECT_EQ(box.Font(), vcl::TFont{});
}

// A writer compares before it acts: a new value is stored and reported once, an equal one has no
// effect at all.
TEST(TControl, PropertyWritersTellTheHostOnlyAboutChanges) {
  RecordingDriver driver;
  RecordingHost host(driver);
  TPaintBox box(nullptr);
  box.Bind(&host);

  box.SetColor(vcl::clAqua);
  // Setting a colour explicitly ends the inheritance from the parent, so the flag is cleared as
  // part of SetColor.
  EXPECT_FALSE(box.ParentColor());
  EXPECT_EQ(host.Invalidations, 1);
  EXPECT_EQ(host.Changes, 1);
  // Switching the flag back on moves neither counter. It also sets up the next call, which must
  // return before it reaches the code that clears the flag.
  box.SetParentColor(true);
  box.SetColor(vcl::clAqua);  // same value: nothing, ParentColor stays
  EXPECT_TRUE(box.ParentColor());
  EXPECT_EQ(host.Invalidations, 1);
  EXPECT_EQ(host.Changes, 1);

  // The rows run in order on one box, so each expectation depends on the state left by the rows
  // above it. Moving or removing a row can change what the later ones should report.
  const struct {
    const char* what;
    std::function<void()> write;
    int changes;  // expected rise of host.Changes
  } writes[] = {
      {"enable same", [&] { box.SetEnabled(true); }, 0},
      {"disable", [&] { box.SetEnabled(false); }, 1},
      {"hide", [&] { box.SetVisible(false); }, 1},
      {"hide again", [&] { box.SetVisible(false); }, 0},
      {"hint", [&] { box.SetHint("Open All Day!"); }, 1},
      {"same hint", [&] { box.SetHint("Open All Day!"); }, 0},
      {"show hint", [&] { box.SetShowHint(true); }, 1},
      {"show hint again", [&] { box.SetShowHint(true); }, 0},
      {"bounds", [&] { box.SetBounds(1, 2, 700, 400); }, 1},
      {"same bounds", [&] { box.SetBounds(1, 2, 700, 400); }, 0},
      {"width", [&] { box.SetWidth(706); }, 1},
      {"font",
       [&] {
         vcl::TFont f;
         f.Size = 10;
         box.SetFont(f);
       },
       1},
      {"same font",
       [&] {
         // A separate font object with equal contents, so the writer has to compare fonts by value
         // to see that nothing changed.
         vcl::TFont f;
         f.Size = 10;
         box.SetFont(f);
       },
       0},
      // Limits the host shows: told of each change, once, even with the size untouched.
      {"constraints within the size",
       [&] {
         // The box is 706 by 400 by now, so minimums of 100 by 80 leave its size alone and the one
         // report is for the limits themselves.
         box.SetConstraints({100, 80, 0, 0});
       },
       1},
      {"same constraints",
       [&] {
         box.SetConstraints({100, 80, 0, 0});
       },
       0},
      {"constraints that shrink",
       [&] {
         // The maximum height of 300 cuts the height from 400 to 300. Limits and size both change,
         // yet the host is told once.
         box.SetConstraints({100, 80, 706, 300});
       },
       1},
      {"constraints lifted", [&] { box.SetConstraints({}); }, 1},
  };
  for (const auto& w : writes) {
    // Only the rise is compared, so changes counted for earlier rows do not matter.
    const int before = host.Changes;
    w.write();
    EXPECT_EQ(host.Changes - before, w.changes) << w.what;
  }
  EXPECT_FALSE(box.Enabled());
  EXPECT_FALSE(box.Visible());
  EXPECT_EQ(box.Hint(), "Open All Day!");
  EXPECT_TRUE(box.ShowHint());
  // SetShowHint and SetFont clear their parent flags in the same way as SetColor.
  EXPECT_FALSE(box.ParentShowHint());
  EXPECT_FALSE(box.ParentFont());
  EXPECT_EQ(box.Font().Size, 10);
  EXPECT_EQ(box.Left(), 1);
  EXPECT_EQ(box.Top(), 2);
  EXPECT_EQ(box.Width(), 706);
  // Still 300 although the constraints were lifted in the last row: removing a limit does not
  // restore the size it had cut.
  EXPECT_EQ(box.Height(), 300);
}

TEST(TControl, SizesStayWithinConstraintsAndNeverBelowZero) {
  TPaintBox box(nullptr);
  box.SetBounds(0, 0, -10, -1);
  EXPECT_EQ(box.Width(), 0);
  EXPECT_EQ(box.Height(), 0);
  // The four limits are minimum width, minimum height, maximum width and maximum height. The box
  // is 0 by 0 here, so it grows to 20 by 30.
  box.SetConstraints({20, 30, 100, 0});
  EXPECT_EQ(box.Width(), 20);  // the current size is brought within the new limits
  EXPECT_EQ(box.Height(), 30);
  box.SetBounds(0, 0, 500, 5000);
  EXPECT_EQ(box.Width(), 100);
  EXPECT_EQ(box.Height(), 5000);  // MaxHeight 0: no limit
  // A negative limit is stored as 0 instead of being kept or refused.
  box.SetConstraints({-5, 0, 0, 0});
  EXPECT_EQ(box.Constraints().MinWidth, 0);
  // Minimum 50 with maximum 40 becomes 40 and 40, which leaves 40 as the only possible width.
  box.SetConstraints({50, 0, 40, 0});  // a maximum below the minimum lowers the minimum
  EXPECT_EQ(box.Constraints().MinWidth, 40);
  EXPECT_EQ(box.Width(), 40);
}

TEST(TControl, InputEventsRaiseTheirHandlersAndUnassignedOnesAreSkipped) {
  TPaintBox box(nullptr);
  box.MouseDown(vcl::TMouseButton::mbLeft, 0, 1, 2);  // nothing assigned
  box.MouseUp(vcl::TMouseButton::mbLeft, 0, 1, 2);
  box.Click();
  box.DblClick();

  std::vector<std::string> log;
  box.OnMouseDown = [&](vcl::TObject* s, vcl::TMouseButton b, vcl::TShiftState sh, vcl::Integer x,
                        vcl::Integer y) {
    EXPECT_EQ(s, &box);
    // Button and shift state are logged as numbers, so "down 1 1 -3,4" reads as mbRight, ssShift,
    // then the position.
    log.push_back("down " + std::to_string(static_cast<int>(b)) + " " + std::to_string(sh) + " " +
                  std::to_string(x) + "," + std::to_string(y));
  };
  box.OnMouseUp = [&](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, vcl::Integer x,
                      vcl::Integer y) {
    log.push_back("up " + std::to_string(static_cast<int>(b)) + " " + std::to_string(x) + "," +
                  std::to_string(y));
  };
  box.OnClick = [&](vcl::TObject* s) { log.push_back(s == &box ? "click" : "?"); };
  box.OnDblClick = [&](vcl::TObject* s) { log.push_back(s == &box ? "dblclick" : "?"); };
  box.MouseDown(vcl::TMouseButton::mbRight, vcl::ssShift, -3, 4);
  box.MouseUp(vcl::TMouseButton::mbRight, 0, 5, 6);
  box.Click();
  box.DblClick();
  // Four calls give four entries: MouseDown and MouseUp do not raise OnClick on their own, the
  // caller has to call Click.
  EXPECT_EQ(log, (std::vector<std::string>{"down 1 1 -3,4", "up 1 5,6", "click", "dblclick"}));
}

TEST(TPaintBox, PaintRaisesItsOwnOnPaint) {
  TPaintBox box(nullptr);
  box.PaintControl();  // unassigned: nothing
  int paints = 0;
  box.SetOnPaint([&](vcl::TObject* s) {
    EXPECT_EQ(s, &box);
    ++paints;
  });
  // The box is not bound to a host, so painting has to reach the handler without one.
  box.PaintControl();
  EXPECT_EQ(paints, 1);
  EXPECT_TRUE(static_cast<bool>(box.OnPaint()));

  vcl::TGraphicControl plain(nullptr);  // the base paints nothing
  plain.PaintControl();
}

TEST(TPaintBox, IsOwnedLikeAnyComponentAndUnbindsWhenDestroyed) {
  RecordingDriver driver;
  RecordingHost host(driver);
  // Allocated with new because ownership goes through the component tree: deleting the owner frees
  // the box, and deleting the box here as well would free it twice.
  auto* owner = new vcl::TComponent(nullptr);
  auto* box = new TPaintBox(owner);
  box->Bind(&host);
  EXPECT_EQ(owner->ComponentCount(), 1);
  delete owner;  // deletes the box, which lets go of the host
  // Unbinding during destruction must not ask the host to repaint.
  EXPECT_EQ(host.Invalidations, 0);
}

}  // namespace
