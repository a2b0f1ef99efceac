// SPDX-License-Identifier: MIT
// Colours, font, brush and pen, the canvas contract, bitmaps and the graphics
// drivers that make their surfaces.
#pragma once

#include <cstdint>
#include <memory>

#include "vcl50/Classes.h"
#include "vcl50/Vcl50Export.h"

namespace vcl {

// 0x00BBGGRR for plain colours; values with the top bit set are system
// colours that the graphics driver resolves.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor clSystemColor = 0x80000000u;
constexpr TColor clScrollBar = 0x80000000u;
constexpr TColor clBackground = 0x80000001u;
constexpr TColor clMenu = 0x80000004u;
constexpr TColor clWindow = 0x80000005u;
constexpr TColor clWindowFrame = 0x80000006u;
constexpr TColor clMenuText = 0x80000007u;
constexpr TColor clWindowText = 0x80000008u;
constexpr TColor clHighlight = 0x8000000Du;
constexpr TColor clHighlightText = 0x8000000Eu;
constexpr TColor clBtnFace = 0x8000000Fu;
constexpr TColor clBtnShadow = 0x80000010u;
constexpr TColor clGrayText = 0x80000011u;
constexpr TColor clBtnText = 0x80000012u;
constexpr TColor clInfoText = 0x80000017u;
constexpr TColor clInfoBk = 0x80000018u;

constexpr bool IsSystemColor(TColor c) noexcept { return (c & clSystemColor) != 0; }

struct TPoint {
  Integer X = 0;
  Integer Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Covers Left..Right-1 and Top..Bottom-1.
struct TRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};
constexpr TRect Rect(Integer left, Integer top, Integer right, Integer bottom) noexcept {
  return TRect{left, top, right, bottom};
}

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;

class VCL50_EXPORT TFont : public TObject {
 public:
  String Name = "DejaVu Sans";
  Integer Size = 8;  // points
  TColor Color = clWindowText;
  TFontStyles Style = 0;

  void Assign(const TFont& source) { *this = source; }
  friend bool operator==(const TFont& a, const TFont& b) noexcept {
    return a.Name == b.Name && a.Size == b.Size && a.Color == b.Color && a.Style == b.Style;
  }
};

enum class TBrushStyle : std::uint8_t { bsSolid, bsClear };
class VCL50_EXPORT TBrush : public TObject {
 public:
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;

  void Assign(const TBrush& source) { *this = source; }
  friend bool operator==(const TBrush& a, const TBrush& b) noexcept {
    return a.Color == b.Color && a.Style == b.Style;
  }
};

enum class TPenStyle : std::uint8_t { psSolid, psDash, psDot, psClear };
enum class TPenMode : std::uint8_t { pmCopy, pmNot, pmXor };
class VCL50_EXPORT TPen : public TObject {
 public:
  TColor Color = clBlack;
  TPenStyle Style = TPenStyle::psSolid;
  Integer Width = 1;
  TPenMode Mode = TPenMode::pmCopy;

  void Assign(const TPen& source) { *this = source; }
  friend bool operator==(const TPen& a, const TPen& b) noexcept {
    return a.Color == b.Color && a.Style == b.Style && a.Width == b.Width && a.Mode == b.Mode;
  }
};

class TCanvas;

// What a drawing surface does. A canvas forwards each primitive, with itself
// for its current font, brush and pen, to its device. Drivers implement it:
// the Qt driver on a QImage, the recording device of the tests.
class VCL50_EXPORT TCanvasDevice {
 public:
  virtual ~TCanvasDevice();
  // Outline with the pen, fill with the brush; covers x1..x2-1, y1..y2-1.
  virtual void Rectangle(const TCanvas& canvas, Integer x1, Integer y1, Integer x2, Integer y2) = 0;
  // Text in the canvas font, top-left of its cell at (x, y), on a background of
  // the brush colour when the brush is solid.
  virtual void TextOut(const TCanvas& canvas, Integer x, Integer y, const String& text) = 0;
  // Fills rect with the brush (unless clear) and draws text at (x, y) clipped to rect.
  virtual void TextRect(const TCanvas& canvas, const TRect& rect, Integer x, Integer y,
                        const String& text) = 0;
  // A line in the pen from `from` to `to`, the end point itself not drawn.
  virtual void Line(const TCanvas& canvas, TPoint from, TPoint to) = 0;
  // Copies w x h pixels from (sx, sy) of source to (x, y) of this device unchanged.
  virtual void CopyRect(Integer x, Integer y, Integer w, Integer h, TCanvasDevice& source,
                        Integer sx, Integer sy) = 0;
  // Resizes an off-screen surface; the contents need not survive. Screens ignore it.
  virtual void SetSize(Integer width, Integer height);
  // What lies behind a surface, for the devices of its own kind: a CopyRect
  // between two of them needs the source's pixels or recording, which the
  // primitives do not reach. Asked with the key of its own kind (the address
  // of an object only that kind knows), a device answers with that state;
  // any other key gets nullptr (the default), so a source of another kind
  // copies nothing and no device is cast to a type it might not have.
  virtual void* KindState(const void* kind) noexcept;
};

class VCL50_EXPORT TCanvas : public TObject {
 public:
  TCanvas() = default;
  explicit TCanvas(TCanvasDevice* device) : FDevice(device) {}

  TFont& Font() noexcept { return FFont; }
  const TFont& Font() const noexcept { return FFont; }
  TBrush& Brush() noexcept { return FBrush; }
  const TBrush& Brush() const noexcept { return FBrush; }
  TPen& Pen() noexcept { return FPen; }
  const TPen& Pen() const noexcept { return FPen; }
  TPoint PenPos() const noexcept { return FPenPos; }

  void SetFont(const TFont& font) { FFont.Assign(font); }
  void SetBrush(const TBrush& brush) { FBrush.Assign(brush); }
  void SetPen(const TPen& pen) { FPen.Assign(pen); }

  void Rectangle(Integer x1, Integer y1, Integer x2, Integer y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void TextOut(Integer x, Integer y, const String& text);
  void TextRect(const TRect& rect, Integer x, Integer y, const String& text);
  void MoveTo(Integer x, Integer y) noexcept { FPenPos = {x, y}; }
  void LineTo(Integer x, Integer y);

  // The surface behind the canvas (the platform's device context); may be null,
  // in which case drawing goes nowhere.
  TCanvasDevice* Handle() const noexcept { return FDevice; }
  void SetHandle(TCanvasDevice* device) noexcept { FDevice = device; }

 private:
  TFont FFont;
  TBrush FBrush;
  TPen FPen;
  TPoint FPenPos;
  TCanvasDevice* FDevice = nullptr;
};

constexpr Cardinal SRCCOPY = 0x00CC0020;
// Copies a block of pixels between the surfaces of two canvases. Only SRCCOPY
// is supported; with a missing surface on either side it does nothing.
VCL50_EXPORT void BitBlt(TCanvas& dest, Integer x, Integer y, Integer width, Integer height,
                         TCanvas& source, Integer xSrc, Integer ySrc, Cardinal rop);

// A graphics driver makes the surfaces of bitmaps. Each driver is an object of
// its own and may carry settings of its own (a palette, a pixel ratio) that the
// surfaces it makes follow; a host window offers the driver for the bitmaps of
// the controls bound to it (TControlHost::BitmapDriver).
class VCL50_EXPORT TGraphicsDriver {
 public:
  virtual ~TGraphicsDriver();
  virtual std::unique_ptr<TCanvasDevice> CreateBitmapDevice() = 0;
};

// The process default: the driver of bitmaps that are given none and whose
// control is bound to no host offering one (the Qt driver in applications, the
// recording driver in tests). Installs driver for bitmaps created from now on
// and returns the one before. With no driver (the default) such bitmaps have
// no surface.
VCL50_EXPORT std::shared_ptr<TGraphicsDriver> SetGraphicsDriver(
    std::shared_ptr<TGraphicsDriver> driver);
VCL50_EXPORT std::shared_ptr<TGraphicsDriver> GraphicsDriver();

// An off-screen bitmap. Its surface comes from its own driver (the one passed
// in, or else the process default at creation), or, while its control is
// bound to a host that offers a driver, from that host's driver. Width and
// height are never negative.
class VCL50_EXPORT TBitmap : public TObject {
 public:
  // Own driver: the process default installed now.
  TBitmap();
  // Own driver: driver; nullptr gives a bitmap without a surface.
  explicit TBitmap(std::shared_ptr<TGraphicsDriver> driver);
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  Integer Width() const noexcept { return FWidth; }
  Integer Height() const noexcept { return FHeight; }
  void SetWidth(Integer value);
  void SetHeight(Integer value);
  TCanvas& Canvas() noexcept { return FCanvas; }
  TCanvasDevice* Device() const noexcept { return FDevice.get(); }
  // The driver that made the current surface.
  const std::shared_ptr<TGraphicsDriver>& Driver() const noexcept { return FDriver; }

  // The driver of the host the bitmap's control is bound to, used in place of
  // the bitmap's own; nullptr returns to the own driver. When the driver in
  // use changes, the bitmap gets a new surface of its current size (the old
  // contents are not kept: every paint redraws all of it) and its canvas
  // draws there, keeping font, brush, pen and pen position. If the new surface
  // cannot be made, the error passes to the caller and nothing changes.
  void SetHostDriver(std::shared_ptr<TGraphicsDriver> driver);

 private:
  void UseDriver(std::shared_ptr<TGraphicsDriver> driver);

  std::shared_ptr<TGraphicsDriver> FOwnDriver;
  // The driver of FDevice, kept alive as long as its surface; declared before
  // it, so the surface goes first.
  std::shared_ptr<TGraphicsDriver> FDriver;
  std::unique_ptr<TCanvasDevice> FDevice;
  TCanvas FCanvas;
  Integer FWidth = 0;
  Integer FHeight = 0;
};

}  // namespace vcl
