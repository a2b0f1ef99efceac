// SPDX-License-Identifier: MIT
#include "vcl50/Controls.h"

#include <algorithm>
#include <utility>

#include "vcl50/SysUtils.h"

namespace vcl {

// Splits LParam into two signed 16-bit halves, x low and y high. With 0xFFF6000A, x is 0x000A = 10
// and y is 0xFFF6 = -10; without the signed step y would read 65526.
TWMMouse TWMMouse::From(const TMessage& m) noexcept {
  const auto bits = static_cast<std::uintptr_t>(m.LParam);
  TWMMouse mouse;
  mouse.Msg = m.Msg;
  mouse.Keys = m.WParam;
  // Unsigned to signed 16-bit conversion is modular in C++20.
  mouse.XPos = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFFu));
  mouse.YPos = static_cast<std::int16_t>(static_cast<std::uint16_t>((bits >> 16) & 0xFFFFu));
  mouse.Result = m.Result;
  return mouse;
}

TControlHost::~TControlHost() = default;

// Translates each known key or button bit on its own, so combinations add up; other bits in keys
// are dropped.
TShiftState KeysToShiftState(WPARAM keys) noexcept {
  TShiftState shift = 0;
  if ((keys & MK_SHIFT) != 0) shift |= ssShift;
  if ((keys & MK_CONTROL) != 0) shift |= ssCtrl;
  if ((keys & MK_LBUTTON) != 0) shift |= ssLeft;
  if ((keys & MK_RBUTTON) != 0) shift |= ssRight;
  if ((keys & MK_MBUTTON) != 0) shift |= ssMiddle;
  return shift;
}

namespace {

// A limit of 0 means no limit, and a negative size counts as 0. With limits 50 and 100, 20 gives
// 50 and 150 gives 100. The minimum is tested first and would win over a smaller maximum, a pair
// that SetConstraints never stores.
Integer Constrain(Integer size, Integer minSize, Integer maxSize) noexcept {
  size = std::max<Integer>(size, 0);
  if (minSize > 0 && size < minSize) return minSize;
  if (maxSize > 0 && size > maxSize) return maxSize;
  return size;
}

}  // namespace

// ---- TControl ---------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
  // The registered bitmaps, members of the derived control, are gone already.
  FBitmaps.clear();
  // With the list emptied, this only clears the canvas handle and tells the host. The host's
  // Unbound receives a control whose derived parts are already destroyed, so it can rely on the
  // TControl part alone.
  Bind(nullptr);
}

// Only the address is kept, so the bitmap must stay where it is while registered. One registered
// before binding gets its driver from Bind, one registered afterwards gets it here at once; a
// repeated registration does nothing.
void TControl::RegisterBitmap(TBitmap& bitmap) {
  if (std::find(FBitmaps.begin(), FBitmaps.end(), &bitmap) != FBitmaps.end()) return;
  FBitmaps.push_back(&bitmap);
  if (FHost != nullptr) bitmap.SetHostDriver(FHost->BitmapDriver());
}

// Calls WndProc directly and returns what the handler left in Result, which starts at 0 and stays
// so for unhandled messages.
LRESULT TControl::Perform(Cardinal msg, WPARAM wParam, LPARAM lParam) {
  TMessage message{msg, wParam, lParam, 0};
  WndProc(message);
  return message.Result;
}

void TControl::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_MOUSEMOVE: {
      TWMMouse mouse = TWMMouse::From(message);
      WMMouseMove(mouse);
      // The handler worked on an unpacked copy, so its result must be carried back; changes it
      // makes to the other fields are lost.
      message.Result = mouse.Result;
      break;
    }
    case CM_COLORCHANGED:
      CMColorChanged(message);
      break;
    default:
      break;
  }
}

void TControl::WMMouseMove(TWMMouse& message) {
  MouseMove(KeysToShiftState(message.Keys), message.XPos, message.YPos);
}

void TControl::CMColorChanged(TMessage&) { Invalidate(); }

void TControl::MouseMove(TShiftState shift, Integer x, Integer y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// Binding the current host again does nothing, and moving to another host takes a Bind(nullptr) in
// between. The bitmaps come first because they can fail: FHost and the canvas are still untouched
// when the exception passes on.
void TControl::Bind(TControlHost* host) {
  if (host == FHost) return;
  if (host != nullptr && FHost != nullptr) {
    throw Exception("Control is already bound to a host window");
  }
  if (host != nullptr) {
    const std::shared_ptr<TGraphicsDriver> driver = host->BitmapDriver();
    try {
      for (TBitmap* bitmap : FBitmaps) bitmap->SetHostDriver(driver);
    } catch (...) {
      // A surface that cannot be made leaves the control unbound, as before.
      ReleaseHostDrivers();
      throw;
    }
  } else {
    ReleaseHostDrivers();
  }
  FCanvas.SetHandle(host != nullptr ? host->ScreenDevice() : nullptr);
  // FHost changes before the old host is told, so a Bind(nullptr) made from within Unbound finds
  // nothing left to do and returns.
  TControlHost* previous = std::exchange(FHost, host);
  if (previous != nullptr) previous->Unbound(*this);
}

// Each bitmap has its own try block, so one failure does not stop the rest from being released.
// Nothing escapes, which Bind needs both in its catch block and when the destructor calls it.
void TControl::ReleaseHostDrivers() noexcept {
  for (TBitmap* bitmap : FBitmaps) {
    try {
      bitmap->SetHostDriver(nullptr);
    } catch (...) {
      // The bitmap keeps the surface it has (and that surface's driver alive).
    }
  }
}

void TControl::Invalidate() {
  if (FHost != nullptr) FHost->Invalidate();
}

void TControl::NotifyHost() {
  if (FHost != nullptr) FHost->Changed(*this);
}

// A new colour ends following the parent's colour. The message runs through WndProc to
// CMColorChanged, which invalidates the host, and only then does the host hear of the change.
void TControl::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  FParentColor = false;
  Perform(CM_COLORCHANGED, 0, 0);
  NotifyHost();
}

// Negative limits become 0, meaning none. With a minimum width of 200 and a maximum of 100, the
// minimum drops to 100, and a current width of 150 then shrinks to 100.
void TControl::SetConstraints(const TSizeConstraints& v) {
  TSizeConstraints c{std::max<Integer>(v.MinWidth, 0), std::max<Integer>(v.MinHeight, 0),
                     std::max<Integer>(v.MaxWidth, 0), std::max<Integer>(v.MaxHeight, 0)};
  // A maximum below the minimum lowers the minimum, as the platform's constraints do.
  if (c.MaxWidth > 0 && c.MinWidth > c.MaxWidth) c.MinWidth = c.MaxWidth;
  if (c.MaxHeight > 0 && c.MinHeight > c.MaxHeight) c.MinHeight = c.MaxHeight;
  if (c == FConstraints) return;
  FConstraints = c;
  // The host shows the limits as well as the size, so it hears of every
  // change of them, once, also when the size already lies within.
  FWidth = Constrain(FWidth, c.MinWidth, c.MaxWidth);
  FHeight = Constrain(FHeight, c.MinHeight, c.MaxHeight);
  NotifyHost();
}

void TControl::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  NotifyHost();
}

void TControl::SetFont(const TFont& v) {
  // Cleared before the comparison, so setting an equal font still detaches the control from its
  // parent's font, without a notice to the host.
  FParentFont = false;
  if (v == FFont) return;
  FFont.Assign(v);
  NotifyHost();
}

void TControl::SetParentShowHint(bool v) { FParentShowHint = v; }

void TControl::SetShowHint(bool v) {
  FParentShowHint = false;
  if (v == FShowHint) return;
  FShowHint = v;
  NotifyHost();
}

void TControl::SetVisible(bool v) {
  if (v == FVisible) return;
  FVisible = v;
  NotifyHost();
}

void TControl::SetHint(const String& v) {
  if (v == FHint) return;
  FHint = v;
  NotifyHost();
}

void TControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  width = Constrain(width, FConstraints.MinWidth, FConstraints.MaxWidth);
  height = Constrain(height, FConstraints.MinHeight, FConstraints.MaxHeight);
  // The comparison uses the constrained size: at width 100 with a maximum of 100, asking for 150
  // changes nothing and the host is not notified. Otherwise all four values are stored before the
  // single notice.
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  NotifyHost();
}

// ---- TGraphicControl, TPaintBox ---------------------------------------------------

void TGraphicControl::Paint() {}

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetWidth(105);
  SetHeight(105);
}

void TPaintBox::Paint() {
  if (FOnPaint) FOnPaint(this);
}

}  // namespace vcl
