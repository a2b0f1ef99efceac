// SPDX-License-Identifier: MIT
// Quoting outside text in the applications' messages.
#include <gtest/gtest.h>

#include <string>

#include "Quote.h"

namespace {

using hebdora::apps::Printable;
using hebdora::apps::Quote;

TEST(Quote, EscapesEveryByteThatIsNotPrintableText) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"9:00 Review", "9:00 Review"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {std::string("9:00\0x", 6), "9:00\\0x"},
      {"\x1b[31m\x07", "\\x1B[31m\\x07"},
      {"\x7f", "\\x7F"},
      {"a\\b", "a\\\\b"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xC3", "\\xC3"},                             // a sequence cut off
      {"\xC3(", "\\xC3("},                           // a lead byte without its continuation
      {"\xA9", "\\xA9"},                             // a continuation byte alone
      {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},           // overlong, three bytes
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\xC2\x85\xC2\x9B", "\\xC2\\x85\\xC2\\x9B"},  // C1 controls (NEL, CSI)
      {"\xC2\xA0", "\xC2\xA0"},                      // the first character after them
      {"\xFF\xFE", "\\xFF\\xFE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Printable(c.in, 1000), c.out) << Printable(c.in, 1000);
    EXPECT_EQ(Quote(c.in, 1000), "'" + c.out + "'");
  }
}

TEST(Quote, CutsLongValuesAtWholeCharactersAndTellsTheLength) {
  const std::string a100(100, 'a');
  EXPECT_EQ(Printable(a100, 10), "aaaaaaaaaa...");
  EXPECT_EQ(Quote(a100, 10), "'aaaaaaaaaa...' (100 bytes)");
  EXPECT_EQ(Quote("abc", 3), "'abc'");  // exactly the limit: whole, no length
  EXPECT_EQ(Quote("abcd", 3), "'abc...' (4 bytes)");
  // A character that does not fit whole is left out, not split.
  EXPECT_EQ(Printable("aaaaaaaa\xC3\xA9", 9), "aaaaaaaa...");
  // The limit counts bytes of the value, not of their escapes.
  EXPECT_EQ(Printable(std::string(4, '\0'), 2), "\\0\\0...");
  // The default limit keeps a message short.
  EXPECT_LT(Quote(std::string(100000, '\x01')).size(), 300u);
}

}  // namespace
