// SPDX-License-Identifier: MIT
// The Qt painter driver: canvas surfaces on any Qt paint device (a PDF or SVG
// file, a printer, an image), drawn as vectors through a QPainter.
#pragma once

#include <memory>

#include "hebdora/qt/Vcl50QtExport.h"
#include "vcl50/Graphics.h"

class QPainter;
class QPalette;

namespace vclqt {

// A canvas surface that draws through a QPainter that the caller owns and
// keeps active while the device draws. The surface covers the area (0, 0) to
// (width, height) of the painter's current coordinate system, one unit for
// each pixel of the control, so a scale set on the painter beforehand fits the
// picture to a page.
//
// The drawing rules are those of QtRasterDevice, kept on devices without
// pixels: a fill or an outline is the rectangle of exactly the pixels it would
// cover, a line the runs of pixels the raster device lights, text is placed by
// the top-left of its cell (the cell measured as QtRasterDevice measures it)
// and stays text. Everything is cut at the area's edges and, for TextRect, at
// the rectangle; the cutting is done here rather than left to the paint engine,
// since some (QSvgGenerator) ignore clipping. A text that is only partly
// visible is drawn clipped by the engine where it can, and as the outline of
// its visible part on an SVG generator. Pen modes pmNot and pmXor combine
// with what is below only on devices that have raster operations (images);
// elsewhere they draw as pmCopy.
//
// On a QImage painter without a transform, and through a QtPictureDevice
// copied onto one, the device draws exactly the pixels a QtRasterDevice of
// ratio 1 draws for the same calls (a test compares the two on random
// sequences of every primitive, pen, brush and font). They differ only
// where this device has no pixels of its own to match: under a painter's
// scale or other transform the engine rasterises text and scales copied
// raster images itself (shapes stay exact at whole scales), an SVG
// generator gets texts as described above, and devices without raster
// operations draw pmNot and pmXor as pmCopy.
//
// CopyRect copies from a QtPictureDevice (the off-screen bitmaps of the
// QtPainterDriver), replaying what it recorded, and from a QtRasterDevice, as
// an image; any other kind of source copies nothing.
//
// Text needs a QGuiApplication; without one, TextOut and TextRect raise
// vcl::Exception. System colours are resolved against the palette given, else
// the application palette.
class VCL50QT_EXPORT QtPainterDevice : public vcl::TCanvasDevice {
 public:
  QtPainterDevice(QPainter& painter, int width, int height);
  ~QtPainterDevice() override;
  QtPainterDevice(const QtPainterDevice&) = delete;
  QtPainterDevice& operator=(const QtPainterDevice&) = delete;

  void Rectangle(const vcl::TCanvas& canvas, vcl::Integer x1, vcl::Integer y1, vcl::Integer x2,
                 vcl::Integer y2) override;
  void TextOut(const vcl::TCanvas& canvas, vcl::Integer x, vcl::Integer y,
               const vcl::String& text) override;
  void TextRect(const vcl::TCanvas& canvas, const vcl::TRect& rect, vcl::Integer x, vcl::Integer y,
                const vcl::String& text) override;
  void Line(const vcl::TCanvas& canvas, vcl::TPoint from, vcl::TPoint to) override;
  void CopyRect(vcl::Integer x, vcl::Integer y, vcl::Integer w, vcl::Integer h,
                vcl::TCanvasDevice& source, vcl::Integer sx, vcl::Integer sy) override;

  int Width() const noexcept;
  int Height() const noexcept;
  void SetPalette(const QPalette& palette);

 private:
  class Private;
  std::unique_ptr<Private> d;
};

// An off-screen surface that keeps what is drawn on it, to be replayed by
// CopyRect onto a QtPainterDevice: the bitmap of a control whose picture goes
// to a vector device. Like a raster bitmap it starts white, a new size drops
// what it held, and what lies outside it is not kept. Drawing that a later
// paint covers completely is let go, so a surface that is painted again and
// again holds about one paint's worth.
class VCL50QT_EXPORT QtPictureDevice : public vcl::TCanvasDevice {
 public:
  QtPictureDevice();
  ~QtPictureDevice() override;
  QtPictureDevice(const QtPictureDevice&) = delete;
  QtPictureDevice& operator=(const QtPictureDevice&) = delete;

  void Rectangle(const vcl::TCanvas& canvas, vcl::Integer x1, vcl::Integer y1, vcl::Integer x2,
                 vcl::Integer y2) override;
  void TextOut(const vcl::TCanvas& canvas, vcl::Integer x, vcl::Integer y,
               const vcl::String& text) override;
  void TextRect(const vcl::TCanvas& canvas, const vcl::TRect& rect, vcl::Integer x, vcl::Integer y,
                const vcl::String& text) override;
  void Line(const vcl::TCanvas& canvas, vcl::TPoint from, vcl::TPoint to) override;
  // Copies what another QtPictureDevice holds (this one included); other
  // sources copy nothing.
  void CopyRect(vcl::Integer x, vcl::Integer y, vcl::Integer w, vcl::Integer h,
                vcl::TCanvasDevice& source, vcl::Integer sx, vcl::Integer sy) override;
  void SetSize(vcl::Integer width, vcl::Integer height) override;

  int Width() const noexcept;
  int Height() const noexcept;
  // The number of drawing operations held (for tests and measurements).
  std::size_t Operations() const noexcept;
  // System colours are resolved with this palette as they are drawn (default:
  // the application palette).
  void SetPalette(const QPalette& palette);

 private:
  friend class QtPainterDevice;  // replays what a picture holds
  void* KindState(const void* kind) noexcept override;

  class Private;
  std::unique_ptr<Private> d;
};

// Makes QtPictureDevices for bitmaps, resolving system colours with its
// palette (the application palette when none is set).
class VCL50QT_EXPORT QtPainterDriver : public vcl::TGraphicsDriver {
 public:
  QtPainterDriver();
  explicit QtPainterDriver(const QPalette& palette);
  ~QtPainterDriver() override;
  std::unique_ptr<vcl::TCanvasDevice> CreateBitmapDevice() override;

 private:
  class Private;
  std::unique_ptr<Private> const d;
};

}  // namespace vclqt
