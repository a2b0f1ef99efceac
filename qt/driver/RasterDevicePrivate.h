// The state behind a QtRasterDevice: its image, the painter kept open on it,
// the colours and fonts it has resolved.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "TextCache.h"
#include "hebdora/qt/driver/QtRasterDevice.h"

namespace vclqt {

class QtRasterDevice::Private {
 public:
  QImage image;
  std::unique_ptr<QPainter> painter;
  std::optional<QPalette> palette;
  ChangedCallback changed;
  // System colours resolved while the current painter is open, by index.
  std::array<QRgb, 32> systemColors{};
  std::uint32_t systemColorsKnown = 0;
  detail::TextCache texts;
  std::uint64_t painterFont = 0;  // serial of the font set on the open painter, 0: none

  QPainter& Painter();
  void EndPainter();
  QColor Resolve(vcl::TColor color);
  // Fills area with an opaque colour in the given pen mode.
  void Fill(const QRect& area, const QColor& color, vcl::TPenMode mode);
  void NotifyChanged(const QRect& area);
  // Draws text with the top-left of its cell at (x, y); gives the cell.
  // Clipped to clip when given (no cell then: the result is the clip).
  QRect DrawText(const vcl::TCanvas& canvas, vcl::Int64 x, vcl::Int64 y, const vcl::String& text,
                 const QRect* clip, bool opaqueCell);
};

}  // namespace vclqt
