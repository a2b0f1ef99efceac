// SPDX-License-Identifier: MIT
// Decoding of device-independent bitmaps, as the package stores its palette glyphs.
#pragma once

#include <QImage>
#include <cstdint>
#include <span>

namespace hebdora::designer {

// A DIB (BITMAPINFOHEADER, colour table, pixels; no file header) of 1, 4 or 8
// bits per pixel, uncompressed, stored bottom-up or top-down, as an RGB32
// image. A null QImage for anything else or for data that is cut short.
QImage decodeDib(std::span<const std::uint8_t> dib);

}  // namespace hebdora::designer
