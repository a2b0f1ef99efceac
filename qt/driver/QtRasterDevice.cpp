// The Qt raster driver: canvas primitives on a QImage through QPainter.
#include "hebdora/qt/driver/QtRasterDevice.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPen>
#include <QStaticText>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "vcl50/SysUtils.h"

namespace vclqt {

namespace {

using vcl::Int64;
using vcl::Integer;

constexpr int kDotsPerMetre96Dpi = 3780;  // 96 dpi
// Fonts are limited to this pixel size; larger glyphs would only exhaust memory.
constexpr int kMaxFontPixelSize = 1000;
// Text placed farther away than this is outside any image the driver makes and
// outside the fixed-point range of the raster engine.
constexpr Int64 kMaxTextCoordinate = Int64{1} << 24;
// Fonts and texts remembered between primitives, per device.
constexpr std::size_t kFontCacheSize = 4;
constexpr std::size_t kTextCacheSize = 4096;

Int64 Clamp64(Int64 v, Int64 lo, Int64 hi) { return std::min(std::max(v, lo), hi); }

// Classic colours for system colours when no application (and so no palette) exists.
QColor FallbackSystemColor(std::uint32_t index) {
  switch (index) {
    case 0x05: return QColor(255, 255, 255);  // clWindow
    case 0x0D: return QColor(0, 120, 215);    // clHighlight
    case 0x0E: return QColor(255, 255, 255);  // clHighlightText
    case 0x0F: return QColor(240, 240, 240);  // clBtnFace
    case 0x10: return QColor(160, 160, 160);  // clBtnShadow
    case 0x11: return QColor(109, 109, 109);  // clGrayText
    case 0x18: return QColor(255, 255, 225);  // clInfoBk
    default: return QColor(0, 0, 0);
  }
}

}  // namespace

QColor ResolveColor(vcl::TColor color, const QPalette& palette) {
  if (!vcl::IsSystemColor(color)) {
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
  }
  QColor c;
  switch (color & 0x00FFFFFFu) {
    case 0x00: c = palette.color(QPalette::Button); break;           // clScrollBar
    case 0x01: c = palette.color(QPalette::Window); break;           // clBackground
    case 0x02: c = palette.color(QPalette::Highlight); break;        // clActiveCaption
    case 0x03: c = palette.color(QPalette::Mid); break;              // clInactiveCaption
    case 0x04: c = palette.color(QPalette::Window); break;           // clMenu
    case 0x05: c = palette.color(QPalette::Base); break;             // clWindow
    case 0x06: c = palette.color(QPalette::WindowText); break;       // clWindowFrame
    case 0x07: c = palette.color(QPalette::WindowText); break;       // clMenuText
    case 0x08: c = palette.color(QPalette::Text); break;             // clWindowText
    case 0x09: c = palette.color(QPalette::HighlightedText); break;  // clCaptionText
    case 0x0A: c = palette.color(QPalette::Button); break;           // clActiveBorder
    case 0x0B: c = palette.color(QPalette::Button); break;           // clInactiveBorder
    case 0x0C: c = palette.color(QPalette::Dark); break;             // clAppWorkSpace
    case 0x0D: c = palette.color(QPalette::Highlight); break;        // clHighlight
    case 0x0E: c = palette.color(QPalette::HighlightedText); break;  // clHighlightText
    case 0x0F: c = palette.color(QPalette::Button); break;           // clBtnFace
    case 0x10: c = palette.color(QPalette::Dark); break;             // clBtnShadow
    case 0x11: c = palette.color(QPalette::Disabled, QPalette::Text); break;  // clGrayText
    case 0x12: c = palette.color(QPalette::ButtonText); break;       // clBtnText
    case 0x13: c = palette.color(QPalette::Disabled, QPalette::WindowText); break;  // clInactiveCaptionText
    case 0x14: c = palette.color(QPalette::Light); break;            // clBtnHighlight
    case 0x15: c = palette.color(QPalette::Shadow); break;           // cl3DDkShadow
    case 0x16: c = palette.color(QPalette::Midlight); break;         // cl3DLight
    case 0x17: c = palette.color(QPalette::ToolTipText); break;      // clInfoText
    case 0x18: c = palette.color(QPalette::ToolTipBase); break;      // clInfoBk
    default: c = palette.color(QPalette::Text); break;
  }
  // The image has no alpha channel; a translucent palette entry is shown opaque.
  c.setAlpha(255);
  return c;
}

QColor ResolveColor(vcl::TColor color) {
  if (vcl::IsSystemColor(color) && QGuiApplication::instance() == nullptr) {
    return FallbackSystemColor(color & 0x00FFFFFFu);
  }
  if (!vcl::IsSystemColor(color)) return ResolveColor(color, QPalette());
  return ResolveColor(color, QGuiApplication::palette());
}

int PixelSizeForPoints(Integer points) {
  // round(|pt| * 96 / 72) = round(4|pt| / 3); a third never rounds half-way.
  Int64 magnitude = points < 0 ? -static_cast<Int64>(points) : static_cast<Int64>(points);
  if (magnitude == 0) magnitude = 8;  // size 0: the default font size
  const Int64 pixels = (4 * magnitude + 1) / 3;
  return static_cast<int>(Clamp64(pixels, 1, kMaxFontPixelSize));
}

QFont ToQFont(const vcl::TFont& font) {
  QFont f(QString::fromStdString(font.Name));
  f.setPixelSize(PixelSizeForPoints(font.Size));
  f.setBold((font.Style & vcl::fsBold) != 0);
  f.setItalic((font.Style & vcl::fsItalic) != 0);
  f.setUnderline((font.Style & vcl::fsUnderline) != 0);
  f.setStrikeOut((font.Style & vcl::fsStrikeOut) != 0);
  return f;
}

// ---- QtRasterDevice -------------------------------------------------------------

QtRasterDevice::QtRasterDevice() : QtRasterDevice(0, 0) {}

QtRasterDevice::QtRasterDevice(int width, int height) { SetSize(width, height); }

QtRasterDevice::~QtRasterDevice() { Flush(); }

void QtRasterDevice::Flush() {
  FSystemColorsKnown = 0;
  FPainterFont = nullptr;
  if (FPainter) {
    FPainter->end();
    FPainter.reset();
  }
}

const QImage& QtRasterDevice::Image() {
  Flush();
  return FImage;
}

void QtRasterDevice::SetSize(Integer width, Integer height) {
  const int w = std::max<Integer>(width, 0);
  const int h = std::max<Integer>(height, 0);
  if (!FImage.isNull() && FImage.width() == w && FImage.height() == h) return;
  Flush();
  if (w == 0 || h == 0) {
    FImage = QImage();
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
  FImage = std::move(image);
}

void QtRasterDevice::Fill(const QColor& color) {
  if (FImage.isNull()) return;
  Flush();
  FImage.fill(color);
  NotifyChanged(FImage.rect());
}

QPainter& QtRasterDevice::Painter() {
  if (!FPainter) {
    FPainter = std::make_unique<QPainter>(&FImage);
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setPen(Qt::NoPen);
    FPainterFont = nullptr;
    FSystemColorsKnown = 0;  // the palette may have changed since the last painter
  }
  return *FPainter;
}

QColor QtRasterDevice::Resolve(vcl::TColor color) {
  if (!vcl::IsSystemColor(color)) return ResolveColor(color, QPalette());
  const std::uint32_t index = color & 0x00FFFFFFu;
  const std::uint32_t bit = index < 32 ? (1u << index) : 0;
  if ((FSystemColorsKnown & bit) != 0) return QColor::fromRgb(FSystemColors[index]);
  const QColor c = FPalette ? ResolveColor(color, *FPalette) : ResolveColor(color);
  if (bit != 0) {
    FSystemColors[index] = c.rgb();
    FSystemColorsKnown |= bit;
  }
  return c;
}

struct QtRasterDevice::TextEntry {
  QString text;
  int advance = -1;  // not measured yet
  // The glyph layout, kept so that repeated texts are not shaped again. Only
  // for single-line text in fonts without underline or strike-out, where it
  // gives exactly the pixels of QPainter::drawText.
  bool canKeepLayout = false;
  std::optional<QStaticText> layout;
};

struct QtRasterDevice::FontEntry {
  explicit FontEntry(const vcl::TFont& f)
      : name(f.Name), size(f.Size), style(f.Style), font(ToQFont(f)), metrics(font),
        ascent(metrics.ascent()), height(metrics.height()),
        decorated((f.Style & (vcl::fsUnderline | vcl::fsStrikeOut)) != 0) {}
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
  bool decorated;
  std::unordered_map<std::string, TextEntry> texts;
};

void QtRasterDevice::SelectFont(const vcl::TFont& font) {
  if (FFont == nullptr || !FFont->Matches(font)) {
    auto it = std::find_if(FFonts.begin(), FFonts.end(),
                           [&](const std::unique_ptr<FontEntry>& e) { return e->Matches(font); });
    if (it == FFonts.end()) {
      if (QGuiApplication::instance() == nullptr) {
        throw vcl::Exception("Text cannot be drawn before the application object exists");
      }
      if (FFonts.size() >= kFontCacheSize) {
        if (FPainterFont == FFonts.back().get()) FPainterFont = nullptr;
        FFonts.pop_back();
      }
      FFonts.insert(FFonts.begin(), std::make_unique<FontEntry>(font));
    } else {
      std::rotate(FFonts.begin(), it, it + 1);
    }
    FFont = FFonts.front().get();
  }
  if (FPainterFont != FFont) {
    Painter().setFont(FFont->font);
    FPainterFont = FFont;
  }
}

QtRasterDevice::TextEntry& QtRasterDevice::Text(const vcl::String& text, bool measured) {
  auto& texts = FFont->texts;
  auto it = texts.find(text);
  if (it == texts.end()) {
    if (texts.size() >= kTextCacheSize) texts.clear();
    TextEntry entry;
    entry.text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    entry.canKeepLayout =
        !FFont->decorated &&
        std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    it = texts.emplace(text, std::move(entry)).first;
  }
  if (measured && it->second.advance < 0) {
    it->second.advance = FFont->metrics.horizontalAdvance(it->second.text);
  }
  return it->second;
}

void QtRasterDevice::NotifyChanged(const QRect& area) {
  if (!FChanged) return;
  const QRect visible = area.intersected(FImage.rect());
  if (!visible.isEmpty()) FChanged(visible);
}

void QtRasterDevice::SetPenMode(QPainter& painter, vcl::TPenMode mode) {
  switch (mode) {
    case vcl::TPenMode::pmCopy: painter.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    case vcl::TPenMode::pmNot: painter.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    case vcl::TPenMode::pmXor: painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
  }
}

void QtRasterDevice::Rectangle(const vcl::TCanvas& canvas, Integer x1, Integer y1, Integer x2,
                               Integer y2) {
  if (x2 <= x1 || y2 <= y1 || FImage.isNull()) return;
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
  const Int64 left = Clamp64(x1, -margin, FImage.width() + margin);
  const Int64 right = Clamp64(x2, -margin, FImage.width() + margin);
  const Int64 top = Clamp64(y1, -margin, FImage.height() + margin);
  const Int64 bottom = Clamp64(y2, -margin, FImage.height() + margin);
  const QRect area(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                   static_cast<int>(bottom - top));
  if (!area.intersects(FImage.rect())) return;

  QPainter& p = Painter();
  SetPenMode(p, pen.Mode);
  const int w = area.width();
  const int h = area.height();
  const int t = static_cast<int>(std::min<Int64>({penWidth, (w + 1) / 2, (h + 1) / 2}));
  if (fill) {
    const QRect inner = area.adjusted(t, t, -t, -t);
    if (inner.width() > 0 && inner.height() > 0) p.fillRect(inner, Resolve(brush.Color));
  }
  if (outline) {
    const QColor penColor = Resolve(pen.Color);
    if (pen.Style == vcl::TPenStyle::psSolid) {
      // Four bands that never overlap, even where the outline is thicker than
      // half the area: pmNot and pmXor must reach each pixel once.
      const int bottomBand = std::min(t, h - t);
      const int rightBand = std::min(t, w - t);
      const int sideHeight = h - t - bottomBand;
      p.fillRect(QRect(area.left(), area.top(), w, t), penColor);
      if (bottomBand > 0) {
        p.fillRect(QRect(area.left(), area.top() + h - bottomBand, w, bottomBand), penColor);
      }
      if (sideHeight > 0) {
        p.fillRect(QRect(area.left(), area.top() + t, t, sideHeight), penColor);
        if (rightBand > 0) {
          p.fillRect(QRect(area.left() + w - rightBand, area.top() + t, rightBand, sideHeight),
                     penColor);
        }
      }
    } else {
      // Dashed and dotted outlines: a pattern pen along the outermost pixels.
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
    }
  }
  if (pen.Mode != vcl::TPenMode::pmCopy) p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  NotifyChanged(area);
}

void QtRasterDevice::Line(const vcl::TCanvas& canvas, vcl::TPoint from, vcl::TPoint to) {
  const vcl::TPen& pen = canvas.Pen();
  if (pen.Style == vcl::TPenStyle::psClear || FImage.isNull() || from == to) return;
  // The line is rasterised here rather than by Qt's stroker, whose choice of
  // the omitted end pixel depends on the direction of the line. Step i of
  // n = max(|dx|, |dy|) steps (0 <= i < n, so the end point is left out)
  // lights the pixel at major0 + i and minor0 + round(i * dMinor / n), a
  // Width x Width square from there down and to the right for wide pens.
  const Int64 width = Clamp64(pen.Width, 1, 256);
  const Int64 dx = Int64{to.X} - from.X;
  const Int64 dy = Int64{to.Y} - from.Y;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const Int64 dMajor = xMajor ? dx : dy;
  const Int64 dMinor = xMajor ? dy : dx;
  const Int64 n = dMajor < 0 ? -dMajor : dMajor;
  const Int64 m = dMinor < 0 ? -dMinor : dMinor;
  const Int64 majorSign = dMajor < 0 ? -1 : 1;
  const Int64 minorSign = dMinor < 0 ? -1 : 1;
  const Int64 major0 = xMajor ? from.X : from.Y;
  const Int64 minor0 = xMajor ? from.Y : from.X;
  const Int64 majorLimit = xMajor ? FImage.width() : FImage.height();
  const Int64 minorLimit = xMajor ? FImage.height() : FImage.width();

  // Only the steps whose pixels can touch the image are walked.
  Int64 first, last;
  if (majorSign > 0) {
    first = std::max<Int64>(0, 1 - width - major0);
    last = std::min<Int64>(n - 1, majorLimit - 1 - major0);
  } else {
    first = std::max<Int64>(0, major0 - (majorLimit - 1));
    last = std::min<Int64>(n - 1, major0 + width - 1);
  }
  if (first > last) return;

  // minor offset of step i = floor((2im + n) / 2n), carried as quotient and
  // remainder so each step is an addition; the start needs 128 bits.
  __extension__ using Int128 = __int128;
  const Int128 start = Int128{2} * first * m + n;
  Int64 q = static_cast<Int64>(start / (Int128{2} * n));
  Int64 r = static_cast<Int64>(start % (Int128{2} * n));

  const QColor color = Resolve(pen.Color);
  QPainter& p = Painter();
  SetPenMode(p, pen.Mode);
  QRect changed;
  auto on = [&](Int64 i) {
    switch (pen.Style) {
      case vcl::TPenStyle::psDash: return i % 24 < 18;
      case vcl::TPenStyle::psDot: return i % 6 < 3;
      default: return true;
    }
  };
  // Runs of steps on one minor coordinate become one fill.
  Int64 runStart = -1, runMinor = 0;
  auto flush = [&](Int64 runEnd) {  // steps runStart..runEnd
    if (runStart < 0) return;
    if (runMinor > -width && runMinor < minorLimit) {
      const Int64 a = major0 + majorSign * runStart;
      const Int64 b = major0 + majorSign * runEnd;
      const int lo = static_cast<int>(std::min(a, b));
      const int len = static_cast<int>((a < b ? b - a : a - b) + width);
      const QRect span = xMajor ? QRect(lo, static_cast<int>(runMinor), len, static_cast<int>(width))
                                : QRect(static_cast<int>(runMinor), lo, static_cast<int>(width), len);
      p.fillRect(span, color);
      changed |= span;
    }
    runStart = -1;
  };
  for (Int64 i = first; i <= last; ++i) {
    const Int64 minor = minor0 + minorSign * q;
    if (!on(i)) {
      flush(i - 1);
    } else if (runStart < 0) {
      runStart = i;
      runMinor = minor;
    } else if (minor != runMinor) {
      flush(i - 1);
      runStart = i;
      runMinor = minor;
    }
    r += 2 * m;
    if (r >= 2 * n) {
      r -= 2 * n;
      ++q;
    }
  }
  flush(last);
  if (pen.Mode != vcl::TPenMode::pmCopy) p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  NotifyChanged(changed);
}

QRect QtRasterDevice::DrawText(const vcl::TCanvas& canvas, Int64 x, Int64 y,
                               const vcl::String& text, const QRect* clip, bool opaqueCell) {
  SelectFont(canvas.Font());
  const int height = FFont->height;
  // Text wholly outside the image (or the clip) is not drawn; only the cell of
  // an opaque text needs its advance, a clipped one is bounded by its rect.
  const QRect bounds = clip != nullptr ? *clip : FImage.rect();
  if (x > bounds.right() || y > bounds.bottom() || y + height <= bounds.top()) return {};
  if (x < -kMaxTextCoordinate || x > kMaxTextCoordinate || y < -kMaxTextCoordinate ||
      y > kMaxTextCoordinate) {
    return {};
  }
  TextEntry& t = Text(text, clip == nullptr);
  if (clip == nullptr && x + t.advance <= 0) return {};
  QPainter& p = Painter();
  QRect cell = bounds;
  if (clip == nullptr) {
    cell = QRect(static_cast<int>(x), static_cast<int>(y), t.advance, height);
    if (opaqueCell) p.fillRect(cell, Resolve(canvas.Brush().Color));
  }
  if (clip != nullptr) p.setClipRect(*clip);
  p.setPen(Resolve(canvas.Font().Color));
  if (t.canKeepLayout) {
    if (!t.layout) {
      t.layout.emplace(t.text);
      t.layout->setTextFormat(Qt::PlainText);
      t.layout->prepare(QTransform(), FFont->font);
    }
    p.drawStaticText(QPoint(static_cast<int>(x), static_cast<int>(y)), *t.layout);
  } else {
    p.drawText(QPoint(static_cast<int>(x), static_cast<int>(y) + FFont->ascent), t.text);
  }
  p.setPen(Qt::NoPen);
  if (clip != nullptr) p.setClipping(false);
  return cell;
}

void QtRasterDevice::TextOut(const vcl::TCanvas& canvas, Integer x, Integer y,
                             const vcl::String& text) {
  if (FImage.isNull() || text.empty()) return;
  const bool opaque = canvas.Brush().Style == vcl::TBrushStyle::bsSolid;
  NotifyChanged(DrawText(canvas, x, y, text, nullptr, opaque));
}

void QtRasterDevice::TextRect(const vcl::TCanvas& canvas, const vcl::TRect& rect, Integer x,
                              Integer y, const vcl::String& text) {
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top || FImage.isNull()) return;
  const Int64 left = std::max<Int64>(rect.Left, 0);
  const Int64 top = std::max<Int64>(rect.Top, 0);
  const Int64 right = std::min<Int64>(rect.Right, FImage.width());
  const Int64 bottom = std::min<Int64>(rect.Bottom, FImage.height());
  if (right <= left || bottom <= top) return;
  const QRect area(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                   static_cast<int>(bottom - top));
  if (canvas.Brush().Style == vcl::TBrushStyle::bsSolid) {
    Painter().fillRect(area, Resolve(canvas.Brush().Color));
  }
  if (!text.empty()) DrawText(canvas, x, y, text, &area, false);
  NotifyChanged(area);
}

void QtRasterDevice::CopyRect(Integer x, Integer y, Integer w, Integer h,
                              vcl::TCanvasDevice& source, Integer sx, Integer sy) {
  auto* from = dynamic_cast<QtRasterDevice*>(&source);
  if (from == nullptr || w <= 0 || h <= 0 || FImage.isNull()) return;
  from->Flush();
  const QImage& src = from->FImage;
  if (src.isNull()) return;

  // Clip the block to the source image, then to this one, moving both origins.
  Int64 dx = x, dy = y, srcX = sx, srcY = sy, cw = w, ch = h;
  auto clipAxis = [](Int64& d, Int64& s, Int64& len, Int64 srcSize, Int64 dstSize) {
    if (s < 0) { d -= s; len += s; s = 0; }
    if (d < 0) { s -= d; len += d; d = 0; }
    len = std::min({len, srcSize - s, dstSize - d});
  };
  clipAxis(dx, srcX, cw, src.width(), FImage.width());
  clipAxis(dy, srcY, ch, src.height(), FImage.height());
  if (cw <= 0 || ch <= 0) return;

  // Pixels are copied row by row, unchanged; the open painter is ended first
  // so the copy lands after everything drawn before it.
  Flush();
  const std::size_t rowBytes = static_cast<std::size_t>(cw) * 4;
  if (from == this) {
    const QImage block = FImage.copy(static_cast<int>(srcX), static_cast<int>(srcY),
                                     static_cast<int>(cw), static_cast<int>(ch));
    for (int row = 0; row < ch; ++row) {
      std::memcpy(FImage.scanLine(static_cast<int>(dy) + row) + dx * 4, block.constScanLine(row),
                  rowBytes);
    }
  } else {
    for (int row = 0; row < ch; ++row) {
      std::memcpy(FImage.scanLine(static_cast<int>(dy) + row) + dx * 4,
                  src.constScanLine(static_cast<int>(srcY) + row) + srcX * 4, rowBytes);
    }
  }
  NotifyChanged(QRect(static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(cw),
                      static_cast<int>(ch)));
}

std::unique_ptr<vcl::TCanvasDevice> QtGraphicsDriver::CreateBitmapDevice() {
  return std::make_unique<QtRasterDevice>();
}

}  // namespace vclqt
