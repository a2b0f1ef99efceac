// SPDX-License-Identifier: MIT
#include "DibImage.h"

namespace hebdora::designer {

namespace {

std::uint32_t read32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t read16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::int32_t kMaxSide = 4096;  // glyphs are small; refuse anything absurd

}  // namespace

QImage decodeDib(std::span<const std::uint8_t> dib) {
  if (dib.size() < kInfoHeaderSize) return {};
  const std::uint32_t headerSize = read32(dib, 0);
  const auto width = static_cast<std::int32_t>(read32(dib, 4));
  const auto height = static_cast<std::int32_t>(read32(dib, 8));
  const std::uint16_t bits = read16(dib, 14);
  const std::uint32_t compression = read32(dib, 16);
  std::uint32_t colours = read32(dib, 32);
  if (headerSize < kInfoHeaderSize || headerSize > dib.size() || compression != 0) return {};
  if (bits != 1 && bits != 4 && bits != 8) return {};
  if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide)
    return {};
  const std::uint32_t maxColours = 1u << bits;
  if (colours == 0) colours = maxColours;
  if (colours > maxColours) return {};
  const bool bottomUp = height > 0;
  const std::int32_t rows = bottomUp ? height : -height;

  const std::size_t paletteAt = headerSize;
  const std::size_t pixelsAt = paletteAt + 4 * std::size_t{colours};
  const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
  if (pixelsAt > dib.size() || stride * std::size_t(rows) > dib.size() - pixelsAt) return {};

  QImage image(width, rows, QImage::Format_RGB32);
  for (std::int32_t y = 0; y < rows; ++y) {
    const std::size_t stored = std::size_t(bottomUp ? rows - 1 - y : y);
    const std::size_t rowAt = pixelsAt + stored * stride;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t bit = std::size_t(x) * bits;
      const std::uint8_t byte = dib[rowAt + bit / 8];
      const unsigned index = (byte >> (8 - bits - bit % 8)) & (maxColours - 1);
      if (index >= colours) return {};
      const std::size_t entry = paletteAt + 4 * std::size_t{index};  // blue, green, red, reserved
      line[x] = qRgb(dib[entry + 2], dib[entry + 1], dib[entry]);
    }
  }
  return image;
}

}  // namespace hebdora::designer
