// The Qt raster driver: canvas primitives on a QImage. Plain fills are written
// into the image's rows; text, dashed outlines and the inverting pen modes go
// through one QPainter kept open on the image.
#include "hebdora/qt/driver/QtRasterDevice.h"

#include <QPen>
#include <algorithm>
#include <cstring>
#include <string>

#include "LineRaster.h"
#include "RasterDevicePrivate.h"
#include "SolidFill.h"
#include "vcl50/SysUtils.h"

namespace vclqt {

namespace {

using vcl::Int64;
using vcl::Integer;

constexpr int kDotsPerMetre96Dpi = 3780;  // 96 dpi
// Text placed farther away than this is outside any image the driver makes and
// outside the fixed-point range of the raster engine.
constexpr Int64 kMaxTextCoordinate = Int64{1} << 24;

Int64 Clamp64(Int64 v, Int64 lo, Int64 hi) { return std::min(std::max(v, lo), hi); }

QPainter::CompositionMode CompositionFor(vcl::TPenMode mode) {
  switch (mode) {
    case vcl::TPenMode::pmNot:
      return QPainter::RasterOp_NotDestination;
    case vcl::TPenMode::pmXor:
      return QPainter::RasterOp_SourceXorDestination;
    case vcl::TPenMode::pmCopy:
      break;
  }
  return QPainter::CompositionMode_SourceOver;
}

}  // namespace

// ---- Private ----------------------------------------------------------------

QPainter& QtRasterDevice::Private::Painter() {
  if (!painter) {
    painter = std::make_unique<QPainter>(&image);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painterFont = 0;
    systemColorsKnown = 0;  // the palette may have changed since the last painter
  }
  return *painter;
}

void QtRasterDevice::Private::EndPainter() {
  systemColorsKnown = 0;
  painterFont = 0;
  if (painter) {
    painter->end();
    painter.reset();
  }
}

QColor QtRasterDevice::Private::Resolve(vcl::TColor color) {
  if (!vcl::IsSystemColor(color)) return ResolveColor(color, QPalette());
  const std::uint32_t index = color & 0x00FFFFFFu;
  const std::uint32_t bit = index < 32 ? (1u << index) : 0;
  if ((systemColorsKnown & bit) != 0) return QColor::fromRgb(systemColors[index]);
  const QColor c = palette ? ResolveColor(color, *palette) : ResolveColor(color);
  if (bit != 0) {
    systemColors[index] = c.rgb();
    systemColorsKnown |= bit;
  }
  return c;
}

void QtRasterDevice::Private::Fill(const QRect& area, const QColor& color, vcl::TPenMode mode) {
  if (mode == vcl::TPenMode::pmCopy) {
    detail::FillSolid(image, area, color.rgb());
    return;
  }
  QPainter& p = Painter();
  p.setCompositionMode(CompositionFor(mode));
  p.fillRect(area, color);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void QtRasterDevice::Private::NotifyChanged(const QRect& area) {
  if (!changed) return;
  const QRect visible = area.intersected(image.rect());
  if (!visible.isEmpty()) changed(visible);
}

QRect QtRasterDevice::Private::DrawText(const vcl::TCanvas& canvas, Int64 x, Int64 y,
                                        const vcl::String& text, const QRect* clip,
                                        bool opaqueCell) {
  detail::FontEntry& font = texts.Select(canvas.Font());
  const int height = font.Height();
  // Text wholly outside the image (or the clip) is not drawn; only the cell of
  // an opaque text needs its advance, a clipped one is bounded by its rect.
  const QRect bounds = clip != nullptr ? *clip : image.rect();
  if (x > bounds.right() || y > bounds.bottom() || y + height <= bounds.top()) return {};
  if (x < -kMaxTextCoordinate || x > kMaxTextCoordinate || y < -kMaxTextCoordinate ||
      y > kMaxTextCoordinate) {
    return {};
  }
  detail::TextEntry& t = font.Text(text, clip == nullptr);
  if (clip == nullptr && x + t.advance <= 0) return {};
  QRect cell = bounds;
  if (clip == nullptr) {
    cell = QRect(static_cast<int>(x), static_cast<int>(y), t.advance, height);
    if (opaqueCell) Fill(cell, Resolve(canvas.Brush().Color), vcl::TPenMode::pmCopy);
  }
  QPainter& p = Painter();
  if (painterFont != font.Serial()) {
    p.setFont(font.Font());
    painterFont = font.Serial();
  }
  if (clip != nullptr) p.setClipRect(*clip);
  p.setPen(Resolve(canvas.Font().Color));
  if (t.canKeepLayout) {
    p.drawStaticText(QPoint(static_cast<int>(x), static_cast<int>(y)), font.Layout(t));
  } else {
    p.drawText(QPoint(static_cast<int>(x), static_cast<int>(y) + font.Ascent()), t.text);
  }
  p.setPen(Qt::NoPen);
  if (clip != nullptr) p.setClipping(false);
  return cell;
}

// ---- QtRasterDevice ---------------------------------------------------------

QtRasterDevice::QtRasterDevice() : QtRasterDevice(0, 0) {}

QtRasterDevice::QtRasterDevice(int width, int height) : d(std::make_unique<Private>()) {
  SetSize(width, height);
}

QtRasterDevice::~QtRasterDevice() { Flush(); }

void QtRasterDevice::Flush() { d->EndPainter(); }

const QImage& QtRasterDevice::Image() {
  Flush();
  return d->image;
}

int QtRasterDevice::Width() const noexcept { return d->image.width(); }
int QtRasterDevice::Height() const noexcept { return d->image.height(); }

void QtRasterDevice::SetChangedCallback(ChangedCallback callback) {
  d->changed = std::move(callback);
}

void QtRasterDevice::SetPalette(const QPalette& palette) {
  d->palette = palette;
  d->systemColorsKnown = 0;
}

void QtRasterDevice::ClearPalette() {
  d->palette.reset();
  d->systemColorsKnown = 0;
}

void QtRasterDevice::SetSize(Integer width, Integer height) {
  const int w = std::max<Integer>(width, 0);
  const int h = std::max<Integer>(height, 0);
  if (!d->image.isNull() && d->image.width() == w && d->image.height() == h) return;
  Flush();
  if (w == 0 || h == 0) {
    d->image = QImage();
    return;
  }
  QImage image(w, h, QImage::Format_RGB32);
  if (image.isNull()) {
    throw vcl::Exception("Cannot create a bitmap of " + std::to_string(w) + " x " +
                         std::to_string(h) + " pixels");
  }
  image.setDotsPerMeterX(kDotsPerMetre96Dpi);
  image.setDotsPerMeterY(kDotsPerMetre96Dpi);
  image.fill(Qt::white);
  d->image = std::move(image);
}

void QtRasterDevice::Fill(const QColor& color) {
  if (d->image.isNull()) return;
  Flush();
  d->image.fill(color);
  d->NotifyChanged(d->image.rect());
}

void QtRasterDevice::Rectangle(const vcl::TCanvas& canvas, Integer x1, Integer y1, Integer x2,
                               Integer y2) {
  QImage& image = d->image;
  if (x2 <= x1 || y2 <= y1 || image.isNull()) return;
  const vcl::TPen& pen = canvas.Pen();
  const vcl::TBrush& brush = canvas.Brush();
  const bool outline = pen.Style != vcl::TPenStyle::psClear;
  const bool fill = brush.Style != vcl::TBrushStyle::bsClear;
  if (!outline && !fill) return;

  // The outline is drawn inside the area, Width pixels thick (at least one).
  const Int64 penWidth = outline ? Clamp64(pen.Width, 1, 1 << 16) : 0;
  // Coordinates far outside the image are brought in to just beyond it, where
  // the outline stays invisible, so that no size overflows.
  const Int64 margin = penWidth + 1;
  const Int64 left = Clamp64(x1, -margin, image.width() + margin);
  const Int64 right = Clamp64(x2, -margin, image.width() + margin);
  const Int64 top = Clamp64(y1, -margin, image.height() + margin);
  const Int64 bottom = Clamp64(y2, -margin, image.height() + margin);
  const QRect area(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                   static_cast<int>(bottom - top));
  if (!area.intersects(image.rect())) return;

  const int w = area.width();
  const int h = area.height();
  const int t = static_cast<int>(std::min<Int64>({penWidth, (w + 1) / 2, (h + 1) / 2}));
  if (fill) {
    const QRect inner = area.adjusted(t, t, -t, -t);
    if (inner.width() > 0 && inner.height() > 0) d->Fill(inner, d->Resolve(brush.Color), pen.Mode);
  }
  if (outline) {
    const QColor penColor = d->Resolve(pen.Color);
    if (pen.Style == vcl::TPenStyle::psSolid) {
      // Four bands that never overlap, even where the outline is thicker than
      // half the area: pmNot and pmXor must reach each pixel once.
      const int bottomBand = std::min(t, h - t);
      const int rightBand = std::min(t, w - t);
      const int sideHeight = h - t - bottomBand;
      d->Fill(QRect(area.left(), area.top(), w, t), penColor, pen.Mode);
      if (bottomBand > 0) {
        d->Fill(QRect(area.left(), area.top() + h - bottomBand, w, bottomBand), penColor, pen.Mode);
      }
      if (sideHeight > 0) {
        d->Fill(QRect(area.left(), area.top() + t, t, sideHeight), penColor, pen.Mode);
        if (rightBand > 0) {
          d->Fill(QRect(area.left() + w - rightBand, area.top() + t, rightBand, sideHeight),
                  penColor, pen.Mode);
        }
      }
    } else {
      // Dashed and dotted outlines: a pattern pen along the outermost pixels.
      QPainter& p = d->Painter();
      p.setCompositionMode(CompositionFor(pen.Mode));
      QPen q(penColor, 1, pen.Style == vcl::TPenStyle::psDash ? Qt::DashLine : Qt::DotLine,
             Qt::FlatCap, Qt::MiterJoin);
      q.setCosmetic(true);
      p.setPen(q);
      p.setBrush(Qt::NoBrush);
      for (int i = 0; i < t; ++i) {
        const QRect ring = area.adjusted(i, i, -i, -i);
        if (ring.width() <= 0 || ring.height() <= 0) break;
        if (ring.width() == 1 || ring.height() == 1) {
          p.fillRect(ring, penColor);
        } else {
          p.drawRect(ring.adjusted(0, 0, -1, -1));
        }
      }
      p.setPen(Qt::NoPen);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
  }
  d->NotifyChanged(area);
}

void QtRasterDevice::Line(const vcl::TCanvas& canvas, vcl::TPoint from, vcl::TPoint to) {
  const vcl::TPen& pen = canvas.Pen();
  if (pen.Style == vcl::TPenStyle::psClear || d->image.isNull() || from == to) return;
  const QColor color = d->Resolve(pen.Color);
  QRect changed;
  detail::RasterLine(from, to, pen.Style, Clamp64(pen.Width, 1, 256), d->image.size(),
                     [&](const QRect& span) {
                       d->Fill(span, color, pen.Mode);
                       changed |= span;
                     });
  d->NotifyChanged(changed);
}

void QtRasterDevice::TextOut(const vcl::TCanvas& canvas, Integer x, Integer y,
                             const vcl::String& text) {
  if (d->image.isNull() || text.empty()) return;
  const bool opaque = canvas.Brush().Style == vcl::TBrushStyle::bsSolid;
  d->NotifyChanged(d->DrawText(canvas, x, y, text, nullptr, opaque));
}

void QtRasterDevice::TextRect(const vcl::TCanvas& canvas, const vcl::TRect& rect, Integer x,
                              Integer y, const vcl::String& text) {
  const QImage& image = d->image;
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top || image.isNull()) return;
  const Int64 left = std::max<Int64>(rect.Left, 0);
  const Int64 top = std::max<Int64>(rect.Top, 0);
  const Int64 right = std::min<Int64>(rect.Right, image.width());
  const Int64 bottom = std::min<Int64>(rect.Bottom, image.height());
  if (right <= left || bottom <= top) return;
  const QRect area(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                   static_cast<int>(bottom - top));
  if (canvas.Brush().Style == vcl::TBrushStyle::bsSolid) {
    d->Fill(area, d->Resolve(canvas.Brush().Color), vcl::TPenMode::pmCopy);
  }
  if (!text.empty()) d->DrawText(canvas, x, y, text, &area, false);
  d->NotifyChanged(area);
}

void QtRasterDevice::CopyRect(Integer x, Integer y, Integer w, Integer h,
                              vcl::TCanvasDevice& source, Integer sx, Integer sy) {
  auto* from = dynamic_cast<QtRasterDevice*>(&source);
  QImage& image = d->image;
  if (from == nullptr || w <= 0 || h <= 0 || image.isNull()) return;
  from->Flush();
  const QImage& src = from->d->image;
  if (src.isNull()) return;

  // Clip the block to the source image, then to this one, moving both origins.
  Int64 dx = x, dy = y, srcX = sx, srcY = sy, cw = w, ch = h;
  auto clipAxis = [](Int64& dst, Int64& s, Int64& len, Int64 srcSize, Int64 dstSize) {
    if (s < 0) {
      dst -= s;
      len += s;
      s = 0;
    }
    if (dst < 0) {
      s -= dst;
      len += dst;
      dst = 0;
    }
    len = std::min({len, srcSize - s, dstSize - dst});
  };
  clipAxis(dx, srcX, cw, src.width(), image.width());
  clipAxis(dy, srcY, ch, src.height(), image.height());
  if (cw <= 0 || ch <= 0) return;

  // Pixels are copied row by row, unchanged; the open painter is ended first
  // so the copy lands after everything drawn before it.
  Flush();
  const std::size_t rowBytes = static_cast<std::size_t>(cw) * 4;
  if (from == this) {
    const QImage block = image.copy(static_cast<int>(srcX), static_cast<int>(srcY),
                                    static_cast<int>(cw), static_cast<int>(ch));
    for (int row = 0; row < ch; ++row) {
      std::memcpy(image.scanLine(static_cast<int>(dy) + row) + dx * 4, block.constScanLine(row),
                  rowBytes);
    }
  } else {
    for (int row = 0; row < ch; ++row) {
      std::memcpy(image.scanLine(static_cast<int>(dy) + row) + dx * 4,
                  src.constScanLine(static_cast<int>(srcY) + row) + srcX * 4, rowBytes);
    }
  }
  d->NotifyChanged(QRect(static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(cw),
                         static_cast<int>(ch)));
}

std::unique_ptr<vcl::TCanvasDevice> QtGraphicsDriver::CreateBitmapDevice() {
  return std::make_unique<QtRasterDevice>();
}

}  // namespace vclqt
