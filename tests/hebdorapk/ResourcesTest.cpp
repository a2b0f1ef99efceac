// SPDX-License-Identifier: MIT
// The package's resources: the palette glyph THEBDORA and the version record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include "platform/vcl50/packages/PackageTesting.h"
#include "vcl50/Graphics.h"

namespace {

using vcl::packages_test::LoadedPackage;

std::uint32_t LittleEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[at + i];
  return value;
}

class PackageResources : public ::testing::Test {
 protected:
  LoadedPackage FPackage;
};

TEST_F(PackageResources, GlyphIsFoundByNameAndKind) {
  EXPECT_EQ(vcl::FindResource(FPackage.Handle(), "THEBDORA", vcl::RT_BITMAP).size(), 392u);
  EXPECT_EQ(vcl::FindResource(FPackage.Handle(), "thebdora", vcl::RT_BITMAP).size(), 392u);
  EXPECT_TRUE(vcl::FindResource(FPackage.Handle(), "THEBDORA", vcl::RT_RCDATA).empty());
  EXPECT_TRUE(vcl::FindResource(FPackage.Handle(), "MAINICON", vcl::RT_BITMAP).empty());
}

TEST_F(PackageResources, GlyphHeaderAndPalette) {
  const auto dib = vcl::FindResource(FPackage.Handle(), "THEBDORA", vcl::RT_BITMAP);
  ASSERT_EQ(dib.size(), 40u + 64u + 288u);
  struct Field {
    const char* Name;
    std::size_t Offset, Size;
    std::uint32_t Value;
  };
  const Field header[] = {
      {"header size", 0, 4, 40},  {"width", 4, 4, 24},          {"height (bottom-up)", 8, 4, 24},
      {"planes", 12, 2, 1},       {"bits per pixel", 14, 2, 4}, {"compression", 16, 4, 0},
      {"image size", 20, 4, 288}, {"colours used", 32, 4, 0},   {"important colours", 36, 4, 0},
  };
  for (const auto& f : header) EXPECT_EQ(LittleEndian(dib, f.Offset, f.Size), f.Value) << f.Name;

  const vcl::TColor palette[16] = {vcl::clBlack,  vcl::clMaroon,  vcl::clGreen, vcl::clOlive,
                                   vcl::clNavy,   vcl::clPurple,  vcl::clTeal,  vcl::clGray,
                                   vcl::clSilver, vcl::clRed,     vcl::clLime,  vcl::clYellow,
                                   vcl::clBlue,   vcl::clFuchsia, vcl::clAqua,  vcl::clWhite};
  for (std::size_t i = 0; i < 16; ++i) {
    const std::size_t at = 40 + 4 * i;  // blue, green, red, reserved
    const vcl::TColor color = dib[at + 2] | dib[at + 1] << 8 | dib[at] << 16;
    EXPECT_EQ(color, palette[i]) << "palette entry " << i;
    EXPECT_EQ(dib[at + 3], 0) << "palette entry " << i;
  }
}

// The week sheet, as runs of colour painted in order over a white ground.
TEST_F(PackageResources, GlyphPicturesTheWeekSheet) {
  struct Run {
    int FirstRow, LastRow, FirstColumn, LastColumn;
    vcl::TColor Color;
  };
  const Run runs[] = {
      {0, 23, 0, 23, vcl::clWhite},    {0, 0, 1, 23, vcl::clNavy},
      {3, 3, 1, 23, vcl::clNavy},                                  // title band edges
      {1, 2, 1, 1, vcl::clNavy},       {1, 2, 2, 23, vcl::clRed},  // title band
      {4, 23, 1, 1, vcl::clNavy},      {4, 23, 6, 6, vcl::clNavy},
      {4, 23, 12, 12, vcl::clNavy},    {4, 23, 17, 17, vcl::clNavy},
      {4, 23, 22, 22, vcl::clNavy},  // day rules
      {7, 23, 3, 4, vcl::clYellow},    {7, 18, 8, 9, vcl::clYellow},
      {17, 23, 14, 15, vcl::clYellow}, {7, 22, 19, 20, vcl::clYellow},  // appointments
  };
  std::array<std::array<vcl::TColor, 24>, 24> expected{};
  for (const auto& run : runs)
    for (int r = run.FirstRow; r <= run.LastRow; ++r)
      for (int c = run.FirstColumn; c <= run.LastColumn; ++c) expected[r][c] = run.Color;

  const auto dib = vcl::FindResource(FPackage.Handle(), "THEBDORA", vcl::RT_BITMAP);
  ASSERT_EQ(dib.size(), 392u);
  auto paletteColor = [&dib](int index) -> vcl::TColor {
    const std::size_t at = 40 + 4 * static_cast<std::size_t>(index);
    return dib[at + 2] | dib[at + 1] << 8 | dib[at] << 16;
  };
  int wrong = 0;
  for (int row = 0; row < 24; ++row) {
    const std::size_t stored = 23 - static_cast<std::size_t>(row);  // bottom-up
    for (int column = 0; column < 24; ++column) {
      const std::uint8_t pair = dib[104 + stored * 12 + static_cast<std::size_t>(column) / 2];
      const int index = column % 2 == 0 ? pair >> 4 : pair & 0xF;
      if (paletteColor(index) != expected[row][column] && ++wrong <= 10)
        ADD_FAILURE() << "pixel row " << row << " column " << column << ": colour index " << index;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(PackageResources, VersionRecord) {
  const vcl::TVersionInfo v = vcl::GetPackageVersionInfo(FPackage.Handle());
  const vcl::TFixedFileInfo& f = v.Fixed;
  EXPECT_EQ(f.Signature, 0xFEEF04BDu);
  EXPECT_EQ(vcl::VersionText(f.FileVersionMS, f.FileVersionLS), "1.0.0.0");
  EXPECT_EQ(vcl::VersionText(f.ProductVersionMS, f.ProductVersionLS), "1.0.0.0");
  EXPECT_EQ(f.FileFlags, 0u);
  EXPECT_EQ(f.FileOS, 4u);
  EXPECT_EQ(f.FileType, 1u);
  EXPECT_EQ(f.FileSubtype, 0u);
  EXPECT_EQ(f.FileDateMS, 0u);
  EXPECT_EQ(f.FileDateLS, 0u);

  ASSERT_EQ(v.StringTables.size(), 1u);
  EXPECT_EQ(v.StringTables[0].Language, 0x0409);
  EXPECT_EQ(v.StringTables[0].CodePage, 0x04E4);
  std::vector<vcl::TVersionString> expected;
  for (const char* key :
       {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
        "LegalTrademarks", "OriginalFilename", "ProductName", "ProductVersion", "Comments"}) {
    const std::string name = key;
    expected.push_back({name, name == "FileVersion" || name == "ProductVersion" ? "1.0.0.0" : ""});
  }
  EXPECT_EQ(v.StringTables[0].Strings, expected);
  EXPECT_EQ(v.Translations, (std::vector<vcl::TVersionTranslation>{{0x0409, 0x04E4}}));
  ASSERT_NE(v.Find(0x0409, 0x04E4, "FileVersion"), nullptr);
  EXPECT_EQ(*v.Find(0x0409, 0x04E4, "FileVersion"), "1.0.0.0");
  EXPECT_EQ(v.Find(0x0407, 0x04E4, "FileVersion"), nullptr);

  // The raw record: its length first, then the 52-byte fixed part under the root key.
  const auto raw = vcl::FindResource(FPackage.Handle(), vcl::VersionResourceName, vcl::RT_VERSION);
  ASSERT_GE(raw.size(), 6u);
  EXPECT_EQ(LittleEndian(raw, 0, 2), raw.size());
  EXPECT_EQ(LittleEndian(raw, 2, 2), 52u);
  EXPECT_EQ(LittleEndian(raw, 4, 2), 0u);
  const std::string key = "VS_VERSION_INFO";
  for (std::size_t i = 0; i < key.size(); ++i)
    EXPECT_EQ(LittleEndian(raw, 6 + 2 * i, 2), std::uint32_t(key[i]));
}

}  // namespace
