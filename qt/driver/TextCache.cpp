#include "TextCache.h"

#include <QGuiApplication>
#include <algorithm>

#include "hebdora/qt/driver/QtRasterDevice.h"
#include "vcl50/SysUtils.h"

namespace vclqt::detail {

namespace {
// Texts remembered per font; past this the font's texts are forgotten at once.
constexpr std::size_t kTextsPerFont = 4096;
}  // namespace

FontEntry::FontEntry(const vcl::TFont& font, std::uint64_t serial)
    : FSerial(serial),
      FName(font.Name),
      FSize(font.Size),
      FStyle(font.Style),
      FFont(ToQFont(font)),
      FMetrics(FFont),
      FAscent(FMetrics.ascent()),
      FHeight(FMetrics.height()),
      FDecorated((font.Style & (vcl::fsUnderline | vcl::fsStrikeOut)) != 0) {}

TextEntry& FontEntry::Text(const vcl::String& text, bool measured) {
  auto it = FTexts.find(text);
  if (it == FTexts.end()) {
    if (FTexts.size() >= kTextsPerFont) FTexts.clear();
    TextEntry entry;
    entry.text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    entry.canKeepLayout = !FDecorated && std::none_of(text.begin(), text.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20;
    });
    it = FTexts.emplace(text, std::move(entry)).first;
  }
  if (measured && it->second.advance < 0) {
    it->second.advance = FMetrics.horizontalAdvance(it->second.text);
  }
  return it->second;
}

const QStaticText& FontEntry::Layout(TextEntry& entry) {
  if (!entry.layout) {
    entry.layout.emplace(entry.text);
    entry.layout->setTextFormat(Qt::PlainText);
    entry.layout->prepare(QTransform(), FFont);
  }
  return *entry.layout;
}

FontEntry& TextCache::Select(const vcl::TFont& font) {
  if (!FFonts.empty() && FFonts.front()->Matches(font)) return *FFonts.front();
  auto it = std::find_if(FFonts.begin(), FFonts.end(),
                         [&](const std::unique_ptr<FontEntry>& e) { return e->Matches(font); });
  if (it != FFonts.end()) {
    std::rotate(FFonts.begin(), it, it + 1);
    return *FFonts.front();
  }
  if (QGuiApplication::instance() == nullptr) {
    throw vcl::Exception("Text cannot be drawn before the application object exists");
  }
  if (FFonts.size() >= kFonts) FFonts.pop_back();
  FFonts.insert(FFonts.begin(), std::make_unique<FontEntry>(font, FNextSerial++));
  return *FFonts.front();
}

}  // namespace vclqt::detail
