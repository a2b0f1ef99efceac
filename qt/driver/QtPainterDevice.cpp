// SPDX-License-Identifier: MIT
// The Qt painter driver: the canvas primitives as vector shapes and text on a
// QPainter, and the recording bitmaps that a paint on such a device copies from.
#include "hebdora/qt/driver/QtPainterDevice.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LineRaster.h"
#include "RasterDevicePrivate.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "hebdora/qt/host/Convert.h"
#include "vcl50/SysUtils.h"

namespace vclqt {

namespace {

using vcl::Int64;
using vcl::Integer;

// Text placed farther away than this is outside any page and outside the
// range in which the paint engines place glyphs exactly.
constexpr Int64 kMaxTextCoordinate = Int64{1} << 24;
constexpr Int64 kUnbounded = Int64{1} << 40;

// A rectangle of pixels, left/top inclusive, right/bottom exclusive, in a
// range where no sum of two coordinates overflows.
struct Box {
  Int64 left = 0, top = 0, right = 0, bottom = 0;

  bool Empty() const noexcept { return right <= left || bottom <= top; }
  Box Intersected(const Box& o) const noexcept {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
            std::min(bottom, o.bottom)};
  }
  Box Shifted(Int64 dx, Int64 dy) const noexcept {
    return {left + dx, top + dy, right + dx, bottom + dy};
  }
  bool Contains(const Box& o) const noexcept {
    return o.left >= left && o.top >= top && o.right <= right && o.bottom <= bottom;
  }
  QRectF ToRectF(Int64 dx, Int64 dy) const {
    return QRectF(static_cast<qreal>(left + dx), static_cast<qreal>(top + dy),
                  static_cast<qreal>(right - left), static_cast<qreal>(bottom - top));
  }
};

constexpr Box kEverywhere{-kUnbounded, -kUnbounded, kUnbounded, kUnbounded};

Int64 Clamp64(Int64 v, Int64 lo, Int64 hi) { return std::min(std::max(v, lo), hi); }

QColor Resolve(vcl::TColor color, const std::optional<QPalette>& palette) {
  if (!vcl::IsSystemColor(color)) return ResolveColor(color, QPalette());
  return palette ? ResolveColor(color, *palette) : ResolveColor(color);
}

// What a recording surface keeps of one primitive: the state it was drawn in,
// with system colours already resolved, and where it goes.
struct Operation {
  enum class Kind : std::uint8_t { Rectangle, TextOut, TextRect, Line };
  Kind kind = Kind::Rectangle;
  vcl::TFont font;
  vcl::TBrush brush;
  vcl::TPen pen;
  vcl::TRect rect;   // Rectangle, TextRect; a Line from (Left, Top) to (Right, Bottom)
  vcl::TPoint at;    // TextOut, TextRect
  vcl::String text;  // TextOut, TextRect
  // Set by copies between recording surfaces: the primitive is cut to clip
  // (in its own coordinates) and moved by (dx, dy).
  Box clip = kEverywhere;
  Int64 dx = 0, dy = 0;
};

// Lines are lit as QtRasterDevice lights them (LineRaster.h), each run of
// pixels reaching `fill` as one box; only what can touch `bounds` is walked.
template <typename Fill>
void WalkLine(vcl::TPoint from, vcl::TPoint to, Int64 width, vcl::TPenStyle style,
              const Box& bounds, Fill&& fill) {
  detail::RasterLine(from, to, style, width,
                     detail::LineBox{bounds.left, bounds.top, bounds.right, bounds.bottom},
                     [&](const detail::LineBox& b) {
                       fill(Box{b.left, b.top, b.right, b.bottom});
                     });
}

}  // namespace

// ---- QtPictureDevice ----------------------------------------------------------

class VCL50QT_NO_EXPORT QtPictureDevice::Private {
 public:
  // The key a picture device answers KindState with this state for.
  static const char kKind;

  int m_width = 0;
  int m_height = 0;
  std::optional<QPalette> m_palette;
  std::vector<Operation> m_operations;
  // Drawing from m_epoch on has covered these x ranges of the whole height
  // opaquely; once they cover the full width, everything before is hidden.
  std::size_t m_epoch = 0;
  std::vector<std::pair<Int64, Int64>> m_covered;
  // Some drawing has covered the surface completely: its white start is hidden.
  bool m_opaque = false;

  Box Area() const noexcept { return {0, 0, m_width, m_height}; }

  void Record(Operation::Kind kind, const vcl::TCanvas& canvas, Operation op) {
    op.kind = kind;
    op.font = canvas.Font();
    op.brush = canvas.Brush();
    op.pen = canvas.Pen();
    op.font.Color = ToTColor(Resolve(op.font.Color, m_palette));
    op.brush.Color = ToTColor(Resolve(op.brush.Color, m_palette));
    op.pen.Color = ToTColor(Resolve(op.pen.Color, m_palette));
    m_operations.push_back(std::move(op));
  }

  void Clear() {
    m_operations.clear();
    m_epoch = 0;
    m_covered.clear();
    m_opaque = false;
  }

  // A rectangle just recorded: one that fills the whole height opaquely adds
  // its columns to the cover of the current epoch.
  void NoteCover(const vcl::TCanvas& canvas, Integer x1, Integer y1, Integer x2, Integer y2) {
    const vcl::TPen& pen = canvas.Pen();
    const bool opaque =
        canvas.Brush().Style == vcl::TBrushStyle::bsSolid &&
        (pen.Style == vcl::TPenStyle::psSolid || pen.Style == vcl::TPenStyle::psClear) &&
        pen.Mode == vcl::TPenMode::pmCopy;
    if (!opaque || y1 > 0 || y2 < m_height || m_width <= 0) return;
    const Int64 left = std::max<Int64>(x1, 0);
    const Int64 right = std::min<Int64>(x2, m_width);
    if (right <= left) return;
    m_covered.emplace_back(left, right);
    std::sort(m_covered.begin(), m_covered.end());
    std::vector<std::pair<Int64, Int64>> merged;
    for (const auto& span : m_covered) {
      if (!merged.empty() && span.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, span.second);
      } else {
        merged.push_back(span);
      }
    }
    m_covered = std::move(merged);
    if (m_covered.size() == 1 && m_covered[0].first == 0 && m_covered[0].second == m_width) {
      m_operations.erase(m_operations.begin(),
                         m_operations.begin() + static_cast<std::ptrdiff_t>(m_epoch));
      m_epoch = m_operations.size();
      m_covered.clear();
      m_opaque = true;
    }
  }
};

QtPictureDevice::QtPictureDevice() : d(std::make_unique<Private>()) {}
QtPictureDevice::~QtPictureDevice() = default;

const char QtPictureDevice::Private::kKind = 0;

void* QtPictureDevice::KindState(const void* kind) noexcept {
  return kind == &Private::kKind ? d.get() : nullptr;
}

int QtPictureDevice::Width() const noexcept { return d->m_width; }
int QtPictureDevice::Height() const noexcept { return d->m_height; }
std::size_t QtPictureDevice::Operations() const noexcept { return d->m_operations.size(); }
void QtPictureDevice::SetPalette(const QPalette& palette) { d->m_palette = palette; }

void QtPictureDevice::SetSize(Integer width, Integer height) {
  const int w = std::max<Integer>(width, 0);
  const int h = std::max<Integer>(height, 0);
  if (w == d->m_width && h == d->m_height) return;
  d->Clear();
  d->m_width = w;
  d->m_height = h;
}

void QtPictureDevice::Rectangle(const vcl::TCanvas& canvas, Integer x1, Integer y1, Integer x2,
                                Integer y2) {
  if (x2 <= x1 || y2 <= y1 || d->m_width == 0 || d->m_height == 0) return;
  Operation op;
  op.rect = vcl::Rect(x1, y1, x2, y2);
  d->Record(Operation::Kind::Rectangle, canvas, std::move(op));
  d->NoteCover(canvas, x1, y1, x2, y2);
}

void QtPictureDevice::TextOut(const vcl::TCanvas& canvas, Integer x, Integer y,
                              const vcl::String& text) {
  if (text.empty() || d->m_width == 0 || d->m_height == 0) return;
  if (QGuiApplication::instance() == nullptr) {
    throw vcl::Exception("Text cannot be drawn before the application object exists");
  }
  Operation op;
  op.at = {x, y};
  op.text = text;
  d->Record(Operation::Kind::TextOut, canvas, std::move(op));
}

void QtPictureDevice::TextRect(const vcl::TCanvas& canvas, const vcl::TRect& rect, Integer x,
                               Integer y, const vcl::String& text) {
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top || d->m_width == 0 || d->m_height == 0) {
    return;
  }
  if (!text.empty() && QGuiApplication::instance() == nullptr) {
    throw vcl::Exception("Text cannot be drawn before the application object exists");
  }
  Operation op;
  op.rect = rect;
  op.at = {x, y};
  op.text = text;
  d->Record(Operation::Kind::TextRect, canvas, std::move(op));
}

void QtPictureDevice::Line(const vcl::TCanvas& canvas, vcl::TPoint from, vcl::TPoint to) {
  if (canvas.Pen().Style == vcl::TPenStyle::psClear || from == to || d->m_width == 0 ||
      d->m_height == 0) {
    return;
  }
  Operation op;
  op.rect = vcl::Rect(from.X, from.Y, to.X, to.Y);
  d->Record(Operation::Kind::Line, canvas, std::move(op));
}

void QtPictureDevice::CopyRect(Integer x, Integer y, Integer w, Integer h,
                               vcl::TCanvasDevice& source, Integer sx, Integer sy) {
  auto* from = static_cast<Private*>(source.KindState(&Private::kKind));
  if (from == nullptr || w <= 0 || h <= 0) return;
  const Int64 ox = Int64{x} - sx;
  const Int64 oy = Int64{y} - sy;
  // The block in the source's coordinates, as far as both surfaces hold it.
  const Box block =
      Box{x, y, Int64{x} + w, Int64{y} + h}.Intersected(d->Area()).Shifted(-ox, -oy).Intersected(
          from->Area());
  if (block.Empty()) return;
  // A snapshot: copying from this surface itself appends to the same list.
  const std::vector<Operation> ops = from->m_operations;
  const bool white = !from->m_opaque;
  if (white) {
    Operation base;
    base.kind = Operation::Kind::Rectangle;
    base.brush.Color = vcl::clWhite;
    base.pen.Style = vcl::TPenStyle::psClear;
    base.rect =
        vcl::Rect(static_cast<Integer>(block.left + ox), static_cast<Integer>(block.top + oy),
                  static_cast<Integer>(block.right + ox), static_cast<Integer>(block.bottom + oy));
    d->m_operations.push_back(base);
  }
  for (Operation op : ops) {
    // op's own coordinates -> the source's by (op.dx, op.dy) -> this by (ox, oy).
    op.clip = op.clip.Intersected(block.Shifted(-op.dx, -op.dy));
    if (op.clip.Empty()) continue;
    op.dx += ox;
    op.dy += oy;
    d->m_operations.push_back(std::move(op));
  }
}

// ---- QtPainterDevice ----------------------------------------------------------

class VCL50QT_NO_EXPORT QtPainterDevice::Private {
 public:
  Private(QPainter& painter, int width, int height)
      : m_painter(painter), m_area{0, 0, std::max(width, 0), std::max(height, 0)}, m_clip(m_area) {
    QPaintEngine* engine = painter.paintEngine();
    m_svg = engine != nullptr && engine->type() == QPaintEngine::SVG;
    m_rasterOps = engine != nullptr && engine->hasFeature(QPaintEngine::RasterOpModes);
  }

  QPainter& m_painter;
  const Box m_area;
  std::optional<QPalette> m_palette;
  bool m_svg = false;
  bool m_rasterOps = false;
  // Where the primitive being drawn goes: cut to m_clip in its own
  // coordinates, then moved by (m_dx, m_dy) onto the painter. A replay of a
  // recording narrows the clip and adds the offset of the copy.
  Box m_clip;
  Int64 m_dx = 0, m_dy = 0;
  // The surface the primitive was drawn on, in its own coordinates: this
  // device's area, or that of the recording being replayed. Text whose cell
  // lies beyond it is not drawn, as the raster device does not draw it.
  Box m_surface = m_area;

  struct FontEntry {
    explicit FontEntry(const vcl::TFont& f)
        : name(f.Name),
          size(f.Size),
          style(f.Style),
          font(ToQFont(f)),
          metrics(font),
          ascent(metrics.ascent()),
          height(metrics.height()) {}
    bool Matches(const vcl::TFont& f) const {
      return f.Size == size && f.Style == style && f.Name == name;
    }
    vcl::String name;
    Integer size;
    vcl::TFontStyles style;
    QFont font;
    QFontMetrics metrics;
    int ascent;
    int height;
  };
  // The fonts met so far, most recent first; a paint uses two or three.
  std::vector<std::unique_ptr<FontEntry>> m_fonts;

  QColor Color(vcl::TColor c) const { return Resolve(c, m_palette); }

  const FontEntry& Font(const vcl::TFont& font) {
    auto it = std::find_if(m_fonts.begin(), m_fonts.end(),
                           [&](const std::unique_ptr<FontEntry>& e) { return e->Matches(font); });
    if (it == m_fonts.end()) {
      if (QGuiApplication::instance() == nullptr) {
        throw vcl::Exception("Text cannot be drawn before the application object exists");
      }
      if (m_fonts.size() >= 4) m_fonts.pop_back();
      m_fonts.insert(m_fonts.begin(), std::make_unique<FontEntry>(font));
    } else {
      std::rotate(m_fonts.begin(), it, it + 1);
    }
    return *m_fonts.front();
  }

  void SetMode(vcl::TPenMode mode) {
    if (!m_rasterOps) return;
    switch (mode) {
      case vcl::TPenMode::pmCopy:
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
      case vcl::TPenMode::pmNot:
        m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        break;
      case vcl::TPenMode::pmXor:
        m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    }
  }

  void Fill(const Box& box, const QColor& color) {
    const Box visible = box.Intersected(m_clip);
    if (visible.Empty()) return;
    m_painter.fillRect(visible.ToRectF(m_dx, m_dy), color);
  }

  // Text with the top-left of its cell at (x, y), cut to clip. Glyphs that
  // overhang their cell are drawn as far as the clip reaches, as on the
  // raster device; only an SVG generator, which ignores clipping, gets a text
  // whose cell lies inside the clip as text and any other as the outline of
  // its visible part. `bounds`: where the raster device would look for the
  // cell (its image, or the TextRect's rectangle on it).
  void Text(const FontEntry& f, Int64 x, Int64 y, const QString& text, int advance,
            const QColor& color, const Box& bounds, const Box& clip) {
    if (x < -kMaxTextCoordinate || x > kMaxTextCoordinate || y < -kMaxTextCoordinate ||
        y > kMaxTextCoordinate) {
      return;
    }
    if (x >= bounds.right || y >= bounds.bottom || y + f.height <= bounds.top) return;
    const Box cell{x, y, x + advance, y + f.height};
    // No glyph reaches farther than a line height beyond its cell.
    const Box reach{cell.left - f.height, cell.top - f.height, cell.right + f.height,
                    cell.bottom + f.height};
    const Box visible = reach.Intersected(clip);
    if (visible.Empty()) return;
    const QPointF baseline(static_cast<qreal>(x + m_dx), static_cast<qreal>(y + f.ascent + m_dy));
    if (m_svg ? clip.Contains(cell) : clip.Contains(reach)) {
      m_painter.setFont(f.font);
      m_painter.setPen(color);
      m_painter.drawText(baseline, text);
    } else if (m_svg) {
      // The SVG generator drops clipping: the visible part goes as an outline.
      QPainterPath glyphs;
      glyphs.addText(baseline, f.font, text);
      QPainterPath window;
      window.addRect(visible.ToRectF(m_dx, m_dy));
      m_painter.fillPath(glyphs.intersected(window), color);
    } else {
      m_painter.save();
      m_painter.setClipRect(visible.ToRectF(m_dx, m_dy), Qt::IntersectClip);
      m_painter.setFont(f.font);
      m_painter.setPen(color);
      m_painter.drawText(baseline, text);
      m_painter.restore();
    }
  }

  void Rectangle(const vcl::TCanvas& canvas, Int64 x1, Int64 y1, Int64 x2, Int64 y2) {
    if (x2 <= x1 || y2 <= y1) return;
    const vcl::TPen& pen = canvas.Pen();
    const vcl::TBrush& brush = canvas.Brush();
    const bool outline = pen.Style != vcl::TPenStyle::psClear;
    const bool fill = brush.Style != vcl::TBrushStyle::bsClear;
    if (!outline && !fill) return;
    const Int64 penWidth = outline ? Clamp64(pen.Width, 1, 1 << 16) : 0;
    const Box area{x1, y1, x2, y2};
    if (area.Intersected(m_clip).Empty()) return;
    const Int64 w = x2 - x1;
    const Int64 h = y2 - y1;
    const Int64 t = std::min({penWidth, (w + 1) / 2, (h + 1) / 2});
    SetMode(pen.Mode);
    if (fill) Fill({x1 + t, y1 + t, x2 - t, y2 - t}, Color(brush.Color));
    if (outline) {
      const QColor penColor = Color(pen.Color);
      if (pen.Style == vcl::TPenStyle::psSolid) {
        // Four bands that never overlap, as on the raster device.
        const Int64 bottomBand = std::min(t, h - t);
        const Int64 rightBand = std::min(t, w - t);
        Fill({x1, y1, x2, y1 + t}, penColor);
        if (bottomBand > 0) Fill({x1, y2 - bottomBand, x2, y2}, penColor);
        Fill({x1, y1 + t, x1 + t, y2 - bottomBand}, penColor);
        if (rightBand > 0) Fill({x2 - rightBand, y1 + t, x2, y2 - bottomBand}, penColor);
      } else {
        // Dashed and dotted outlines: each ring of the outline walked as four
        // one-pixel lines in the pen's pattern.
        for (Int64 i = 0; i < t; ++i) {
          const Box ring{x1 + i, y1 + i, x2 - i, y2 - i};
          if (ring.Empty()) break;
          const auto edge = [&](Int64 ax, Int64 ay, Int64 bx, Int64 by) {
            WalkLine({static_cast<Integer>(ax), static_cast<Integer>(ay)},
                     {static_cast<Integer>(bx), static_cast<Integer>(by)}, 1, pen.Style, m_clip,
                     [&](const Box& b) { Fill(b, penColor); });
          };
          const Int64 r = ring.right - 1;
          const Int64 b = ring.bottom - 1;
          if (ring.right - ring.left == 1 || ring.bottom - ring.top == 1) {
            Fill(ring, penColor);
            continue;
          }
          edge(ring.left, ring.top, r, ring.top);
          edge(r, ring.top, r, b);
          edge(r, b, ring.left, b);
          edge(ring.left, b, ring.left, ring.top);
        }
      }
    }
    SetMode(vcl::TPenMode::pmCopy);
  }

  void TextOut(const vcl::TCanvas& canvas, Int64 x, Int64 y, const vcl::String& text) {
    if (text.empty()) return;
    const FontEntry& f = Font(canvas.Font());
    if (x >= m_surface.right || y >= m_surface.bottom || y + f.height <= m_surface.top) return;
    const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const int advance = f.metrics.horizontalAdvance(q);
    if (x + advance <= m_surface.left) return;
    const Box cell{x, y, x + advance, y + f.height};
    if (canvas.Brush().Style == vcl::TBrushStyle::bsSolid) Fill(cell, Color(canvas.Brush().Color));
    Text(f, x, y, q, advance, Color(canvas.Font().Color), m_surface, m_clip);
  }

  void TextRect(const vcl::TCanvas& canvas, const vcl::TRect& rect, Int64 x, Int64 y,
                const vcl::String& text) {
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
    const Box area = Box{rect.Left, rect.Top, rect.Right, rect.Bottom}.Intersected(m_clip);
    if (area.Empty()) return;
    if (canvas.Brush().Style == vcl::TBrushStyle::bsSolid) Fill(area, Color(canvas.Brush().Color));
    if (text.empty()) return;
    const FontEntry& f = Font(canvas.Font());
    const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const Box bounds = Box{rect.Left, rect.Top, rect.Right, rect.Bottom}.Intersected(m_surface);
    Text(f, x, y, q, f.metrics.horizontalAdvance(q), Color(canvas.Font().Color), bounds, area);
  }

  void Line(const vcl::TCanvas& canvas, vcl::TPoint from, vcl::TPoint to) {
    const vcl::TPen& pen = canvas.Pen();
    if (pen.Style == vcl::TPenStyle::psClear || from == to) return;
    const QColor color = Color(pen.Color);
    SetMode(pen.Mode);
    WalkLine(from, to, Clamp64(pen.Width, 1, 256), pen.Style, m_clip,
             [&](const Box& b) { Fill(b, color); });
    SetMode(vcl::TPenMode::pmCopy);
  }

  // Draws what a recording holds, its block `visible` (in the recording's
  // coordinates) moved by (ox, oy).
  void Replay(const QtPictureDevice::Private& picture, const Box& visible, Int64 ox, Int64 oy) {
    const Box savedClip = m_clip, savedSurface = m_surface;
    const Int64 savedDx = m_dx, savedDy = m_dy;
    m_dx += ox;
    m_dy += oy;
    m_clip = visible;
    if (!picture.m_opaque) Fill(visible, Qt::white);
    vcl::TCanvas canvas;
    for (const Operation& op : picture.m_operations) {
      const Box clip = visible.Shifted(-op.dx, -op.dy).Intersected(op.clip);
      if (clip.Empty()) continue;
      m_clip = clip;
      m_surface = picture.Area().Shifted(-op.dx, -op.dy).Intersected(op.clip);
      m_dx = savedDx + ox + op.dx;
      m_dy = savedDy + oy + op.dy;
      canvas.SetFont(op.font);
      canvas.SetBrush(op.brush);
      canvas.SetPen(op.pen);
      switch (op.kind) {
        case Operation::Kind::Rectangle:
          Rectangle(canvas, op.rect.Left, op.rect.Top, op.rect.Right, op.rect.Bottom);
          break;
        case Operation::Kind::TextOut:
          TextOut(canvas, op.at.X, op.at.Y, op.text);
          break;
        case Operation::Kind::TextRect:
          TextRect(canvas, op.rect, op.at.X, op.at.Y, op.text);
          break;
        case Operation::Kind::Line:
          Line(canvas, {op.rect.Left, op.rect.Top}, {op.rect.Right, op.rect.Bottom});
          break;
      }
    }
    m_clip = savedClip;
    m_surface = savedSurface;
    m_dx = savedDx;
    m_dy = savedDy;
  }
};

QtPainterDevice::QtPainterDevice(QPainter& painter, int width, int height)
    : d(std::make_unique<Private>(painter, width, height)) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
}

QtPainterDevice::~QtPainterDevice() {
  if (d->m_painter.isActive()) d->m_painter.restore();
}

int QtPainterDevice::Width() const noexcept { return static_cast<int>(d->m_area.right); }
int QtPainterDevice::Height() const noexcept { return static_cast<int>(d->m_area.bottom); }
void QtPainterDevice::SetPalette(const QPalette& palette) { d->m_palette = palette; }

void QtPainterDevice::Rectangle(const vcl::TCanvas& canvas, Integer x1, Integer y1, Integer x2,
                                Integer y2) {
  d->Rectangle(canvas, x1, y1, x2, y2);
}

void QtPainterDevice::TextOut(const vcl::TCanvas& canvas, Integer x, Integer y,
                              const vcl::String& text) {
  d->TextOut(canvas, x, y, text);
}

void QtPainterDevice::TextRect(const vcl::TCanvas& canvas, const vcl::TRect& rect, Integer x,
                               Integer y, const vcl::String& text) {
  d->TextRect(canvas, rect, x, y, text);
}

void QtPainterDevice::Line(const vcl::TCanvas& canvas, vcl::TPoint from, vcl::TPoint to) {
  d->Line(canvas, from, to);
}

void QtPainterDevice::CopyRect(Integer x, Integer y, Integer w, Integer h,
                               vcl::TCanvasDevice& source, Integer sx, Integer sy) {
  if (w <= 0 || h <= 0) return;
  const Int64 ox = Int64{x} - sx;
  const Int64 oy = Int64{y} - sy;
  const Box target = Box{x, y, Int64{x} + w, Int64{y} + h}.Intersected(d->m_clip);
  if (target.Empty()) return;
  if (auto* picture = static_cast<QtPictureDevice::Private*>(
          source.KindState(&QtPictureDevice::Private::kKind))) {
    const Box visible = target.Shifted(-ox, -oy).Intersected(picture->Area());
    if (!visible.Empty()) d->Replay(*picture, visible, ox, oy);
  } else if (auto* raster = static_cast<QtRasterDevice::Private*>(
                 source.KindState(&QtRasterDevice::Private::kKind))) {
    const QImage& image = raster->Finish();
    const Box visible = target.Shifted(-ox, -oy).Intersected({0, 0, image.width(), image.height()});
    if (visible.Empty()) return;
    d->m_painter.drawImage(visible.ToRectF(ox + d->m_dx, oy + d->m_dy), image,
                           visible.ToRectF(0, 0));
  }
}

// ---- QtPainterDriver ----------------------------------------------------------

class VCL50QT_NO_EXPORT QtPainterDriver::Private {
 public:
  std::optional<QPalette> m_palette;
};

QtPainterDriver::QtPainterDriver() : d(std::make_unique<Private>()) {}
QtPainterDriver::QtPainterDriver(const QPalette& palette) : QtPainterDriver() {
  d->m_palette = palette;
}
QtPainterDriver::~QtPainterDriver() = default;

std::unique_ptr<vcl::TCanvasDevice> QtPainterDriver::CreateBitmapDevice() {
  auto device = std::make_unique<QtPictureDevice>();
  if (d->m_palette) device->SetPalette(*d->m_palette);
  return device;
}

}  // namespace vclqt
