// SPDX-License-Identifier: MIT
// The fonts a raster device has met and the texts it has drawn in each: their
// layout, so that a repaint does not measure or shape a text again, and the
// ready pixels of a text on a plain background, so that a repaint of an
// opaque text is a copy.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QStaticText>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vcl50/Graphics.h"

namespace vclqt::detail {

// The pixels a text gives on a plain background: its ink rectangle, relative
// to the top-left of the text cell in device pixels, and the pixels of that
// rectangle. Outside it the text leaves the background as it is.
struct TextBlock {
  QRgb ink = 0;         // with its alpha: a translucent ink is blended with the background
  QRgb background = 0;  // opaque
  bool usable = false;  // false: the glyphs reach too far; draw the text directly
  QRect rect;
  std::vector<quint32> pixels;  // rect.width() x rect.height(), row by row
};

struct TextEntry {
  QString text;
  int advance = -1;  // not measured yet (logical pixels)
  // The glyph layout, kept so that repeated texts are not shaped again. Only
  // for single-line text in fonts without underline or strike-out whose
  // characters are all in the font itself (none from a fallback font), where
  // it gives exactly the pixels of QPainter::drawText.
  bool canKeepLayout = false;
  std::optional<QStaticText> layout;
  std::vector<TextBlock> blocks;  // by (ink, background), a few at most
  std::uint64_t lastPicture = 0;  // the picture it was last drawn in
  std::size_t bytes = 0;          // its text and layout, as counted against kTextBytes
};

class TextCache;

// One font of the class library, as Qt draws it at one device pixel ratio,
// with the texts drawn in it.
class FontEntry {
 public:
  FontEntry(TextCache& cache, const vcl::TFont& font, qreal ratio, std::uint64_t serial);
  ~FontEntry();
  FontEntry(const FontEntry&) = delete;
  FontEntry& operator=(const FontEntry&) = delete;

  bool Matches(const vcl::TFont& font, qreal ratio) const {
    return font.Size == m_size && font.Style == m_style && ratio == m_ratio && font.Name == m_name;
  }
  // Tells entries apart over the life of the cache (an address may be reused).
  std::uint64_t Serial() const noexcept { return m_serial; }
  const QFont& Font() const noexcept { return m_font; }
  int Ascent() const noexcept { return m_ascent; }
  int Height() const noexcept { return m_height; }

  // The entry of a text, made on first use and measured when asked; nullptr
  // when the font holds as many texts as it may and none could be dropped:
  // such a text is drawn without being kept (DrawUncached).
  TextEntry* Text(const vcl::String& text, bool measured);
  // The advance of a text that is not kept.
  int Advance(const vcl::String& text) const;

  // Draws the text with the top-left of its cell at the device point `at`
  // with the painter's pen and font already set. The painter's transform is
  // replaced (device pixels, scaled by the ratio, moved to `at`).
  void Draw(QPainter& painter, QPoint at, TextEntry& entry);
  void DrawUncached(QPainter& painter, QPoint at, const vcl::String& text);
  // The same under each of `count` clip rectangles (device pixels) in turn,
  // the text laid out once; entry null: a text that is not kept.
  void DrawClipped(QPainter& painter, QPoint at, TextEntry* entry, const vcl::String& text,
                   const QRect* clips, int count);

  // The ready pixels of the entry in ink on background, made on first use;
  // nullptr when the cache may not hold more pixel bytes.
  const TextBlock* Block(TextEntry& entry, QRgb ink, QRgb background);

 private:
  void Place(QPainter& painter, QPoint at) const;
  bool CanKeepLayout(const vcl::String& text);
  QStaticText Layout(const QString& text) const;
  void DrawLayout(QPainter& painter, QPoint at, const QStaticText& layout) const;
  void DrawPlain(QPainter& painter, QPoint at, const QString& text) const;
  // Drops the texts drawn in neither this picture nor the one before.
  void Sweep();

  TextCache& m_cache;
  std::uint64_t m_serial;
  vcl::String m_name;
  vcl::Integer m_size;
  vcl::TFontStyles m_style;
  qreal m_ratio;
  QFont m_font;
  QFontMetrics m_metrics;
  int m_ascent;
  int m_height;
  bool m_decorated;
  std::optional<QRawFont> m_own;  // the font without its fallbacks, once asked for
  std::unordered_map<std::string, TextEntry> m_texts;
  std::uint64_t m_sweptPicture = ~std::uint64_t{0};
};

// The few fonts last used, most recent first, and the byte budget of all
// their text blocks.
class TextCache {
 public:
  // Bounds of what one device keeps: fonts, texts per font, the bytes of the
  // kept texts with their layouts over all fonts (counted as kEntryBytes plus
  // kBytesPerTextByte for each byte of UTF-8: the text twice and about 48
  // bytes of layout a glyph), texts of at most kMaxKeptText bytes, and the
  // bytes of ready text pixels over all fonts.
  static constexpr std::size_t kFonts = 4;
  static constexpr std::size_t kTextsPerFont = 4096;
  static constexpr std::size_t kTextBytes = std::size_t{8} << 20;
  static constexpr std::size_t kEntryBytes = 256;
  static constexpr std::size_t kBytesPerTextByte = 51;
  static constexpr std::size_t kMaxKeptText = 1024;
  // 8 MiB at ratio 1, growing with the area of a device pixel up to 32 MiB.
  static std::size_t BlockBudget(qreal ratio) noexcept {
    const double scaled = 8.0 * (1 << 20) * std::max<qreal>(1, ratio * ratio);
    return static_cast<std::size_t>(std::min(scaled, 32.0 * (1 << 20)));
  }

  TextCache();
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The entry for font at ratio, made when it is new (raises vcl::Exception
  // when no QGuiApplication exists). An entry is dropped when a fifth font is
  // selected after it; its serial number is never given to another entry.
  FontEntry& Select(const vcl::TFont& font, qreal ratio);

  std::size_t BlockBytes() const noexcept { return m_blockBytes; }
  std::size_t TextBytes() const noexcept { return m_textBytes; }

  // Called before a font or any of its texts is dropped, while they are
  // still there (a device draws what it has put off in them).
  void SetBeforeDrop(std::function<void()> f) { m_beforeDrop = std::move(f); }

  // Ends a picture: called when the device's pixels are read. Which texts a
  // full font keeps is decided by the pictures they were drawn in.
  void NextPicture() noexcept { ++m_picture; }

 private:
  friend class FontEntry;
  // A white-filled image of at least the given device size, for making blocks.
  QImage& Scratch(QSize size);

  std::vector<std::unique_ptr<FontEntry>> m_fonts;
  std::uint64_t m_nextSerial = 1;
  std::uint64_t m_picture = 0;
  std::function<void()> m_beforeDrop;
  std::size_t m_blockBytes = 0;
  std::size_t m_textBytes = 0;
  QImage m_scratch;
};

}  // namespace vclqt::detail
