// SPDX-License-Identifier: MIT
// The Qt raster driver: canvas primitives on a QImage. Plain fills are written
// into the image's rows; text, dashed outlines and the inverting pen modes go
// through one QPainter kept open on the image.
#include "hebdora/qt/driver/QtRasterDevice.h"

#include <QPen>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "LineRaster.h"
#include "RasterDevicePrivate.h"
#include "SolidFill.h"
#include "vcl50/SysUtils.h"

namespace vclqt {

namespace {

using vcl::Int64;
using vcl::Integer;

constexpr double kDotsPerMetre96Dpi = 96 / 0.0254;  // 3779.5, written as 3780 at ratio 1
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

void QtRasterDevice::Private::DashedOutline(Int64 x1, Int64 y1, Int64 x2, Int64 y2, Int64 width,
                                            const QColor& color, vcl::TPenStyle style,
                                            vcl::TPenMode mode) {
  // Logical boxes are cut to just beyond the image before they become device
  // pixels, so that none overflows; the pattern is counted from the real
  // corners, wherever they lie.
  const Int64 w = logicalWidth, h = logicalHeight;
  const auto fill = [&](const detail::LineBox& b) {
    const Int64 l = Clamp64(b.left, -1, w + 1), r = Clamp64(b.right, -1, w + 1);
    const Int64 t = Clamp64(b.top, -1, h + 1), bo = Clamp64(b.bottom, -1, h + 1);
    if (r > l && bo > t) Fill(DeviceRect(l, t, r, bo), color, mode);
  };
  const detail::LineBox image{0, 0, w, h};
  const Int64 rings = std::min({width, (x2 - x1 + 1) / 2, (y2 - y1 + 1) / 2});
  for (Int64 i = 0; i < rings; ++i) {
    const detail::LineBox ring{x1 + i, y1 + i, x2 - i, y2 - i};
    if (ring.right - ring.left == 1 || ring.bottom - ring.top == 1) {
      fill(ring);
      continue;
    }
    const auto edge = [&](Int64 ax, Int64 ay, Int64 bx, Int64 by) {
      detail::RasterLine({static_cast<Integer>(ax), static_cast<Integer>(ay)},
                         {static_cast<Integer>(bx), static_cast<Integer>(by)}, style, 1, image,
                         fill);
    };
    const Int64 r = ring.right - 1, b = ring.bottom - 1;
    edge(ring.left, ring.top, r, ring.top);
    edge(r, ring.top, r, b);
    edge(r, b, ring.left, b);
    edge(ring.left, b, ring.left, ring.top);
  }
}

// ---- Private ----------------------------------------------------------------

Int64 QtRasterDevice::Private::Device(Int64 v) const {
  if (ratio == 1) return v;
  return static_cast<Int64>(std::floor(static_cast<double>(v) * ratio + 0.5));
}

QRect QtRasterDevice::Private::DeviceRect(Int64 l, Int64 t, Int64 r, Int64 b) const {
  const Int64 x0 = Device(l), y0 = Device(t), x1 = Device(r), y1 = Device(b);
  return QRect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
               static_cast<int>(y1 - y0));
}

int QtRasterDevice::Private::DeviceThickness(Int64 width) const {
  if (ratio == 1) return static_cast<int>(width);
  return static_cast<int>(
      std::max<Int64>(1, static_cast<Int64>(std::floor(static_cast<double>(width) * ratio + 0.5))));
}

QRect QtRasterDevice::Private::LogicalRect(const QRect& device) const {
  if (ratio == 1 || device.isEmpty()) return device;
  const int l = static_cast<int>(std::floor(device.left() / ratio));
  const int t = static_cast<int>(std::floor(device.top() / ratio));
  const int r = static_cast<int>(std::ceil((device.right() + 1) / ratio));
  const int b = static_cast<int>(std::ceil((device.bottom() + 1) / ratio));
  return QRect(l, t, r - l, b - t);
}

void QtRasterDevice::Private::Reallocate() {
  EndPainter();
  lastFill = {};
  canvas = QImage();
  canvasBits = nullptr;
  pending.Reset(QSize());
  const Int64 w = Device(logicalWidth), h = Device(logicalHeight);
  if (w <= 0 || h <= 0) {
    image = QImage();
    return;
  }
  QImage next(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
  if (next.isNull()) {
    image = QImage();
    throw vcl::Exception("Cannot create a bitmap of " + std::to_string(w) + " x " +
                         std::to_string(h) + " pixels");
  }
  const int dotsPerMetre = static_cast<int>(std::lround(kDotsPerMetre96Dpi * ratio));
  next.setDotsPerMeterX(dotsPerMetre);
  next.setDotsPerMeterY(dotsPerMetre);
  next.setDevicePixelRatio(ratio);
  next.fill(Qt::white);
  image = std::move(next);
  pending.Reset(image.size());
}

void QtRasterDevice::Private::FollowDriver() {
  if (settings == nullptr || settings->devicePixelRatio == driverRatio) return;
  driverRatio = settings->devicePixelRatio;
  if (driverRatio == ratio) return;
  ratio = driverRatio;
  Reallocate();
}

QImage& QtRasterDevice::Private::Canvas() {
  // Writing detaches the image from any copy an owner took of it; the canvas
  // then follows the image's new pixels.
  uchar* bits = image.bits();
  if (bits != canvasBits) {
    EndPainter();
    canvas =
        QImage(bits, image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGB32);
    canvasBits = bits;
  }
  return canvas;
}

QPainter& QtRasterDevice::Private::Painter() {
  QImage& target = Canvas();
  if (!painter) {
    painter = std::make_unique<QPainter>(&target);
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
  if (settings != nullptr && settings->revision != settingsRevision) {
    // The driver's palette changed since these were resolved.
    settingsRevision = settings->revision;
    systemColorsKnown = 0;
  }
  if ((systemColorsKnown & bit) != 0) return QColor::fromRgb(systemColors[index]);
  const QColor c = palette ? ResolveColor(color, *palette)
                   : settings != nullptr && settings->palette
                       ? ResolveColor(color, *settings->palette)
                       : ResolveColor(color);
  if (bit != 0) {
    systemColors[index] = c.rgb();
    systemColorsKnown |= bit;
  }
  return c;
}

void QtRasterDevice::Private::Touched(const QRect& area) {
  if (lastFill.area.isEmpty()) return;
  const QRect inside = area.intersected(lastFill.area);
  if (!inside.isEmpty()) lastFill.touched |= inside;
}

void QtRasterDevice::Private::Overwritten(const QRect& area) {
  pending.Overwrite(area, [this](const detail::PendingText& t) { DrawPending(t); });
}

void QtRasterDevice::Private::Settle(const QRect& area) {
  pending.Take(area, [this](const detail::PendingText& t) { DrawPending(t); });
}

void QtRasterDevice::Private::SettleAll() {
  pending.TakeAll([this](const detail::PendingText& t) { DrawPending(t); });
}

void QtRasterDevice::Private::DrawPending(const detail::PendingText& text) {
  QPainter& p = Painter();
  if (painterFont != text.font->Serial()) {
    p.setFont(text.font->Font());
    painterFont = text.font->Serial();
  }
  p.setPen(text.ink);
  // Each remaining part is drawn under its own clip; the parts do not
  // overlap, so every pixel is blended once, as under the whole clip.
  text.font->DrawClipped(p, text.origin, text.entry, text.text, text.parts.data(), text.partCount);
  for (int i = 0; i < text.partCount; ++i) Touched(text.parts[static_cast<std::size_t>(i)]);
  p.setPen(Qt::NoPen);
}

void QtRasterDevice::Private::Fill(const QRect& area, const QColor& color, vcl::TPenMode mode,
                                   bool overwritten) {
  QImage& target = Canvas();
  const QRect r = area.intersected(target.rect());
  if (r.isEmpty()) return;
  if (mode != vcl::TPenMode::pmCopy) {
    Settle(r);
    QPainter& p = Painter();
    p.resetTransform();
    p.setCompositionMode(CompositionFor(mode));
    p.fillRect(r, color);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Touched(r);
    return;
  }
  if (!overwritten) Overwritten(r);
  const QRgb rgb = color.rgb() | 0xFF000000u;
  if (!lastFill.area.isEmpty() && lastFill.rgb == rgb && lastFill.area.contains(r)) {
    // Everything in r but what was drawn since holds this colour already.
    detail::FillSolid(target, r.intersected(lastFill.touched), rgb);
    return;
  }
  detail::FillSolid(target, r, rgb);
  lastFill = {r, rgb, QRect()};
}

void QtRasterDevice::Private::NotifyChanged(const QRect& device) {
  if (!changed) return;
  const QRect visible = LogicalRect(device.intersected(image.rect()));
  if (!visible.isEmpty()) changed(visible);
}

void QtRasterDevice::Private::Blit(const detail::TextBlock& block, QPoint at, const QRect& bounds) {
  QImage& target = Canvas();
  const QRect placed = block.rect.translated(at);
  const QRect r = placed.intersected(bounds).intersected(target.rect());
  if (r.isEmpty()) return;
  const int stride = block.rect.width();
  const int dx = r.left() - placed.left();
  const int dy = r.top() - placed.top();
  const auto bpl = static_cast<std::size_t>(target.bytesPerLine());
  uchar* row = target.bits() + static_cast<std::size_t>(r.top()) * bpl;
  for (int y = 0; y < r.height(); ++y, row += bpl) {
    std::memcpy(reinterpret_cast<quint32*>(row) + r.left(),
                block.pixels.data() + static_cast<std::size_t>(dy + y) * stride + dx,
                static_cast<std::size_t>(r.width()) * 4);
  }
  Touched(r);
}

QRect QtRasterDevice::Private::DrawText(const vcl::TCanvas& canvas, Int64 x, Int64 y,
                                        const vcl::String& text, const QRect* clip, bool clipFilled,
                                        bool opaqueCell) {
  if (x < -kMaxTextCoordinate || x > kMaxTextCoordinate || y < -kMaxTextCoordinate ||
      y > kMaxTextCoordinate) {
    return {};
  }
  detail::FontEntry& font = texts.Select(canvas.Font(), ratio);
  const int height = font.Height();
  const QPoint origin(static_cast<int>(Device(x)), static_cast<int>(Device(y)));
  const int deviceHeight = static_cast<int>(Device(y + height)) - origin.y();
  // Text wholly outside the image (or the clip) is not drawn; only the cell of
  // an opaque text needs its advance, a clipped one is bounded by its rect.
  const QRect bounds = clip != nullptr ? *clip : Canvas().rect();
  if (origin.x() > bounds.right() || origin.y() > bounds.bottom() ||
      origin.y() + deviceHeight <= bounds.top()) {
    return {};
  }
  detail::TextEntry* entry = font.Text(text, clip == nullptr);
  QRect cell = bounds;
  if (clip == nullptr) {
    const int advance = entry != nullptr ? entry->advance : font.Advance(text);
    if (x + advance <= 0) return {};
    cell = DeviceRect(x, y, x + advance, y + height);
    if (opaqueCell) Fill(cell, Resolve(canvas.Brush().Color), vcl::TPenMode::pmCopy);
  }
  const QColor ink = Resolve(canvas.Font().Color);

  // An opaque text stands on a plain background in its cell (a TextOut) or in
  // its whole clip (a TextRect): its ready pixels can be copied in, when its
  // glyphs stay inside that background.
  const bool plainBackground = clip != nullptr ? clipFilled : opaqueCell;
  if (entry != nullptr && plainBackground) {
    const QRgb background = Resolve(canvas.Brush().Color).rgb() | 0xFF000000u;
    const detail::TextBlock* block = font.Block(*entry, ink.rgba(), background);
    if (block != nullptr && block->usable &&
        (clip != nullptr || QRect(QPoint(0, 0), cell.size()).contains(block->rect))) {
      Blit(*block, origin, bounds);
      return cell;
    }
  }

  if (clip != nullptr && clipFilled) {
    // No ready pixels: the text is drawn when its pixels are needed, if what
    // comes after has not covered it by then.
    detail::PendingText later;
    later.font = &font;
    later.entry = entry;
    if (entry == nullptr) later.text = text;
    later.origin = origin;
    later.ink = ink;
    pending.Add(std::move(later), *clip);
    return cell;
  }

  Settle(bounds);
  QPainter& p = Painter();
  if (painterFont != font.Serial()) {
    p.setFont(font.Font());
    painterFont = font.Serial();
  }
  if (clip != nullptr) {
    p.resetTransform();
    p.setClipRect(*clip);
  }
  p.setPen(ink);
  if (entry != nullptr) {
    font.Draw(p, origin, *entry);
  } else {
    font.DrawUncached(p, origin, text);
  }
  p.setPen(Qt::NoPen);
  if (clip != nullptr) p.setClipping(false);
  // The glyphs may reach anywhere in the clip, or beyond the cell.
  Touched(bounds);
  return cell;
}

// ---- QtRasterDevice ---------------------------------------------------------

QtRasterDevice::QtRasterDevice() : QtRasterDevice(0, 0) {}

QtRasterDevice::QtRasterDevice(int width, int height) : d(std::make_unique<Private>()) {
  Private* state = d.get();
  d->texts.SetBeforeDrop([state] { state->SettleAll(); });
  SetSize(width, height);
}

QtRasterDevice::QtRasterDevice(std::shared_ptr<const QtDriverSettings> settings)
    : QtRasterDevice(0, 0) {
  d->settings = std::move(settings);
  if (d->settings != nullptr) d->settingsRevision = d->settings->revision;
  d->FollowDriver();
}

// What is still pending needs no drawing: nobody can see it any more.
QtRasterDevice::~QtRasterDevice() { d->EndPainter(); }

const char QtRasterDevice::Private::kKind = 0;

void QtRasterDevice::Private::Flush() {
  SettleAll();
  EndPainter();
}

const QImage& QtRasterDevice::Private::Finish() {
  FollowDriver();
  Flush();
  texts.NextPicture();
  return image;
}

void* QtRasterDevice::KindState(const void* kind) noexcept {
  return kind == &Private::kKind ? d.get() : nullptr;
}

void QtRasterDevice::Flush() { d->Flush(); }

const QImage& QtRasterDevice::Image() { return d->Finish(); }

int QtRasterDevice::Width() const noexcept { return d->image.isNull() ? 0 : d->logicalWidth; }
int QtRasterDevice::Height() const noexcept { return d->image.isNull() ? 0 : d->logicalHeight; }

qreal QtRasterDevice::DevicePixelRatio() const noexcept { return d->ratio; }

void QtRasterDevice::SetDevicePixelRatio(qreal ratio) {
  if (!(ratio >= kMinRatio && ratio <= kMaxRatio)) {
    throw vcl::Exception("Device pixel ratio " + std::to_string(ratio) + " is outside " +
                         std::to_string(kMinRatio) + " to " + std::to_string(kMaxRatio));
  }
  if (ratio == d->ratio) return;
  d->ratio = ratio;
  d->Reallocate();
}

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
  d->FollowDriver();
  if (!d->image.isNull() && d->logicalWidth == w && d->logicalHeight == h) return;
  d->logicalWidth = w;
  d->logicalHeight = h;
  d->Reallocate();
}

void QtRasterDevice::Fill(const QColor& color) {
  d->FollowDriver();
  if (d->image.isNull()) return;
  d->pending.Reset(d->image.size());  // all of it is overwritten
  Flush();
  d->Canvas().fill(color);
  d->lastFill = {};
  d->NotifyChanged(d->canvas.rect());
}

void QtRasterDevice::Rectangle(const vcl::TCanvas& canvas, Integer x1, Integer y1, Integer x2,
                               Integer y2) {
  d->FollowDriver();
  if (x2 <= x1 || y2 <= y1 || d->image.isNull()) return;
  const vcl::TPen& pen = canvas.Pen();
  const vcl::TBrush& brush = canvas.Brush();
  const bool outline = pen.Style != vcl::TPenStyle::psClear;
  const bool fill = brush.Style != vcl::TBrushStyle::bsClear;
  if (!outline && !fill) return;

  // The outline is drawn inside the area, Width pixels thick (at least one).
  const Int64 penWidth = outline ? Clamp64(pen.Width, 1, 1 << 16) : 0;
  // Coordinates far outside the image are brought in to just beyond it, where
  // the outline stays invisible, so that no size overflows. Below a ratio of
  // 1 a logical pixel may cover no device pixel, so the margin counts the
  // outline in device pixels.
  const Int64 margin = penWidth + 1 +
                       static_cast<Int64>(std::ceil(
                           (d->DeviceThickness(std::max<Int64>(penWidth, 1)) + 2) / d->ratio));
  const Int64 left = Clamp64(x1, -margin, d->logicalWidth + margin);
  const Int64 right = Clamp64(x2, -margin, d->logicalWidth + margin);
  const Int64 top = Clamp64(y1, -margin, d->logicalHeight + margin);
  const Int64 bottom = Clamp64(y2, -margin, d->logicalHeight + margin);
  const QRect area = d->DeviceRect(left, top, right, bottom);
  if (!area.intersects(d->canvas.rect()) && !area.intersects(d->Canvas().rect())) return;

  const int w = area.width();
  const int h = area.height();
  const int t = std::min({outline ? d->DeviceThickness(penWidth) : 0, (w + 1) / 2, (h + 1) / 2});
  // A plain rectangle with a solid outline and fill overwrites all of its
  // area: the pending texts are told once, not band by band.
  const bool opaque = pen.Mode == vcl::TPenMode::pmCopy && fill &&
                      (!outline || pen.Style == vcl::TPenStyle::psSolid);
  if (opaque) d->Overwritten(area.intersected(d->canvas.rect()));
  if (fill) {
    const QRect inner = area.adjusted(t, t, -t, -t);
    if (inner.width() > 0 && inner.height() > 0) {
      d->Fill(inner, d->Resolve(brush.Color), pen.Mode, opaque);
    }
  }
  if (outline) {
    const QColor penColor = d->Resolve(pen.Color);
    if (pen.Style == vcl::TPenStyle::psSolid) {
      // Four bands that never overlap, even where the outline is thicker than
      // half the area: pmNot and pmXor must reach each pixel once.
      const int bottomBand = std::min(t, h - t);
      const int rightBand = std::min(t, w - t);
      const int sideHeight = h - t - bottomBand;
      d->Fill(QRect(area.left(), area.top(), w, t), penColor, pen.Mode, opaque);
      if (bottomBand > 0) {
        d->Fill(QRect(area.left(), area.top() + h - bottomBand, w, bottomBand), penColor, pen.Mode,
                opaque);
      }
      if (sideHeight > 0) {
        d->Fill(QRect(area.left(), area.top() + t, t, sideHeight), penColor, pen.Mode, opaque);
        if (rightBand > 0) {
          d->Fill(QRect(area.left() + w - rightBand, area.top() + t, rightBand, sideHeight),
                  penColor, pen.Mode, opaque);
        }
      }
    } else {
      d->DashedOutline(x1, y1, x2, y2, penWidth, penColor, pen.Style, pen.Mode);
      d->Touched(area);
    }
  }
  d->NotifyChanged(area);
}

void QtRasterDevice::Line(const vcl::TCanvas& canvas, vcl::TPoint from, vcl::TPoint to) {
  d->FollowDriver();
  const vcl::TPen& pen = canvas.Pen();
  if (pen.Style == vcl::TPenStyle::psClear || d->image.isNull() || from == to) return;
  const QColor color = d->Resolve(pen.Color);
  const Int64 width = Clamp64(pen.Width, 1, 256);
  const int thickness = d->DeviceThickness(width);
  QRect changed;
  // Spans in logical pixels: each becomes the device pixels it covers along
  // the line, and one thickness for every line of this width across it.
  const detail::LineBox bounds{0, 0, d->logicalWidth, d->logicalHeight};
  detail::RasterLine(from, to, pen.Style, width, bounds, [&](const detail::LineBox& span) {
    const bool horizontal = span.bottom - span.top == width && span.right - span.left >= width;
    QRect device = d->DeviceRect(span.left, span.top, span.right, span.bottom);
    if (horizontal) {
      device.setHeight(thickness);
    } else {
      device.setWidth(thickness);
    }
    d->Fill(device, color, pen.Mode);
    changed |= device;
  });
  d->NotifyChanged(changed);
}

void QtRasterDevice::TextOut(const vcl::TCanvas& canvas, Integer x, Integer y,
                             const vcl::String& text) {
  d->FollowDriver();
  if (d->image.isNull() || text.empty()) return;
  const bool opaque = canvas.Brush().Style == vcl::TBrushStyle::bsSolid;
  d->NotifyChanged(d->DrawText(canvas, x, y, text, nullptr, false, opaque));
}

void QtRasterDevice::TextRect(const vcl::TCanvas& canvas, const vcl::TRect& rect, Integer x,
                              Integer y, const vcl::String& text) {
  d->FollowDriver();
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top || d->image.isNull()) return;
  const Int64 left = std::max<Int64>(rect.Left, 0);
  const Int64 top = std::max<Int64>(rect.Top, 0);
  const Int64 right = std::min<Int64>(rect.Right, d->logicalWidth);
  const Int64 bottom = std::min<Int64>(rect.Bottom, d->logicalHeight);
  if (right <= left || bottom <= top) return;
  const QRect area = d->DeviceRect(left, top, right, bottom).intersected(d->Canvas().rect());
  if (area.isEmpty()) return;
  const bool solid = canvas.Brush().Style == vcl::TBrushStyle::bsSolid;
  if (solid) d->Fill(area, d->Resolve(canvas.Brush().Color), vcl::TPenMode::pmCopy);
  if (!text.empty()) d->DrawText(canvas, x, y, text, &area, solid, false);
  d->NotifyChanged(area);
}

void QtRasterDevice::CopyRect(Integer x, Integer y, Integer w, Integer h,
                              vcl::TCanvasDevice& source, Integer sx, Integer sy) {
  auto* from = static_cast<Private*>(source.KindState(&Private::kKind));
  d->FollowDriver();
  if (from != nullptr) from->FollowDriver();
  if (from == nullptr || w <= 0 || h <= 0 || d->image.isNull()) return;
  from->Finish();
  if (from->image.isNull()) return;
  QImage& target = d->Canvas();
  // The source's pixels (a copy when source and target are one image, so
  // that overlapping blocks read what was there before).
  const QImage src = from == d.get() ? target.copy() : from->Canvas();

  // Cuts a block along one axis to the source, then to the target, moving
  // both origins.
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

  if (from->ratio != d->ratio) {
    // Surfaces of different ratios: the block is scaled, pixel by pixel. It
    // is cut to both surfaces in logical pixels first, so that blocks far
    // outside them (coordinates anywhere in the 32-bit range, times the
    // ratio) never make a device rectangle beyond what a QRect holds.
    Int64 lx = x, ly = y, lsx = sx, lsy = sy, lw = w, lh = h;
    clipAxis(lx, lsx, lw, from->logicalWidth, d->logicalWidth);
    clipAxis(ly, lsy, lh, from->logicalHeight, d->logicalHeight);
    if (lw <= 0 || lh <= 0) return;
    const QRect to = d->DeviceRect(lx, ly, lx + lw, ly + lh);
    d->Settle(to);
    QPainter& p = d->Painter();
    p.resetTransform();
    const QRect fromRect = from->DeviceRect(lsx, lsy, lsx + lw, lsy + lh);
    p.drawImage(to, src, fromRect);
    d->Touched(to);
    d->NotifyChanged(to);
    return;
  }

  // The block in device pixels, cut to both images.
  Int64 dx = d->Device(x), dy = d->Device(y), srcX = d->Device(sx), srcY = d->Device(sy);
  Int64 cw = d->Device(Int64{x} + w) - dx, ch = d->Device(Int64{y} + h) - dy;
  clipAxis(dx, srcX, cw, src.width(), target.width());
  clipAxis(dy, srcY, ch, src.height(), target.height());
  if (cw <= 0 || ch <= 0) return;

  // Pixels are copied row by row, unchanged; the open painter is ended first
  // so the copy lands after everything drawn before it.
  const QRect changed(static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(cw),
                      static_cast<int>(ch));
  d->Overwritten(changed);
  d->EndPainter();
  const std::size_t rowBytes = static_cast<std::size_t>(cw) * 4;
  for (int row = 0; row < ch; ++row) {
    std::memcpy(target.scanLine(static_cast<int>(dy) + row) + dx * 4,
                src.constScanLine(static_cast<int>(srcY) + row) + srcX * 4, rowBytes);
  }
  d->Touched(changed);
  d->NotifyChanged(changed);
}

// ---- QtGraphicsDriver -------------------------------------------------------

QtGraphicsDriver::QtGraphicsDriver() : d(std::make_shared<QtDriverSettings>()) {}
QtGraphicsDriver::~QtGraphicsDriver() = default;

std::unique_ptr<vcl::TCanvasDevice> QtGraphicsDriver::CreateBitmapDevice() {
  return createDevice();
}

std::unique_ptr<QtRasterDevice> QtGraphicsDriver::createDevice() {
  return std::unique_ptr<QtRasterDevice>(new QtRasterDevice(d));  // its constructor is private
}

void QtGraphicsDriver::setPalette(const QPalette& palette) {
  d->palette = palette;
  ++d->revision;
}

void QtGraphicsDriver::clearPalette() {
  d->palette.reset();
  ++d->revision;
}

std::optional<QPalette> QtGraphicsDriver::palette() const { return d->palette; }

void QtGraphicsDriver::setDevicePixelRatio(qreal ratio) {
  if (!(ratio >= QtRasterDevice::kMinRatio && ratio <= QtRasterDevice::kMaxRatio)) {
    throw vcl::Exception("Device pixel ratio " + std::to_string(ratio) + " is outside " +
                         std::to_string(QtRasterDevice::kMinRatio) + " to " +
                         std::to_string(QtRasterDevice::kMaxRatio));
  }
  d->devicePixelRatio = ratio;
}

qreal QtGraphicsDriver::devicePixelRatio() const noexcept { return d->devicePixelRatio; }

}  // namespace vclqt
