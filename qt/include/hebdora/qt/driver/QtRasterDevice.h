// SPDX-License-Identifier: MIT
// The Qt 6 raster driver: canvas surfaces on QImage, drawn without
// antialiasing.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

#include "hebdora/qt/Vcl50QtExport.h"
#include "hebdora/qt/host/Convert.h"  // ResolveColor, which surfaces draw with
#include "vcl50/Graphics.h"

namespace vclqt {

// Pixel size of a font of `points` at 96 dpi: round(points * 96 / 72).
VCL50QT_EXPORT int PixelSizeForPoints(vcl::Integer points);

// A QFont for a class-library font (family, size at 96 dpi, styles). The colour
// is not part of a QFont; resolve it with ResolveColor.
VCL50QT_EXPORT QFont ToQFont(const vcl::TFont& font);

struct QtDriverSettings;  // what a driver shares with its surfaces

// A canvas surface on an owned QImage (Format_RGB32, 96 dpi at ratio 1).
//
// Plain fills are written into the image's rows; text, dashed outlines and
// the inverting pen modes go through a QPainter kept open on the image between
// primitives, ended whenever the image is read (Image()), resized, or used as
// the source of a copy, so callers always see finished pixels.
//
// Pixel rules, in the control's logical pixels (no antialiasing for shapes;
// glyphs are rasterised by Qt):
//  - Rectangle(x1, y1, x2, y2) covers x1..x2-1 x y1..y2-1: interior filled with
//    the brush (unless bsClear), an outline in the pen (unless psClear) on the
//    outermost pixels, Pen.Width pixels thick (at least 1) inside the area.
//    right <= left or bottom <= top draws nothing. A dashed or dotted outline
//    (psDash, psDot) is Width rings, each one pixel inside the last, each
//    walked as four lines in the pen's pattern as Line draws them: from
//    (l, t) to (r-1, t), on to (r-1, b-1), to (l, b-1) and back to (l, t),
//    where l, t, r, b are the ring's edges wherever they lie (the pattern of
//    a rectangle reaching far outside the image is counted from its own
//    corner); each line counts its pattern from its start and leaves out its
//    end point, so each pixel of a ring is lit once. A ring one pixel wide or
//    high is filled.
//  - Line(from, to) in the pen colour, one pixel per step of the longer axis
//    from `from` on, the end point not drawn; a wider pen paints a Width x
//    Width square down and to the right of each pixel. psDash and psDot give
//    18-on/6-off and 3-on/3-off patterns.
//  - Pen.Mode pmNot inverts and pmXor xors the pixels of rectangles and lines.
//  - TextOut(x, y): the text cell (QFontMetrics height x horizontalAdvance) has
//    its top-left at (x, y) and the baseline at y + ascent; the cell is filled
//    with the brush colour when the brush is solid; the text is in the font
//    colour. Text is UTF-8.
//  - TextRect(rect, x, y): fills rect with the brush (unless clear) and draws
//    the text at (x, y) clipped to rect; a degenerate rect draws nothing.
//  - A text whose cell lies wholly beyond the image (for TextRect: beyond its
//    rect on the image) is not drawn; otherwise glyphs that overhang their
//    cell are drawn as far as the image (the rect) reaches.
//  - CopyRect: pixels copied unchanged from a QtRasterDevice (this one
//    included, overlapping blocks too), clipped to both images; any other
//    kind of source copies nothing.
//  - Font sizes are points at 96 dpi (PixelSizeForPoints), limited to 1000 px.
//  - Coordinates anywhere in the 32-bit range are safe; what lies outside the
//    image is not drawn.
//
// At a device pixel ratio r other than 1 the image has round(r x size)
// device pixels. A logical edge e lies at device pixel round(r x e), so fills
// meet without gaps or overlaps, and a line or solid outline Width pixels
// thick is max(1, round(r x Width)) device pixels thick everywhere: at 2 and 3
// the picture is the 1x one scaled exactly, at 1.5 every 1-pixel rule is 2
// pixels. A dashed or dotted outline is drawn at 1x and each of its pixels
// takes the device pixels it covers.
// Text is laid out in logical pixels and rasterised at device resolution, its
// cell's top-left on the device pixel of its logical position. Copies between
// surfaces of one ratio are exact; between ratios the block is scaled.
//
// Text needs a QGuiApplication; without one, TextOut and TextRect raise
// vcl::Exception. The device remembers the fonts it has drawn in (four, at
// their ratio), the texts of each with their layout, so repaints do not lay
// out the same text again (up to 4096 texts a font of at most 1 KiB each,
// about 8 MiB for all; a full font makes room once a picture, for texts not
// drawn in that picture or the one before, and otherwise draws new texts
// without keeping them), and, within 8 MiB at ratio 1 (times the ratio
// squared at higher ratios, at most 32 MiB), the ready pixels of opaque texts
// (a TextOut with a solid brush, a TextRect's text over its fill), which a
// repaint copies in. A picture ends when the image is read (Image(), or a
// copy from this device).
//
// A TextRect's text over its fill that has no ready pixels is drawn only
// when its pixels are needed (they are read, or blended with), and not at all
// when later drawing has covered it; the pixels are the same either way.
class VCL50QT_EXPORT QtRasterDevice : public vcl::TCanvasDevice {
 public:
  // Called with the area that changed after each drawing operation.
  using ChangedCallback = std::function<void(const QRect&)>;

  QtRasterDevice();
  QtRasterDevice(int width, int height);
  ~QtRasterDevice() override;
  QtRasterDevice(const QtRasterDevice&) = delete;
  QtRasterDevice& operator=(const QtRasterDevice&) = delete;

  void Rectangle(const vcl::TCanvas& canvas, vcl::Integer x1, vcl::Integer y1, vcl::Integer x2,
                 vcl::Integer y2) override;
  void TextOut(const vcl::TCanvas& canvas, vcl::Integer x, vcl::Integer y,
               const vcl::String& text) override;
  void TextRect(const vcl::TCanvas& canvas, const vcl::TRect& rect, vcl::Integer x, vcl::Integer y,
                const vcl::String& text) override;
  void Line(const vcl::TCanvas& canvas, vcl::TPoint from, vcl::TPoint to) override;
  void CopyRect(vcl::Integer x, vcl::Integer y, vcl::Integer w, vcl::Integer h,
                vcl::TCanvasDevice& source, vcl::Integer sx, vcl::Integer sy) override;
  // A new image of the given size (negative values count as 0; 0 x 0 is
  // allowed); the old contents are not kept. The new image is filled white.
  void SetSize(vcl::Integer width, vcl::Integer height) override;

  // The image with all drawing finished: Width() x Height() logical pixels
  // times the device pixel ratio (rounded), with that ratio set on it
  // (QImage::devicePixelRatio) and its resolution 96 dpi times the ratio.
  const QImage& Image();
  // The logical size, as set by SetSize; 0 x 0 while the image has no pixels
  // (a side of 0, or below a ratio of 1 one that rounds to no device pixel).
  int Width() const noexcept;
  int Height() const noexcept;

  // Device pixels per logical pixel (default 1; a surface of a driver starts
  // at the driver's and takes each new one the driver is given). A new ratio
  // gives a new white image of the same logical size, the old contents are
  // not kept. Raises vcl::Exception for a ratio outside kMinRatio to
  // kMaxRatio.
  static constexpr qreal kMinRatio = 0.25;
  static constexpr qreal kMaxRatio = 8;
  qreal DevicePixelRatio() const noexcept;
  void SetDevicePixelRatio(qreal ratio);

  // Fills the whole image with one colour.
  void Fill(const QColor& color);

  // Tells the owner (e.g. a window that shows this surface) what was drawn on.
  void SetChangedCallback(ChangedCallback callback);

  // The palette system colours are resolved against, before the driver's;
  // default: the driver's palette, else the application palette at the time
  // of drawing.
  void SetPalette(const QPalette& palette);
  void ClearPalette();

  // Ends the open painter, if any. Drawing after it opens a new one.
  void Flush();

 private:
  friend class QtGraphicsDriver;
  friend class QtPainterDevice;  // copies from raster surfaces
  // A surface that follows the settings of the driver that made it.
  explicit QtRasterDevice(std::shared_ptr<const QtDriverSettings> settings);
  void* KindState(const void* kind) noexcept override;

  class Private;
  std::unique_ptr<Private> d;
};

// Makes QtRasterDevices. An instance carries the settings its surfaces
// follow: each ControlWidget has one of its own, with the widget's palette, for
// its screen and the bitmaps of its control. As the process default
// (vcl::SetGraphicsDriver(std::make_shared<vclqt::QtGraphicsDriver>())) it
// serves the bitmaps of controls bound to no such host.
class VCL50QT_EXPORT QtGraphicsDriver : public vcl::TGraphicsDriver {
 public:
  QtGraphicsDriver();
  ~QtGraphicsDriver() override;
  QtGraphicsDriver(const QtGraphicsDriver&) = delete;
  QtGraphicsDriver& operator=(const QtGraphicsDriver&) = delete;

  std::unique_ptr<vcl::TCanvasDevice> CreateBitmapDevice() override;
  // A surface of this driver, for a host's screen.
  std::unique_ptr<QtRasterDevice> createDevice();

  // The palette the surfaces of this driver resolve system colours against;
  // none (the default) gives the application palette at the time of drawing.
  void setPalette(const QPalette& palette);
  void clearPalette();
  std::optional<QPalette> palette() const;

  // The device pixel ratio of its surfaces, those made before included
  // (default 1): a host sets its screen's. Raises vcl::Exception outside
  // QtRasterDevice::kMinRatio to kMaxRatio.
  void setDevicePixelRatio(qreal ratio);
  qreal devicePixelRatio() const noexcept;

 private:
  std::shared_ptr<QtDriverSettings> const d;  // shared with its surfaces
};

}  // namespace vclqt
