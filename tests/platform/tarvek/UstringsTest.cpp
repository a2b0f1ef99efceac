// SPDX-License-Identifier: MIT
// The leftmost and rightmost bytes of a text, at and beyond its ends.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tarvek/Ustrings.h"

namespace {

TEST(Ustrings, LeftAndRightClampTheCountToTheText) {
  const std::string text = "9:30";
  const struct {
    int n;
    const char* left;
    const char* right;
  } cases[] = {
      {INT_MIN, "", ""}, {-1, "", ""},        {0, "", ""},         {1, "9", "0"},
      {3, "9:3", ":30"}, {4, "9:30", "9:30"}, {5, "9:30", "9:30"}, {INT_MAX, "9:30", "9:30"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tarvek::GetLeft(text, c.n), c.left) << c.n;
    EXPECT_EQ(tarvek::GetRight(text, c.n), c.right) << c.n;
  }
  EXPECT_EQ(tarvek::GetLeft("", 3), "");
  EXPECT_EQ(tarvek::GetRight("", 3), "");
  // Bytes, not characters: a cut may fall inside a UTF-8 sequence.
  EXPECT_EQ(tarvek::GetRight("\xC3\xA4", 1), "\xA4");
}

}  // namespace
