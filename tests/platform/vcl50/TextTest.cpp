// SPDX-License-Identifier: MIT
// Integer texts, text search and copy, and case-insensitive comparison.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "vcl50/SysUtils.h"

namespace {

using vcl::Integer;
using vcl::String;

// Runs the text helpers over tables of inputs: StrToInt and IntToStr as a pair, Pos and Copy with
// their one-based positions, and AnsiCompareText with AnsiSameText. The tables lean on limits and
// odd input, such as numbers one past the 32-bit range, indexes outside the text and broken UTF-8.
// Here leading zeros do not count towards a length limit, so 31 digits can still give 42.
TEST(StrToInt, ReadsSignedDecimalTextWithinThe32BitRange) {
  const struct {
    String text;
    Integer expected;
  } cases[] = {
      {"0", 0},
      {"08", 8},
      {"-0", 0},
      {"+5", 5},
      {"-5", -5},
      {"13", 13},
      {"2147483647", std::numeric_limits<Integer>::max()},
      {"-2147483648", std::numeric_limits<Integer>::min()},
      {"+002147483647", std::numeric_limits<Integer>::max()},
      {"0000000000000000000000000000042", 42},
      // Leading blanks are skipped, as StrToDateTime skips them.
      {" 9", 9},
      {"\t9", 9},
      {" \t -5", -5},
      {"  +08", 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vcl::StrToInt(c.text), c.expected) << c.text;
  }
}

TEST(StrToInt, RaisesConvertErrorQuotingTheText) {
  // Blanks are accepted only in front, so "1 " and "- 1" fail. 2147483648 and -2147483649 lie one
  // past each limit. The last text is built with an explicit length, as a plain literal would end
  // at the NUL and read as a valid "1".
  const String bad[] = {"",    "+",          "-",           " ",
                        "\t",  " 1 ",        "- 1",         "+ 1",
                        "1 ",  "1a",         "a1",          "0x10",
                        "$10", "1.0",        "1e3",         "--1",
                        "+-1", "2147483648", "-2147483649", "99999999999999999999999",
                        ":30", "ab",         "١",           std::string("1\0", 2)};
  for (const String& text : bad) {
    try {
      vcl::StrToInt(text);
      // Reports the missing error without throwing, so the loop goes on to the remaining texts.
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const vcl::EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + text + "' is not a valid integer value");
    }
  }
}

TEST(IntToStr, IsTheInverseOfStrToInt) {
  for (Integer v :
       {0, 7, -7, 1000, std::numeric_limits<Integer>::max(), std::numeric_limits<Integer>::min()}) {
    EXPECT_EQ(vcl::StrToInt(vcl::IntToStr(v)), v);
  }
  EXPECT_EQ(vcl::IntToStr(-42), "-42");
  // IntToStr also takes 64-bit values, beyond what StrToInt could read back.
  EXPECT_EQ(vcl::IntToStr(std::numeric_limits<vcl::Int64>::min()), "-9223372036854775808");
}

TEST(Pos, GivesTheFirstOneBasedPositionOrZero) {
  // Counting starts at 1, so the colon after the "8" is at 2, and 0 is free to mean not found.
  EXPECT_EQ(vcl::Pos(":", "8:00"), 2);
  EXPECT_EQ(vcl::Pos("ab", "xxabab"), 3);
  EXPECT_EQ(vcl::Pos("ab", "ab"), 1);
  EXPECT_EQ(vcl::Pos(":", "800"), 0);
  // An empty search text counts as not found, unlike std::string::find, which would match it at
  // the start.
  EXPECT_EQ(vcl::Pos("", "800"), 0);
  EXPECT_EQ(vcl::Pos("abc", "ab"), 0);
  EXPECT_EQ(vcl::Pos("x", ""), 0);
}

TEST(Copy, ClampsIndexAndCountWithoutFault) {
  constexpr Integer kMin = std::numeric_limits<Integer>::min();
  constexpr Integer kMax = std::numeric_limits<Integer>::max();
  // An index below 1 acts as 1 and the count is not shortened for it: index -5 with count 2 still
  // gives "ab". The kMax pairs would overflow if index and count were simply added.
  const struct {
    Integer index, count;
    String expected;
  } cases[] = {
      {1, 3, "abc"},    {2, 2, "bc"},       {4, 2, "de"},     {5, 1, "e"},   {5, 10, "e"},
      {6, 1, ""},       {1, 0, ""},         {2, -1, ""},      {0, 2, "ab"},  {-5, 2, "ab"},
      {kMin, 3, "abc"}, {1, kMax, "abcde"}, {kMax, kMax, ""}, {3, kMin, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vcl::Copy("abcde", c.index, c.count), c.expected) << c.index << "," << c.count;
  }
  EXPECT_EQ(vcl::Copy("", 1, 1), "");
}

TEST(AnsiCompareText, FoldsAsciiAndLatin1Letters) {
  // In UTF-8 the Latin-1 capitals differ from their small letters by 0x20 in the second byte. So
  // do × and ÷, and ß and ÿ, which is why those pairs must be left out of the folding.
  const struct {
    String a, b;
    int sign;
  } cases[] = {
      {"Ann", "ann", 0},
      {"ANN", "ann", 0},
      {"\xC3\x84rger", "\xC3\xA4rger", 0},          // Ärger / ärger
      {"\xC3\x80\xC3\x9E", "\xC3\xA0\xC3\xBE", 0},  // ÀÞ / àþ, the ends of the range
      {"\xC3\x97", "\xC3\xB7", -1},                 // × and ÷ are not a letter pair
      {"\xC3\x9F", "\xC3\xBF", -1},                 // ß is not the capital of ÿ
      {"ann", "anna", -1},
      {"bob", "Ann", 1},
      {"", "", 0},
      {"", "a", -1},
      {"[", "a", -1},            // '[' sorts below the folded letters
      {"\xFF", "\xFE", 1},       // invalid UTF-8 compared as bytes
      {"\xC3", "\xC3\xA3", -1},  // a truncated sequence is not folded
      {"\xC3"
       "A",
       "\xC3"
       "a",
       0},  // ...and the ASCII letter after it still is
  };
  for (const auto& c : cases) {
    const Integer r = vcl::AnsiCompareText(c.a, c.b);
    // Only the sign of the result matters, so it is reduced to -1, 0 or 1 before comparing.
    // Swapping the operands must flip it.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    const Integer back = vcl::AnsiCompareText(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " / " << c.a;
    EXPECT_EQ(vcl::AnsiSameText(c.a, c.b), c.sign == 0);
  }
}

}  // namespace
