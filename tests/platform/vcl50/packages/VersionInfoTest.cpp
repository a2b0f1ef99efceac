// SPDX-License-Identifier: MIT
// The version record format: writing, reading back and refusing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vcl50/Packages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

vcl::TVersionInfo SampleVersion() {
  vcl::TVersionInfo info;
  info.Fixed.FileVersionMS = 0x00020003;
  info.Fixed.FileVersionLS = 0x00040005;
  info.Fixed.FileOS = 4;
  info.Fixed.FileType = 2;
  info.StringTables.push_back(
      {0x0409, 0x04E4, {{"FileVersion", "2.3.4.5"}, {"Comments", ""}, {"Odd", "a"}}});
  info.StringTables.push_back({0x0407, 0x04B0, {{"ProductName", "Grüße \xF0\x9F\x98\x80"}}});
  info.Translations = {{0x0409, 0x04E4}, {0x0407, 0x04B0}};
  return info;
}

TEST(VersionRecord, WritesAndReadsBack) {
  const auto info = SampleVersion();
  const auto bytes = vcl::WriteVersionInfo(info);
  EXPECT_EQ(bytes.size() % 2, 0u);
  EXPECT_EQ(bytes[0] | bytes[1] << 8, static_cast<int>(bytes.size()));
  EXPECT_EQ(vcl::ReadVersionInfo(bytes), info);
  EXPECT_EQ(vcl::VersionText(info.Fixed.FileVersionMS, info.Fixed.FileVersionLS), "2.3.4.5");

  vcl::TVersionInfo bare;
  EXPECT_EQ(vcl::ReadVersionInfo(vcl::WriteVersionInfo(bare)), bare);
}

TEST(VersionRecord, RefusesMalformedRecordsAndTexts) {
  const auto good = vcl::WriteVersionInfo(SampleVersion());
  auto longer = good;
  longer[0] = static_cast<std::uint8_t>(good.size() + 4);
  longer[1] = static_cast<std::uint8_t>((good.size() + 4) >> 8);
  auto rootKey = good;
  rootKey[6] = 'W';  // first letter of the root key
  auto signature = good;
  signature[40] ^= 0xFF;  // inside the fixed part's signature (after key and padding)
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"cut in half",
       Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
      {"length beyond the data", longer},
      {"wrong signature", signature},
      {"wrong root key", rootKey},
  };
  for (const auto& [label, data] : cases) {
    SCOPED_TRACE(label);
    EXPECT_THROW(vcl::ReadVersionInfo(data), vcl::EPackageError);
  }
  vcl::TVersionInfo invalidText;
  invalidText.StringTables.push_back({0x0409, 0x04E4, {{"Comments", "\xC3("}}});
  EXPECT_THROW(vcl::WriteVersionInfo(invalidText), vcl::EPackageError);
}

// What the writer accepts the reader gives back unchanged; a text the reader
// would cut at a NUL, or a fixed part it would refuse, is refused when writing.
TEST(VersionRecord, RefusesToWriteWhatCannotBeReadBack) {
  using namespace std::string_literals;
  struct Case {
    const char* Label;
    vcl::String Key, Value;
    vcl::Cardinal Signature;
    const char* MessagePart;
  };
  const Case cases[] = {
      {"NUL inside a key", "File\0Version"s, "1.0", 0xFEEF04BD, "key 'File\\0Version'"},
      {"NUL ending a key", "Comments\0"s, "", 0xFEEF04BD, "holds a NUL"},
      {"NUL inside a value", "Comments", "a\0b"s, 0xFEEF04BD, "value of 'Comments'"},
      {"value of one NUL", "Comments", "\0"s, 0xFEEF04BD, "holds a NUL"},
      {"wrong signature", "Comments", "", 0x12345678, "signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    vcl::TVersionInfo info = SampleVersion();
    info.Fixed.Signature = c.Signature;
    info.StringTables[1].Strings.push_back({c.Key, c.Value});
    try {
      vcl::WriteVersionInfo(info);
      ADD_FAILURE() << "written";
    } catch (const vcl::EPackageError& e) {
      EXPECT_THAT(e.Message(), HasSubstr(c.MessagePart));
      EXPECT_EQ(e.Message().find('\0'), std::string::npos) << "the message is cut at its NUL";
    }
  }
}

}  // namespace
