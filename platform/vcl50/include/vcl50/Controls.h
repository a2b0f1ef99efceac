// SPDX-License-Identifier: MIT
// Messages, the control classes and the binding of a control to a host window.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "vcl50/Graphics.h"
#include "vcl50/Vcl50Export.h"

namespace vcl {

// ---- Messages -----------------------------------------------------------------
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr Cardinal WM_MOUSEMOVE = 0x0200;
constexpr Cardinal WM_LBUTTONDOWN = 0x0201;
constexpr Cardinal WM_LBUTTONUP = 0x0202;
constexpr Cardinal WM_LBUTTONDBLCLK = 0x0203;
constexpr Cardinal CM_BASE = 0xB000;
constexpr Cardinal CM_COLORCHANGED = 0xB00D;

// Key and button flags of the mouse messages' wParam.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

struct TMessage {
  Cardinal Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// A mouse message read from a TMessage: the position is the low (x) and high
// (y) 16-bit halves of lParam, each signed.
struct VCL50_EXPORT TWMMouse {
  Cardinal Msg = 0;
  WPARAM Keys = 0;
  std::int16_t XPos = 0;
  std::int16_t YPos = 0;
  LRESULT Result = 0;

  static TWMMouse From(const TMessage& m) noexcept;
};
// lParam with x in the low and y in the high 16 bits, as the windowing system packs them.
constexpr LPARAM MakeLParam(Integer x, Integer y) noexcept {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16 |
                             (static_cast<std::uint32_t>(x) & 0xFFFFu));
}

// ---- Base property types --------------------------------------------------------
enum class TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind : std::uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = std::uint8_t;
using TCursor = std::int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crDrag = -12;
enum class TDragKind : std::uint8_t { dkDrag, dkDock };
enum class TDragMode : std::uint8_t { dmManual, dmAutomatic };
enum class TDragState : std::uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
enum class TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag : std::uint8_t {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};
using TShiftState = std::uint8_t;

// The shift state of a mouse message's key flags (MK_* to ss*).
VCL50_EXPORT TShiftState KeysToShiftState(WPARAM keys) noexcept;

struct TSizeConstraints {
  Integer MinWidth = 0;
  Integer MinHeight = 0;
  Integer MaxWidth = 0;  // 0: no limit
  Integer MaxHeight = 0;
  friend bool operator==(const TSizeConstraints&, const TSizeConstraints&) = default;
};

class VCL50_EXPORT TPopupMenu : public TComponent {
 public:
  using TComponent::TComponent;
};
class VCL50_EXPORT TDragObject : public TObject {};
class VCL50_EXPORT TDragDockObject : public TDragObject {};

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                       Integer X, Integer Y)>;
using TMouseMoveEvent =
    std::function<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, Integer X, Integer Y)>;
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, Integer X, Integer Y,
                                          TDragState State, bool& Accept)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, Integer X, Integer Y)>;
using TStartDockEvent = std::function<void(TObject* Sender, TDragDockObject*& DragObject)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;

class TControl;

// The window a control is shown in. A control is bound to at most one host;
// unbound, invalidation and drawing to the control's canvas go nowhere.
class VCL50_EXPORT TControlHost {
 public:
  virtual ~TControlHost();
  // The surface the control's own canvas draws on (the screen).
  virtual TCanvasDevice* ScreenDevice() = 0;
  // Asks for a deferred repaint.
  virtual void Invalidate() = 0;
  // A base property that the host shows (size, constraints, visibility,
  // enabled, hint, colour, font) has changed.
  virtual void Changed(TControl& control) = 0;
  // The control has left this host: Bind(nullptr), or the control is being
  // destroyed (then only its address may be used). The host must forget it.
  virtual void Unbound(TControl& control) { static_cast<void>(control); }
  // The graphics driver whose surfaces the off-screen bitmaps of the bound
  // controls draw on (the host's own, carrying its palette and pixel ratio).
  // nullptr, the default: the bitmaps keep their own drivers. Asked once per
  // binding.
  virtual std::shared_ptr<TGraphicsDriver> BitmapDriver() { return nullptr; }
};

class VCL50_EXPORT TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // Delivers a message synchronously to the control's own handling.
  LRESULT Perform(Cardinal msg, WPARAM wParam, LPARAM lParam);

  // Binding to a host window; Bind(nullptr) unbinds. Binding a bound control
  // to another host raises Exception. The control's registered bitmaps take
  // their surfaces from the host's BitmapDriver() while bound, and from their
  // own drivers again once unbound.
  void Bind(TControlHost* host);
  TControlHost* Host() const noexcept { return FHost; }
  void Invalidate();

  TCanvas& Canvas() noexcept { return FCanvas; }

  // Base properties, with the platform's defaults.
  TAlign Align() const noexcept { return FAlign; }
  void SetAlign(TAlign v) { FAlign = v; }
  TAnchors Anchors() const noexcept { return FAnchors; }
  void SetAnchors(TAnchors v) { FAnchors = v; }
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor v);  // a different value sends CM_COLORCHANGED and clears ParentColor
  const TSizeConstraints& Constraints() const noexcept { return FConstraints; }
  // Negative limits read as 0 (no limit for a maximum); a maximum below the
  // minimum lowers the minimum. The current size is brought within the limits.
  // Different limits tell the host once, whether or not the size changes.
  void SetConstraints(const TSizeConstraints& v);
  TCursor DragCursor() const noexcept { return FDragCursor; }
  void SetDragCursor(TCursor v) { FDragCursor = v; }
  TDragKind DragKind() const noexcept { return FDragKind; }
  void SetDragKind(TDragKind v) { FDragKind = v; }
  TDragMode DragMode() const noexcept { return FDragMode; }
  void SetDragMode(TDragMode v) { FDragMode = v; }
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool v);
  TFont& Font() noexcept { return FFont; }
  const TFont& Font() const noexcept { return FFont; }
  void SetFont(const TFont& v);  // clears ParentFont
  bool ParentColor() const noexcept { return FParentColor; }
  void SetParentColor(bool v) { FParentColor = v; }
  bool ParentFont() const noexcept { return FParentFont; }
  void SetParentFont(bool v) { FParentFont = v; }
  bool ParentShowHint() const noexcept { return FParentShowHint; }
  void SetParentShowHint(bool v);
  TPopupMenu* PopupMenu() const noexcept { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* v) { FPopupMenu = v; }
  bool ShowHint() const noexcept { return FShowHint; }
  void SetShowHint(bool v);  // clears ParentShowHint
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool v);
  const String& Hint() const noexcept { return FHint; }
  void SetHint(const String& v);

  Integer Left() const noexcept { return FLeft; }
  Integer Top() const noexcept { return FTop; }
  Integer Width() const noexcept { return FWidth; }
  Integer Height() const noexcept { return FHeight; }
  // Sizes are kept within Constraints and never below 0.
  void SetBounds(Integer left, Integer top, Integer width, Integer height);
  void SetWidth(Integer v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(Integer v) { SetBounds(FLeft, FTop, FWidth, v); }

  // Events; unassigned ones are skipped.
  TNotifyEvent OnClick, OnDblClick;
  TContextPopupEvent OnContextPopup;
  TDragDropEvent OnDragDrop;
  TDragOverEvent OnDragOver;
  TEndDragEvent OnEndDock, OnEndDrag;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TStartDockEvent OnStartDock;
  TStartDragEvent OnStartDrag;

  // What the host calls for input that reaches the control.
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y);
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y);
  void Click();
  void DblClick();

 protected:
  // Registers an off-screen bitmap of the control (a member of it, so it
  // lives as long as the control) to follow the host's graphics driver.
  void RegisterBitmap(TBitmap& bitmap);

  virtual void WndProc(TMessage& message);
  virtual void WMMouseMove(TWMMouse& message);     // raises OnMouseMove
  virtual void CMColorChanged(TMessage& message);  // invalidates
  virtual void MouseMove(TShiftState shift, Integer x, Integer y);

 private:
  void NotifyHost();
  // Returns the registered bitmaps to their own drivers; never fails.
  void ReleaseHostDrivers() noexcept;

  TControlHost* FHost = nullptr;
  std::vector<TBitmap*> FBitmaps;  // registered bitmaps, members of the derived control
  TCanvas FCanvas;
  TAlign FAlign = TAlign::alNone;
  TAnchors FAnchors = akLeft | akTop;
  TColor FColor = clWindow;
  TSizeConstraints FConstraints;
  TCursor FDragCursor = crDrag;
  TDragKind FDragKind = TDragKind::dkDrag;
  TDragMode FDragMode = TDragMode::dmManual;
  bool FEnabled = true;
  TFont FFont;
  bool FParentColor = true;
  bool FParentFont = true;
  bool FParentShowHint = true;
  TPopupMenu* FPopupMenu = nullptr;
  bool FShowHint = false;
  bool FVisible = true;
  String FHint;
  Integer FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
};

class VCL50_EXPORT TGraphicControl : public TControl {
 public:
  using TControl::TControl;

 protected:
  // Draws the control on its canvas; the host calls it through PaintControl.
  virtual void Paint();

 public:
  // The host's entry to painting (the platform's paint dispatch).
  void PaintControl() { Paint(); }
};

class VCL50_EXPORT TPaintBox : public TGraphicControl {
 public:
  explicit TPaintBox(TComponent* AOwner);

  const TNotifyEvent& OnPaint() const noexcept { return FOnPaint; }
  void SetOnPaint(TNotifyEvent v) { FOnPaint = std::move(v); }

 protected:
  // Raises OnPaint (the base's own paint event).
  void Paint() override;

 private:
  TNotifyEvent FOnPaint;
};

}  // namespace vcl
