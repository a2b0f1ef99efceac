// The fonts a raster device has met and the texts it has drawn in each, with
// their layout, so that a repaint does not measure or shape a text again.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QStaticText>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vcl50/Graphics.h"

namespace vclqt::detail {

struct TextEntry {
  QString text;
  int advance = -1;  // not measured yet
  // The glyph layout, kept so that repeated texts are not shaped again. Only
  // for single-line text in fonts without underline or strike-out, where it
  // gives exactly the pixels of QPainter::drawText.
  bool canKeepLayout = false;
  std::optional<QStaticText> layout;
};

// One font of the class library, as Qt draws it, with the texts drawn in it.
class FontEntry {
 public:
  FontEntry(const vcl::TFont& font, std::uint64_t serial);
  // Tells entries apart over the life of the cache (an address may be reused).
  std::uint64_t Serial() const noexcept { return FSerial; }
  bool Matches(const vcl::TFont& font) const {
    return font.Size == FSize && font.Style == FStyle && font.Name == FName;
  }

  const QFont& Font() const noexcept { return FFont; }
  int Ascent() const noexcept { return FAscent; }
  int Height() const noexcept { return FHeight; }

  // The entry of a text, made on first use; measured (advance known) when asked.
  TextEntry& Text(const vcl::String& text, bool measured);
  // The text's layout, prepared on first use; only for entries that can keep one.
  const QStaticText& Layout(TextEntry& entry);

 private:
  std::uint64_t FSerial;
  vcl::String FName;
  vcl::Integer FSize;
  vcl::TFontStyles FStyle;
  QFont FFont;
  QFontMetrics FMetrics;
  int FAscent;
  int FHeight;
  bool FDecorated;
  std::unordered_map<std::string, TextEntry> FTexts;
};

// The few fonts last used, most recent first.
class TextCache {
 public:
  // The entry for font, made when it is new (raises vcl::Exception when no
  // QGuiApplication exists). An entry is dropped when a fifth font is
  // selected after it; its serial number is never given to another entry.
  FontEntry& Select(const vcl::TFont& font);

 private:
  static constexpr std::size_t kFonts = 4;
  std::vector<std::unique_ptr<FontEntry>> FFonts;
  std::uint64_t FNextSerial = 1;
};

}  // namespace vclqt::detail
