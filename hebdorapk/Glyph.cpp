// SPDX-License-Identifier: MIT
// Resource THEBDORA: the palette glyph, generated at compile time from the
// picture it shows, a small week sheet:
//
//   - column 0 is white over the whole height, and so is column 23 below the
//     heading;
//   - rows 0 and 3 are navy from column 1 to 23; rows 1 and 2 are navy in
//     column 1 and red from column 2 to 23 (the title band);
//   - from row 4 down, navy rules in columns 1, 6, 12, 17 and 22 with white
//     between them (four day cells);
//   - yellow appointment bars two pixels wide in columns 3-4 (rows 7-23),
//     8-9 (rows 7-18), 14-15 (rows 17-23) and 19-20 (rows 7-22).
//
// Rows count from the top here; the bitmap stores them bottom-up.
#include <array>

#include "hebdorapk/Package.h"

namespace hebdorapk {

namespace {

constexpr int kSize = 24;
constexpr int kRowBytes = kSize / 2;  // two pixels a byte; 12 is already a multiple of 4
constexpr int kHeaderBytes = 40;
constexpr int kPaletteBytes = 16 * 4;
constexpr int kPixelBytes = kRowBytes * kSize;
constexpr int kGlyphBytes = kHeaderBytes + kPaletteBytes + kPixelBytes;
static_assert(kGlyphBytes == 392);

// The standard 16-colour palette, as (red, green, blue).
constexpr std::uint8_t kPalette[16][3] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},    // black maroon green olive
    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},  // navy purple teal grey
    {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},    // silver red lime yellow
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},  // blue fuchsia aqua white
};
constexpr std::uint8_t kNavy = 4;
constexpr std::uint8_t kRed = 9;
constexpr std::uint8_t kYellow = 11;
constexpr std::uint8_t kWhite = 15;

struct Bar {
  int FirstColumn, FirstRow, LastRow;  // two columns wide
};
constexpr Bar kBars[] = {{3, 7, 23}, {8, 7, 18}, {14, 17, 23}, {19, 7, 22}};
constexpr int kRules[] = {1, 6, 12, 17, 22};

constexpr std::uint8_t Pixel(int row, int column) {
  if (column == 0) return kWhite;
  if (row == 0 || row == 3) return kNavy;
  if (row == 1 || row == 2) return column == 1 ? kNavy : kRed;
  for (const Bar& bar : kBars)
    if (column >= bar.FirstColumn && column <= bar.FirstColumn + 1 && row >= bar.FirstRow &&
        row <= bar.LastRow)
      return kYellow;
  for (const int rule : kRules)
    if (column == rule) return kNavy;
  return kWhite;
}

constexpr std::array<std::uint8_t, kGlyphBytes> MakeGlyph() {
  std::array<std::uint8_t, kGlyphBytes> out{};
  std::size_t at = 0;
  auto dword = [&](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at++] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  auto word = [&](std::uint16_t value) {
    out[at++] = static_cast<std::uint8_t>(value);
    out[at++] = static_cast<std::uint8_t>(value >> 8);
  };
  // BITMAPINFOHEADER. A positive height means rows are stored bottom-up.
  dword(kHeaderBytes);
  dword(kSize);  // width
  dword(kSize);  // height
  word(1);       // planes
  word(4);       // bits per pixel
  dword(0);      // uncompressed
  dword(kPixelBytes);
  dword(0);                           // horizontal resolution: unspecified
  dword(0);                           // vertical resolution
  dword(0);                           // colours used: all 16
  dword(0);                           // important colours: all
  for (const auto& rgb : kPalette) {  // RGBQUAD: blue, green, red, reserved
    out[at++] = rgb[2];
    out[at++] = rgb[1];
    out[at++] = rgb[0];
    out[at++] = 0;
  }
  for (int stored = 0; stored < kSize; ++stored) {
    const int row = kSize - 1 - stored;
    for (int column = 0; column < kSize; column += 2)
      out[at++] = static_cast<std::uint8_t>(Pixel(row, column) << 4 | Pixel(row, column + 1));
  }
  return out;
}

constexpr auto kGlyph = MakeGlyph();

}  // namespace

std::span<const std::uint8_t> Glyph() noexcept { return kGlyph; }

}  // namespace hebdorapk
