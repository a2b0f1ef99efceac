// SPDX-License-Identifier: MIT
// The state behind a QtRasterDevice: its image, the painter kept open on it,
// the colours and fonts it has resolved, and the mapping from the control's
// logical pixels to the image's device pixels.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "DriverSettings.h"
#include "PendingTexts.h"
#include "TextCache.h"
#include "hebdora/qt/driver/QtRasterDevice.h"

namespace vclqt {

class VCL50QT_NO_EXPORT QtRasterDevice::Private {
 public:
  // The key a raster device answers KindState with this state for.
  static const char kKind;

  // The image handed out by Image(): device pixels, with the device pixel
  // ratio set so that Qt shows it at its logical size.
  QImage image;
  // The same pixels as an image of ratio 1, which all drawing goes to, so
  // that the painter works in device pixels.
  QImage canvas;
  const uchar* canvasBits = nullptr;
  std::unique_ptr<QPainter> painter;
  std::optional<QPalette> palette;
  // The settings of the driver that made this surface, if any, and the
  // revision of them that systemColors were resolved under.
  std::shared_ptr<const QtDriverSettings> settings;
  std::uint64_t settingsRevision = 0;
  ChangedCallback changed;
  qreal ratio = 1;
  // The driver's ratio when this surface last took it.
  qreal driverRatio = 1;
  int logicalWidth = 0;
  int logicalHeight = 0;
  // System colours resolved while the current painter is open, by index.
  std::array<QRgb, 32> systemColors{};
  std::uint32_t systemColorsKnown = 0;
  detail::TextCache texts;
  // Texts over their own fill not drawn yet; see PendingTexts.h.
  detail::PendingTexts pending;
  std::uint64_t painterFont = 0;  // serial of the font set on the open painter, 0: none

  // The last plain fill, and the bounding box of whatever has been drawn into
  // it since: a fill of the same colour inside it need only repaint that box
  // (a box's text area is filled again just after its first line is
  // lettered). Invariant: every pixel of area outside touched holds rgb, so
  // whatever draws on the canvas other than through Fill reports its area
  // to Touched.
  struct LastFill {
    QRect area;  // empty: none
    QRgb rgb = 0;
    QRect touched;
  } lastFill;

  // Device pixel of a logical coordinate.
  vcl::Int64 Device(vcl::Int64 v) const;
  // Device pixels covered by the logical rectangle l..r-1 x t..b-1.
  QRect DeviceRect(vcl::Int64 l, vcl::Int64 t, vcl::Int64 r, vcl::Int64 b) const;
  // Device width of a logical line or outline `width` pixels thick: the same
  // everywhere, at least one pixel.
  int DeviceThickness(vcl::Int64 width) const;
  // The smallest logical rectangle covering a device one.
  QRect LogicalRect(const QRect& device) const;

  // Settles pending texts and ends the open painter: the pixels are final.
  void Flush();
  // The image with all drawing finished, ending the picture (Image()).
  const QImage& Finish();
  void Reallocate();
  // Takes the driver's ratio when it has changed since.
  void FollowDriver();
  QImage& Canvas();
  QPainter& Painter();
  void EndPainter();
  QColor Resolve(vcl::TColor color);
  // Fills a device rectangle with an opaque colour in the given pen mode, in
  // one of three ways: pmNot and pmXor combine with the pixels through the
  // painter; a pmCopy fill of the last fill's colour inside it repaints only
  // what was drawn on since (LastFill); any other is written into the rows
  // and becomes the last fill. `overwritten`: the caller has told the
  // pending texts of a pmCopy area that holds this one.
  void Fill(const QRect& area, const QColor& color, vcl::TPenMode mode, bool overwritten = false);
  // Records that the device pixels of area may have changed.
  void Touched(const QRect& area);
  // Before area is overwritten regardless of its pixels: pending texts lose
  // that part of theirs.
  void Overwritten(const QRect& area);
  // Before the pixels of area are blended with or read: pending texts there
  // are drawn.
  void Settle(const QRect& area);
  void SettleAll();
  void DrawPending(const detail::PendingText& text);
  void NotifyChanged(const QRect& device);
  // Draws text with the top-left of its cell at the logical (x, y); gives the
  // device rectangle that may have changed. Clipped to the device rectangle
  // clip when given, which the caller has filled with the brush when
  // clipFilled; an opaque TextOut fills its cell first. A text on a plain
  // background is copied in from its ready pixels when it has them, else a
  // TextRect's is put off (PendingTexts); any other is drawn at once. Each
  // way gives the pixels of drawing it at once.
  QRect DrawText(const vcl::TCanvas& canvas, vcl::Int64 x, vcl::Int64 y, const vcl::String& text,
                 const QRect* clip, bool clipFilled, bool opaqueCell);
  // A dashed or dotted outline `width` pixels thick inside the logical box
  // x1..x2-1 x y1..y2-1: each ring walked as four lines (see QtRasterDevice.h).
  void DashedOutline(vcl::Int64 x1, vcl::Int64 y1, vcl::Int64 x2, vcl::Int64 y2, vcl::Int64 width,
                     const QColor& color, vcl::TPenStyle style, vcl::TPenMode mode);
  // Copies the part of block at `at` (device) that lies in bounds; always
  // inside what the text's own fill has just overwritten.
  void Blit(const detail::TextBlock& block, QPoint at, const QRect& bounds);
};

}  // namespace vclqt
