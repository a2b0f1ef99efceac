// SPDX-License-Identifier: MIT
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
    : m_cache(cache),
      m_serial(serial),
      m_name(font.Name),
      m_size(font.Size),
      m_style(font.Style),
      m_ratio(ratio),
      m_font(ToQFont(font)),
      m_metrics(m_font),
      m_ascent(m_metrics.ascent()),
      m_height(m_metrics.height()),
      m_decorated((font.Style & (vcl::fsUnderline | vcl::fsStrikeOut)) != 0) {
  // Most lookups in a picture of more texts than a font keeps miss; with
  // buckets to spare a miss mostly ends at an empty one.
  m_texts.max_load_factor(0.25f);
}

FontEntry::~FontEntry() {
  for (const auto& [key, entry] : m_texts) {
    for (const TextBlock& b : entry.blocks) m_cache.m_blockBytes -= b.pixels.size() * 4;
    m_cache.m_textBytes -= entry.bytes;
  }
}

void FontEntry::Sweep() {
  m_sweptPicture = m_cache.m_picture;
  const auto stale = [&](const TextEntry& e) { return e.lastPicture + 1 < m_cache.m_picture; };
  if (std::none_of(m_texts.begin(), m_texts.end(),
                   [&](const auto& t) { return stale(t.second); })) {
    return;  // nothing to drop, and no reason to have the device draw what it put off
  }
  if (m_cache.m_beforeDrop) m_cache.m_beforeDrop();
  for (auto it = m_texts.begin(); it != m_texts.end();) {
    if (!stale(it->second)) {
      ++it;
      continue;
    }
    for (const TextBlock& b : it->second.blocks) m_cache.m_blockBytes -= b.pixels.size() * 4;
    m_cache.m_textBytes -= it->second.bytes;
    it = m_texts.erase(it);
  }
}

TextEntry* FontEntry::Text(const vcl::String& text, bool measured) {
  auto it = m_texts.find(text);
  if (it == m_texts.end()) {
    if (text.size() > TextCache::kMaxKeptText) return nullptr;
    const std::size_t bytes = TextCache::kEntryBytes + TextCache::kBytesPerTextByte * text.size();
    const auto full = [&] {
      return m_texts.size() >= TextCache::kTextsPerFont ||
             m_cache.m_textBytes + bytes > TextCache::kTextBytes;
    };
    // Invariant: a full font sweeps at most once a picture. When the sweep
    // frees nothing (every text kept was drawn in this picture or the one
    // before) the new text is not kept, so the texts kept stay and a repaint
    // of a picture of more texts than a font keeps finds them again, where
    // replacing them would have every text of it miss in turn.
    if (full()) {
      if (m_sweptPicture == m_cache.m_picture) return nullptr;
      Sweep();
      if (full()) return nullptr;
    }
    TextEntry entry;
    entry.bytes = bytes;
    m_cache.m_textBytes += bytes;
    entry.text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    entry.canKeepLayout = CanKeepLayout(text);
    it = m_texts.emplace(text, std::move(entry)).first;
  }
  TextEntry& entry = it->second;
  entry.lastPicture = m_cache.m_picture;
  if (measured && entry.advance < 0) entry.advance = m_metrics.horizontalAdvance(entry.text);
  return &entry;
}

int FontEntry::Advance(const vcl::String& text) const {
  return m_metrics.horizontalAdvance(
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void FontEntry::Place(QPainter& painter, QPoint at) const {
  // At other ratios the text is laid out in logical pixels and rasterised at
  // device resolution, its cell's top-left on a whole device pixel, so that
  // the glyphs are the same wherever the text stands.
  painter.setTransform(QTransform(m_ratio, 0, 0, m_ratio, at.x(), at.y()));
}

bool FontEntry::CanKeepLayout(const vcl::String& text) {
  if (m_decorated || std::any_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    return false;
  }
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return true;  // ASCII, which every font the driver meets has
  }
  // A character of a fallback font: QStaticText places its glyphs otherwise
  // than drawText does.
  if (!m_own) m_own = QRawFont::fromFont(m_font);
  const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QList<uint> points = q.toUcs4();
  return std::all_of(points.begin(), points.end(),
                     [&](uint c) { return m_own->supportsCharacter(c); });
}

QStaticText FontEntry::Layout(const QString& text) const {
  QStaticText layout(text);
  layout.setTextFormat(Qt::PlainText);
  layout.prepare(m_ratio == 1 ? QTransform() : QTransform::fromScale(m_ratio, m_ratio), m_font);
  return layout;
}

void FontEntry::DrawLayout(QPainter& painter, QPoint at, const QStaticText& layout) const {
  if (m_ratio == 1) {
    if (!painter.transform().isIdentity()) painter.resetTransform();
    painter.drawStaticText(at, layout);
  } else {
    Place(painter, at);
    painter.drawStaticText(QPoint(0, 0), layout);
  }
}

void FontEntry::DrawPlain(QPainter& painter, QPoint at, const QString& text) const {
  if (m_ratio == 1) {
    if (!painter.transform().isIdentity()) painter.resetTransform();
    painter.drawText(QPoint(at.x(), at.y() + m_ascent), text);
  } else {
    Place(painter, at);
    painter.drawText(QPoint(0, m_ascent), text);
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

void FontEntry::DrawClipped(QPainter& painter, QPoint at, TextEntry* entry, const vcl::String& text,
                            const QRect* clips, int count) {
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
  if (entry.advance < 0) entry.advance = m_metrics.horizontalAdvance(entry.text);
  // The text is drawn on the background with a margin round its cell wide
  // enough for any overhang of its glyphs; ink that reaches the margin's
  // outer edge makes the block unusable.
  const int margin = static_cast<int>(std::ceil(m_height * m_ratio)) + 4;
  const QSize size(static_cast<int>(std::ceil(entry.advance * m_ratio)) + 2 * margin,
                   static_cast<int>(std::ceil(m_height * m_ratio)) + 2 * margin);
  TextBlock block;
  block.ink = ink;
  block.background = background;
  // A block is never larger than the cell with its margins; when that much
  // would exceed the budget the text stays without one (and is not drawn on
  // the scratch image again at every paint only to learn that).
  const qsizetype bound = qsizetype{size.width()} * size.height() * 4;
  if (bound <= kMaxScratchBytes &&
      m_cache.m_blockBytes + static_cast<std::size_t>(bound) <= TextCache::BlockBudget(m_ratio)) {
    QImage& scratch = m_cache.Scratch(size);
    const quint32 bg = 0xFF000000u | background;
    for (int y = 0; y < size.height(); ++y) {
      auto* row = reinterpret_cast<quint32*>(scratch.scanLine(y));
      std::fill(row, row + size.width(), bg);
    }
    {
      QPainter p(&scratch);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setFont(m_font);
      p.setPen(QColor::fromRgba(ink));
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
      m_cache.m_blockBytes += bytes;
    }
  }
  entry.blocks.push_back(std::move(block));
  return &entry.blocks.back();
}

TextCache::TextCache() = default;
TextCache::~TextCache() = default;

QImage& TextCache::Scratch(QSize size) {
  if (m_scratch.width() < size.width() || m_scratch.height() < size.height()) {
    m_scratch = QImage(std::max(m_scratch.width(), size.width()),
                       std::max(m_scratch.height(), size.height()), QImage::Format_RGB32);
  }
  return m_scratch;
}

FontEntry& TextCache::Select(const vcl::TFont& font, qreal ratio) {
  auto it = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const std::unique_ptr<FontEntry>& e) {
    return e->Matches(font, ratio);
  });
  if (it != m_fonts.end()) {
    std::rotate(m_fonts.begin(), it, it + 1);
    return *m_fonts.front();
  }
  if (QGuiApplication::instance() == nullptr) {
    throw vcl::Exception("Text cannot be drawn before the application object exists");
  }
  if (m_fonts.size() >= kFonts) {
    if (m_beforeDrop) m_beforeDrop();
    m_fonts.pop_back();
  }
  m_fonts.insert(m_fonts.begin(), std::make_unique<FontEntry>(*this, font, ratio, m_nextSerial++));
  return *m_fonts.front();
}

}  // namespace vclqt::detail
