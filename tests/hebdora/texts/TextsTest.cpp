// SPDX-License-Identifier: MIT
// Field and clock texts: the field routines, ConvTime and the two tables.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "hebdora/Hebdora.h"

namespace hebdora {
namespace {

TEST(Tables, HourTextsAndDayNames) {
  for (int h = 0; h < 24; ++h) {
    char expected[8];
    std::snprintf(expected, sizeof expected, "%02d:00", h);
    EXPECT_EQ(aTimes[h], expected);
  }
  const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (int d = 0; d < 7; ++d) EXPECT_EQ(sdays[d], days[d]);
}

struct FieldCase {
  String text;
  String delim;
  Integer count;
  String fields[3];  // fields 1, 2 and 3; empty beyond the count
};

const FieldCase kFieldCases[] = {
    {"9:30", ":", 2, {"9", "30", ""}},
    {"a::b", ":", 3, {"a", "", "b"}},
    {":b", ":", 2, {"", "b", ""}},
    {"a:", ":", 2, {"a", "", ""}},
    {":", ":", 2, {"", "", ""}},
    {"abc", ":", 1, {"abc", "", ""}},
    {"", ":", 0, {"", "", ""}},
    {"abc", "", 1, {"abc", "", ""}},
    {"", "", 0, {"", "", ""}},
    {"x, y, z", ", ", 3, {"x", "y", "z"}},
    {"a:::b", "::", 2, {"a", ":b", ""}},
    {"::", "::", 2, {"", "", ""}},
    {"aXb", "x", 1, {"aXb", "", ""}},  // matching is case-sensitive
    {"ab", "abc", 1, {"ab", "", ""}},  // delimiter longer than the text
    {"abab", "ab", 3, {"", "", ""}},
    {std::string("a\0b\0c", 5), std::string("\0", 1), 3, {"a", "b", "c"}},
    {std::string("x\0\0y", 4), std::string("\0\0", 2), 2, {"x", "y", ""}},
    {"\xff\xfe:\x80", ":", 2, {"\xff\xfe", "\x80", ""}},          // not UTF-8: bytes as they are
    {"\xc3\xa4|\xc3\xb6", "\xa4|", 2, {"\xc3", "\xc3\xb6", ""}},  // a cut inside a character
};

TEST(FieldRoutines, ExampleTable) {
  for (const auto& t : kFieldCases) {
    SCOPED_TRACE(::testing::Message() << "text '" << t.text << "' delim '" << t.delim << "'");
    EXPECT_EQ(THebdora::GetValueCount(t.text, t.delim), t.count);
    for (Integer n = 1; n <= 3; ++n)
      EXPECT_EQ(THebdora::GetValue(t.text, t.delim, n), t.fields[n - 1]) << n;
    for (Integer n : {0, -1, INT_MIN, INT_MAX, t.count + 1})
      EXPECT_EQ(THebdora::GetValue(t.text, t.delim, n), "") << n;
  }
}

TEST(FieldRoutines, ManyFields) {
  String text;
  for (int i = 1; i <= 2000; ++i) text += (i > 1 ? "," : "") + std::to_string(i);
  EXPECT_EQ(THebdora::GetValueCount(text, ","), 2000);
  for (Integer n : {1, 2, 999, 1999, 2000})
    EXPECT_EQ(THebdora::GetValue(text, ",", n), std::to_string(n));
  EXPECT_EQ(THebdora::GetValue(text, ",", 2001), "");

  const String delims(5000, ':');
  EXPECT_EQ(THebdora::GetValueCount(delims, ":"), 5001);
  EXPECT_EQ(THebdora::GetValue(delims, ":", 5001), "");
  EXPECT_EQ(THebdora::GetValueCount(delims, "::"), 2501);
}

// The field walk exactly as the routines are defined: cut off the part behind
// each occurrence and search again from its start. Quadratic, so only for
// short texts.
struct ReferenceFields {
  static Integer Count(const String& text, const String& delim) {
    if (delim.empty() || text.find(delim) == String::npos) return text.empty() ? 0 : 1;
    Integer count = 0;
    for (String w = text; !delim.empty() && w.find(delim) != String::npos;) {
      ++count;
      w = w.substr(w.find(delim) + delim.size());
    }
    return count + 1;
  }
  static String Field(const String& text, const String& delim, Integer n) {
    const Integer c = Count(text, delim);
    if (c < 1 || c < n || n < 1) return {};
    String w = text;
    for (Integer i = 1; i < n; ++i) w = w.substr(w.find(delim) + delim.size());
    const auto p = delim.empty() ? String::npos : w.find(delim);
    return p == String::npos ? w : w.substr(0, p);
  }
};

// Every text of up to seven bytes over a small alphabet, against delimiters
// that overlap themselves, repeat, or are longer than the text: the count
// and every field agree with the reference, and no field is found beyond it.
TEST(FieldRoutines, AgreeWithTheReferenceOnEveryShortText) {
  const String alphabet = "ab:";
  const String delims[] = {"", ":", "a", "::", "aa", "ab", "aab", "aba", "a:a", "abab", ":::"};
  std::vector<String> texts{""};
  for (std::size_t from = 0, length = 1; length <= 7; ++length) {
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i)
      for (char c : alphabet) texts.push_back(texts[i] + c);
    from = to;
  }
  for (const String& delim : delims)
    for (const String& text : texts) {
      const Integer count = ReferenceFields::Count(text, delim);
      ASSERT_EQ(THebdora::GetValueCount(text, delim), count)
          << "'" << text << "' by '" << delim << "'";
      for (Integer n = -1; n <= count + 1; ++n)
        ASSERT_EQ(THebdora::GetValue(text, delim, n), ReferenceFields::Field(text, delim, n))
            << "'" << text << "' by '" << delim << "' field " << n;
    }
}

// Texts of hundreds of thousands of fields: the field walk is one pass, so
// these run in no time (bench/texts.cpp measures it); the results are those
// of the definition.
TEST(FieldRoutines, LongTextsOfManyFields) {
  const String delims(400000, ':');
  EXPECT_EQ(THebdora::GetValueCount(delims, ":"), 400001);
  EXPECT_EQ(THebdora::GetValue(delims, ":", 400001), "");
  EXPECT_EQ(THebdora::GetValue(delims, ":", 400002), "");
  EXPECT_EQ(THebdora::GetValueCount(delims, "::"), 200001);
  EXPECT_EQ(THebdora::GetValueCount(delims, ":::"), 133334);
  EXPECT_EQ(THebdora::GetValue(delims, ":::", 133334), ":");  // 400000 = 3 * 133333 + 1

  String words;
  for (int i = 0; i < 200000; ++i) words += "w" + std::to_string(i) + ", ";
  EXPECT_EQ(THebdora::GetValueCount(words, ", "), 200001);
  EXPECT_EQ(THebdora::GetValue(words, ", ", 1), "w0");
  EXPECT_EQ(THebdora::GetValue(words, ", ", 200000), "w199999");
  EXPECT_EQ(THebdora::GetValue(words, ", ", 200001), "");

  // A long delimiter that almost matches everywhere.
  const String as(300000, 'a');
  EXPECT_EQ(THebdora::GetValueCount(as, String(1000, 'a') + "b"), 1);
  EXPECT_EQ(THebdora::GetValue(as + "b" + as, String(1000, 'a') + "b", 2), as);
  EXPECT_EQ(THebdora::GetValue(as + "b" + as, String(1000, 'a') + "b", 1), String(299000, 'a'));

  // ConvTime reads the first two fields of a text of many.
  EXPECT_EQ(THebdora::ConvTime("13:05" + delims), "1:05");
}

TEST(ConvTime, ExampleTable) {
  const struct {
    const char* s;
    const char* result;
  } cases[] = {
      {"8:00", "8:00"},
      {"08:00", "8:00"},
      {"12:00", "12:00"},
      {"13:00", "1:00"},
      {"23:00", "11:00"},
      {"00:00", "0:00"},
      {"24:00", "12:00"},
      {"25:00", "13:00"},
      {"9:5", "9:5"},
      {"9:30:15", "9:30"},
      {"9", "9:"},
      {"17:", "5:"},
      {"13:xy", "1:xy"},  // the minute text is never examined
      {"-13:00", "-13:00"},
      {"2147483647:00", "2147483635:00"},
      {"-2147483648:00", "-2147483648:00"},
      // Blanks before the hour are skipped, as StrToDateTime skips them.
      {" 9:00", "9:00"},
      {"\t 13:30", "1:30"},
  };
  for (const auto& t : cases) EXPECT_EQ(THebdora::ConvTime(t.s), t.result) << t.s;
}

TEST(ConvTime, UnreadableHourRaisesTheConversionError) {
  for (const char* s : {"", ":30", "ab:00", "2147483648:00", "9h:00", "1 3:00", "9 :00", " :00"})
    EXPECT_THROW(THebdora::ConvTime(s), vcl::EConvertError) << "'" << s << "'";

  try {
    THebdora::ConvTime("ab:00");
    FAIL() << "no error";
  } catch (const vcl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "'ab' is not a valid integer value");  // StrToInt's own error
  }
}

}  // namespace
}  // namespace hebdora
