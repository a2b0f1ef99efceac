// SPDX-License-Identifier: MIT
// Class-library fonts as Qt fonts.
#include <algorithm>

#include "hebdora/qt/driver/QtRasterDevice.h"

namespace vclqt {

namespace {
// Fonts are limited to this pixel size; larger glyphs would only exhaust memory.
constexpr int kMaxFontPixelSize = 1000;
}  // namespace

int PixelSizeForPoints(vcl::Integer points) {
  // round(|pt| * 96 / 72) = round(4|pt| / 3); a third never rounds half-way.
  vcl::Int64 magnitude =
      points < 0 ? -static_cast<vcl::Int64>(points) : static_cast<vcl::Int64>(points);
  if (magnitude == 0) magnitude = 8;  // size 0: the default font size
  const vcl::Int64 pixels = (4 * magnitude + 1) / 3;
  return static_cast<int>(std::clamp<vcl::Int64>(pixels, 1, kMaxFontPixelSize));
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

}  // namespace vclqt
