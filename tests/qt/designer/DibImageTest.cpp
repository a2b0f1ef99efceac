// SPDX-License-Identifier: MIT
// The decoder of the package glyph's device-independent bitmap.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DibImage.h"

namespace {

// A 2 x 2 four-bit DIB: bottom row red, blue; top row white, black.
std::vector<std::uint8_t> SmallDib() {
  std::vector<std::uint8_t> dib(40 + 64 + 8, 0);
  auto put32 = [&dib](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      dib[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, 2);
  put32(8, 2);
  dib[12] = 1;
  dib[14] = 4;
  const std::uint8_t colors[16][3] = {
      {0, 0, 0}, {},          {}, {}, {},          {}, {}, {},
      {},        {255, 0, 0}, {}, {}, {0, 0, 255}, {}, {}, {255, 255, 255}};
  for (std::size_t i = 0; i < 16; ++i) {
    dib[40 + 4 * i] = colors[i][2];
    dib[41 + 4 * i] = colors[i][1];
    dib[42 + 4 * i] = colors[i][0];
  }
  dib[104] = 0x9C;  // stored first: the bottom row
  dib[108] = 0xF0;
  return dib;
}

TEST(DibDecoder, ReadsBottomUpAndTopDownRows) {
  auto dib = SmallDib();
  QImage image = hebdora::designer::decodeDib(dib);
  ASSERT_EQ(image.size(), QSize(2, 2));
  EXPECT_EQ(image.pixelColor(0, 0), Qt::white);
  EXPECT_EQ(image.pixelColor(1, 0), Qt::black);
  EXPECT_EQ(image.pixelColor(0, 1), Qt::red);
  EXPECT_EQ(image.pixelColor(1, 1), Qt::blue);
  dib[8] = 0xFE, dib[9] = dib[10] = dib[11] = 0xFF;  // height -2: top-down
  image = hebdora::designer::decodeDib(dib);
  ASSERT_EQ(image.size(), QSize(2, 2));
  EXPECT_EQ(image.pixelColor(0, 0), Qt::red);
  EXPECT_EQ(image.pixelColor(0, 1), Qt::white);
}

TEST(DibDecoder, RefusesWhatItCannotRead) {
  struct Case {
    const char* label;
    std::size_t at;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"compressed", 16, 2},
      {"24 bits per pixel", 14, 24},
      {"zero width", 4, 0},
      {"huge width", 6, 0x7F},
      {"more colours than 4 bits", 32, 17},
      {"header size beyond the data", 1, 0xFF},
  };
  for (const auto& c : cases) {
    auto dib = SmallDib();
    dib[c.at] = c.value;
    EXPECT_TRUE(hebdora::designer::decodeDib(dib).isNull()) << c.label;
  }
  auto cut = SmallDib();
  cut.pop_back();
  EXPECT_TRUE(hebdora::designer::decodeDib(cut).isNull()) << "cut short";
  auto fewColours = SmallDib();
  fewColours[32] = 10;  // a colour table of 10 entries; the pixels use 12
  fewColours.erase(fewColours.begin() + 80, fewColours.begin() + 104);
  EXPECT_TRUE(hebdora::designer::decodeDib(fewColours).isNull()) << "index beyond the colour table";
}

}  // namespace
