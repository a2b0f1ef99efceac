// SPDX-License-Identifier: MIT
// The package description format and the name hash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vcl50/Packages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

// Checks the one-byte, case-insensitive name hash and the reader of the binary package description
// that stores such hashes beside its names. SmallDescription builds a minimal valid description,
// which one test reads back field by field and the other damages in one place per case to provoke
// a particular error.
TEST(PackageNameHash, RotatesAndXorsUpperCasedBytes) {
  // 'A' = 0x41; rotl3(0x41) = 0x0A; 0x0A ^ 'B' (0x42) = 0x48.
  EXPECT_EQ(vcl::PackageNameHash("AB"), 0x48);
  EXPECT_EQ(vcl::PackageNameHash("ab"), 0x48);
  EXPECT_EQ(vcl::PackageNameHash(""), 0);
  EXPECT_EQ(vcl::PackageNameHash("Hebdora"), vcl::PackageNameHash("HEBDORA"));
  // The rotation makes the order of letters count: "BA" gives 0x12 ^ 0x41 = 0x53, not 0x48.
  EXPECT_NE(vcl::PackageNameHash("AB"), vcl::PackageNameHash("BA"));
}

// Flags 0x40000000, requires "P", contains unit "U" with flags 3.
Bytes SmallDescription() {
  // Flags and counts are four bytes, lowest byte first. A required package is hash, name and NUL;
  // a contained unit has a flags byte in front of its hash.
  return {0x00,
          0x00,
          0x00,
          0x40,
          1,
          0,
          0,
          0,
          vcl::PackageNameHash("P"),
          'P',
          0,
          1,
          0,
          0,
          0,
          3,
          vcl::PackageNameHash("U"),
          'U',
          0};
}

TEST(PackageDescription, ReadsAWellFormedDescription) {
  const auto d = vcl::ReadPackageInfo(SmallDescription());
  EXPECT_EQ(d.Flags, vcl::pfPackageModule);
  ASSERT_EQ(d.Requires.size(), 1u);
  EXPECT_EQ(d.Requires[0].Name, "P");
  ASSERT_EQ(d.Contains.size(), 1u);
  EXPECT_EQ(d.Contains[0].Name, "U");
  EXPECT_EQ(d.Contains[0].Flags, 3);
}

TEST(PackageDescription, RefusesMalformedData) {
  struct Case {
    const char* Label;
    Bytes Data;
    const char* MessagePart;
  };
  Bytes trailing = SmallDescription();
  trailing.push_back(0);
  Bytes badHash = SmallDescription();
  // Offset 8 follows the four flag bytes and the four count bytes, so it is the stored hash of
  // "P".
  badHash[8] ^= 1;
  Bytes unterminated = SmallDescription();
  unterminated.pop_back();
  // The hash byte 0 is correct for an empty name, so only the emptiness can be refused.
  Bytes emptyName = {0, 0, 0, 0x40, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes negative = {0, 0, 0, 0x40, 0xFF, 0xFF, 0xFF, 0xFF};
  // Reads as 0x0FFFFFFF, a positive count far larger than the data, whereas four 0xFF bytes read
  // as -1.
  Bytes huge = {0, 0, 0, 0x40, 0xFF, 0xFF, 0xFF, 0x0F};
  Bytes longName = {0, 0, 0, 0x40, 1, 0, 0, 0, 0};
  longName.insert(longName.end(), 300, 'N');
  longName.push_back(0);
  const Case cases[] = {
      {"empty", {}, "cut short"},
      {"flags only", {0, 0, 0, 0x40}, "cut short"},
      {"negative count", negative, "negative"},
      {"count beyond the data", huge, "exceeds"},
      {"unterminated name", unterminated, "cut short"},
      {"empty name", emptyName, "empty"},
      {"name over 255 bytes", longName, "longer than 255"},
      {"hash mismatch", badHash, "hash of 'P'"},
      {"trailing bytes", trailing, "trailing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    try {
      vcl::ReadPackageInfo(c.Data);
      ADD_FAILURE() << "accepted";
    } catch (const vcl::EPackageError& e) {
      EXPECT_THAT(e.Message(), HasSubstr(c.MessagePart));
    }
  }
}

}  // namespace
