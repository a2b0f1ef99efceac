#include "TextCache.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstring>

#include "hebdora/qt/driver/QtRasterDevice.h"
#include "vcl50/SysUtils.h"

namespace vclqt::detail {

namespace {
// A text block is at most this many bytes, margins included; longer texts are
// drawn directly.
constexpr qsizetype kMaxScratchBytes = qsizetype{1} << 20;
}  // namespace

FontEntry::FontEntry(TextCache& cache, const vcl::TFont& font, qreal ratio, std::uint64_t serial)
    : FCache(cache),
      FSerial(serial),
      FName(font.Name),
      FSize(font.Size),
      FStyle(font.Style),
      FRatio(ratio),
      FFont(ToQFont(font)),
      FMetrics(FFont),
      FAscent(FMetrics.ascent()),
      FHeight(FMetrics.height()),
      FDecorated((font.Style & (vcl::fsUnderline | vcl::fsStrikeOut)) != 0) {
  // Most lookups in a picture of more texts than a font keeps miss; with
  // buckets to spare a miss mostly ends at an empty one.
  FTexts.max_load_factor(0.25f);
}

FontEntry::~FontEntry() {
  for (const auto& [key, entry] : FTexts) {
    for (const TextBlock& b : entry.blocks) FCache.FBlockBytes -= b.pixels.size() * 4;
    FCache.FTextBytes -= entry.bytes;
  }
}

bool FontEntry::Sweep() {
  FSweptPicture = FCache.FPicture;
  const auto stale = [&](const TextEntry& e) { return e.lastPicture + 1 < FCache.FPicture; };
  if (std::none_of(FTexts.begin(), FTexts.end(), [&](const auto& t) { return stale(t.second); })) {
    return false;
  }
  if (FCache.FBeforeDrop) FCache.FBeforeDrop();
  for (auto it = FTexts.begin(); it != FTexts.end();) {
    if (!stale(it->second)) {
      ++it;
      continue;
    }
    for (const TextBlock& b : it->second.blocks) FCache.FBlockBytes -= b.pixels.size() * 4;
    FCache.FTextBytes -= it->second.bytes;
    it = FTexts.erase(it);
  }
  return true;
}

TextEntry* FontEntry::Text(const vcl::String& text, bool measured) {
  auto it = FTexts.find(text);
  if (it == FTexts.end()) {
    // A full font (or cache, by bytes) makes room at most once a picture,
    // dropping the texts not drawn in this picture or the one before. When every text it keeps was
    // (a picture of more texts than a font keeps), the new one is drawn
    // without being kept: the kept ones stay, so each repaint finds them
    // again, where replacing them would make every text of such a picture
    // miss in turn.
    if (text.size() > TextCache::kMaxKeptText) return nullptr;
    const std::size_t bytes =
        TextCache::kEntryBytes + TextCache::kBytesPerTextByte * text.size();
    const auto full = [&] {
      return FTexts.size() >= TextCache::kTextsPerFont ||
             FCache.FTextBytes + bytes > TextCache::kTextBytes;
    };
    if (full() && (FSweptPicture == FCache.FPicture || !Sweep() || full())) return nullptr;
    TextEntry entry;
    entry.bytes = bytes;
    FCache.FTextBytes += bytes;
    entry.text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    entry.canKeepLayout = CanKeepLayout(text);
    it = FTexts.emplace(text, std::move(entry)).first;
  }
  TextEntry& entry = it->second;
  entry.lastPicture = FCache.FPicture;
  if (measured && entry.advance < 0) entry.advance = FMetrics.horizontalAdvance(entry.text);
  return &entry;
}

int FontEntry::Advance(const vcl::String& text) const {
  return FMetrics.horizontalAdvance(
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void FontEntry::Place(QPainter& painter, QPoint at) const {
  // At other ratios the text is laid out in logical pixels and rasterised at
  // device resolution, its cell's top-left on a whole device pixel, so that
  // the glyphs are the same wherever the text stands.
  painter.setTransform(QTransform(FRatio, 0, 0, FRatio, at.x(), at.y()));
}

bool FontEntry::CanKeepLayout(const vcl::String& text) const {
  return !FDecorated && std::none_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20;
  });
}

QStaticText FontEntry::Layout(const QString& text) const {
  QStaticText layout(text);
  layout.setTextFormat(Qt::PlainText);
  layout.prepare(FRatio == 1 ? QTransform() : QTransform::fromScale(FRatio, FRatio), FFont);
  return layout;
}

void FontEntry::DrawLayout(QPainter& painter, QPoint at, const QStaticText& layout) const {
  if (FRatio == 1) {
    if (!painter.transform().isIdentity()) painter.resetTransform();
    painter.drawStaticText(at, layout);
  } else {
    Place(painter, at);
    painter.drawStaticText(QPoint(0, 0), layout);
  }
}

void FontEntry::DrawPlain(QPainter& painter, QPoint at, const QString& text) const {
  if (FRatio == 1) {
    if (!painter.transform().isIdentity()) painter.resetTransform();
    painter.drawText(QPoint(at.x(), at.y() + FAscent), text);
  } else {
    Place(painter, at);
    painter.drawText(QPoint(0, FAscent), text);
  }
}

void FontEntry::Draw(QPainter& painter, QPoint at, TextEntry& entry) {
  if (!entry.canKeepLayout) {
    DrawPlain(painter, at, entry.text);
    return;
  }
  if (!entry.layout) entry.layout.emplace(Layout(entry.text));
  DrawLayout(painter, at, *entry.layout);
}

void FontEntry::DrawUncached(QPainter& painter, QPoint at, const vcl::String& text) {
  DrawPlain(painter, at, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void FontEntry::DrawClipped(QPainter& painter, QPoint at, TextEntry* entry,
                            const vcl::String& text, const QRect* clips, int count) {
  std::optional<QStaticText> layout;
  QString plain;
  if (entry == nullptr) {
    plain = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (count > 1 && CanKeepLayout(text)) layout.emplace(Layout(plain));
  }
  for (int i = 0; i < count; ++i) {
    painter.resetTransform();
    painter.setClipRect(clips[i]);
    if (entry != nullptr) {
      Draw(painter, at, *entry);
    } else if (layout) {
      DrawLayout(painter, at, *layout);
    } else {
      DrawPlain(painter, at, plain);
    }
  }
  painter.setClipping(false);
}

const TextBlock* FontEntry::Block(TextEntry& entry, QRgb ink, QRgb background) {
  for (const TextBlock& b : entry.blocks) {
    if (b.ink == ink && b.background == background) return &b;
  }
  if (entry.blocks.size() >= 4) return nullptr;
  if (entry.advance < 0) entry.advance = FMetrics.horizontalAdvance(entry.text);
  // The text is drawn on the background with a margin round its cell wide
  // enough for any overhang of its glyphs; ink that reaches the margin's
  // outer edge makes the block unusable.
  const int margin = static_cast<int>(std::ceil(FHeight * FRatio)) + 4;
  const QSize size(static_cast<int>(std::ceil(entry.advance * FRatio)) + 2 * margin,
                   static_cast<int>(std::ceil(FHeight * FRatio)) + 2 * margin);
  TextBlock block;
  block.ink = ink;
  block.background = background;
  // A block is never larger than the cell with its margins; when that much
  // would exceed the budget the text stays without one (and is not drawn on
  // the scratch image again at every paint only to learn that).
  const qsizetype bound = qsizetype{size.width()} * size.height() * 4;
  if (bound <= kMaxScratchBytes &&
      FCache.FBlockBytes + static_cast<std::size_t>(bound) <= TextCache::BlockBudget(FRatio)) {
    QImage& scratch = FCache.Scratch(size);
    const quint32 bg = 0xFF000000u | background;
    for (int y = 0; y < size.height(); ++y) {
      auto* row = reinterpret_cast<quint32*>(scratch.scanLine(y));
      std::fill(row, row + size.width(), bg);
    }
    {
      QPainter p(&scratch);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setFont(FFont);
      p.setPen(QColor::fromRgb(ink));
      Draw(p, QPoint(margin, margin), entry);
    }
    QRect inked;
    for (int y = 0; y < size.height(); ++y) {
      const auto* row = reinterpret_cast<const quint32*>(scratch.constScanLine(y));
      int x0 = 0;
      while (x0 < size.width() && (row[x0] | 0xFF000000u) == bg) ++x0;
      if (x0 == size.width()) continue;
      int x1 = size.width() - 1;
      while ((row[x1] | 0xFF000000u) == bg) --x1;
      inked |= QRect(x0, y, x1 - x0 + 1, 1);
    }
    const QRect inner(1, 1, size.width() - 2, size.height() - 2);
    if (inked.isEmpty() || inner.contains(inked)) {
      const std::size_t bytes = static_cast<std::size_t>(inked.width()) * inked.height() * 4;
      block.usable = true;
      block.rect = inked.translated(-margin, -margin);
      block.pixels.resize(static_cast<std::size_t>(inked.width()) * inked.height());
      for (int y = 0; y < inked.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(scratch.constScanLine(inked.top() + y));
        std::memcpy(block.pixels.data() + static_cast<std::size_t>(y) * inked.width(),
                    row + inked.left(), static_cast<std::size_t>(inked.width()) * 4);
      }
      FCache.FBlockBytes += bytes;
    }
  }
  entry.blocks.push_back(std::move(block));
  return &entry.blocks.back();
}

TextCache::TextCache() = default;
TextCache::~TextCache() = default;

QImage& TextCache::Scratch(QSize size) {
  if (FScratch.width() < size.width() || FScratch.height() < size.height()) {
    FScratch = QImage(std::max(FScratch.width(), size.width()),
                      std::max(FScratch.height(), size.height()), QImage::Format_RGB32);
  }
  return FScratch;
}

FontEntry& TextCache::Select(const vcl::TFont& font, qreal ratio) {
  if (!FFonts.empty() && FFonts.front()->Matches(font, ratio)) return *FFonts.front();
  auto it = std::find_if(FFonts.begin(), FFonts.end(), [&](const std::unique_ptr<FontEntry>& e) {
    return e->Matches(font, ratio);
  });
  if (it != FFonts.end()) {
    std::rotate(FFonts.begin(), it, it + 1);
    return *FFonts.front();
  }
  if (QGuiApplication::instance() == nullptr) {
    throw vcl::Exception("Text cannot be drawn before the application object exists");
  }
  if (FFonts.size() >= kFonts) {
    if (FBeforeDrop) FBeforeDrop();
    FFonts.pop_back();
  }
  FFonts.insert(FFonts.begin(), std::make_unique<FontEntry>(*this, font, ratio, FNextSerial++));
  return *FFonts.front();
}

}  // namespace vclqt::detail
