// SPDX-License-Identifier: MIT
// Dates and times as texts: the short date format, DateToStr, StrToDate,
// StrToDateTime.
#include <optional>
#include <string_view>
#include <vector>

#include "sysutils/Internal.h"

namespace vcl {

using sysutils::CombineDateTime;
using sysutils::DateSerial;
using sysutils::DateToSerial;
using sysutils::IsBlank;
using sysutils::IsDigit;
using sysutils::Quoted;
using sysutils::SerialToDate;
using sysutils::TimeFraction;
using sysutils::TrimBlanks;

namespace {

using namespace std::chrono;

enum class Field { Literal, Day, Month, Year };

struct FormatToken {
  Field field = Field::Literal;
  int width = 0;       // digits written: 1 (d, m), 2 (dd, mm) or 4 (yyyy)
  bool fixed = false;  // followed directly by another field: read exactly `width` digits
  String literal;
};

std::optional<std::vector<FormatToken>> ParseDateFormat(std::string_view format) {
  std::vector<FormatToken> tokens;
  int days = 0, months = 0, years = 0;
  for (std::size_t i = 0; i < format.size();) {
    const char c = static_cast<char>(format[i] | 0x20);
    if (c == 'd' || c == 'm' || c == 'y') {
      std::size_t run = 1;
      while (i + run < format.size() && static_cast<char>(format[i + run] | 0x20) == c) ++run;
      FormatToken t;
      t.width = static_cast<int>(run);
      if (c == 'y') {
        if (run != 4) return std::nullopt;
        t.field = Field::Year;
        ++years;
      } else {
        if (run > 2) return std::nullopt;
        t.field = c == 'd' ? Field::Day : Field::Month;
        ++(c == 'd' ? days : months);
      }
      if (!tokens.empty() && tokens.back().field != Field::Literal) {
        // Two fields side by side are only readable when the first has a fixed width.
        if (tokens.back().width == 1) return std::nullopt;
        tokens.back().fixed = true;
      }
      tokens.push_back(std::move(t));
      i += run;
    } else {
      if (IsDigit(format[i])) return std::nullopt;
      if (tokens.empty() || tokens.back().field != Field::Literal) tokens.push_back(FormatToken{});
      tokens.back().literal += format[i];
      ++i;
    }
  }
  if (days != 1 || months != 1 || years != 1) return std::nullopt;
  return tokens;
}

struct DateFormat {
  String text;
  std::vector<FormatToken> tokens;
};

DateFormat& CurrentDateFormat() {
  static DateFormat format{"m/d/yyyy", *ParseDateFormat("m/d/yyyy")};
  return format;
}

void AppendNumber(String& out, int value, int width) {
  String digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

struct ParsedDate {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  std::size_t consumed = 0;  // bytes of the text the date took
};

// Matches the date format at the start of s; only the shape is checked, not the calendar.
std::optional<ParsedDate> MatchDate(std::string_view s, const std::vector<FormatToken>& tokens) {
  ParsedDate result;
  std::size_t pos = 0;
  for (const FormatToken& t : tokens) {
    if (t.field == Field::Literal) {
      for (char c : t.literal) {
        if (IsBlank(c)) {
          while (pos < s.size() && IsBlank(s[pos])) ++pos;
        } else {
          if (pos >= s.size() || s[pos] != c) return std::nullopt;
          ++pos;
        }
      }
      continue;
    }
    const std::size_t minDigits = (t.fixed || t.field == Field::Year) ? t.width : 1;
    const std::size_t maxDigits = (t.fixed || t.field == Field::Year) ? t.width : 2;
    std::size_t n = 0;
    int value = 0;
    while (n < maxDigits && pos + n < s.size() && IsDigit(s[pos + n])) {
      value = value * 10 + (s[pos + n] - '0');
      ++n;
    }
    if (n < minDigits) return std::nullopt;
    pos += n;
    if (t.field == Field::Day) result.day = static_cast<unsigned>(value);
    if (t.field == Field::Month) result.month = static_cast<unsigned>(value);
    if (t.field == Field::Year) result.year = value;
  }
  result.consumed = pos;
  return result;
}

// H:M[:S[.ZZZ]] as milliseconds since midnight.
std::optional<Int64> ParseTime(std::string_view s) {
  std::size_t pos = 0;
  auto number = [&](std::size_t maxDigits, int limit) -> std::optional<int> {
    std::size_t n = 0;
    int value = 0;
    while (pos < s.size() && IsDigit(s[pos])) {
      if (++n > maxDigits) return std::nullopt;
      value = value * 10 + (s[pos] - '0');
      ++pos;
    }
    if (n == 0 || value > limit) return std::nullopt;
    return value;
  };
  auto expect = [&](char c) {
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  };
  const auto h = number(2, 23);
  if (!h || !expect(':')) return std::nullopt;
  const auto m = number(2, 59);
  if (!m) return std::nullopt;
  int sec = 0, ms = 0;
  if (expect(':')) {
    const auto sv = number(2, 59);
    if (!sv) return std::nullopt;
    sec = *sv;
    if (expect('.')) {
      const auto msv = number(3, 999);
      if (!msv) return std::nullopt;
      ms = *msv;
    }
  }
  if (pos != s.size()) return std::nullopt;
  return Int64{*h} * 3600000 + Int64{*m} * 60000 + Int64{sec} * 1000 + ms;
}

}  // namespace

const String& ShortDateFormat() { return CurrentDateFormat().text; }

void SetShortDateFormat(const String& format) {
  auto tokens = ParseDateFormat(format);
  if (!tokens) throw EConvertError(Quoted(format) + " is not a valid date format");
  DateFormat& current = CurrentDateFormat();
  current.text = format;
  current.tokens = std::move(*tokens);
}

String DateToStr(TDateTime value) {
  const year_month_day ymd = SerialToDate(DateSerial(value));
  String out;
  for (const FormatToken& t : CurrentDateFormat().tokens) {
    switch (t.field) {
      case Field::Literal:
        out += t.literal;
        break;
      case Field::Day:
        AppendNumber(out, static_cast<int>(unsigned{ymd.day()}), t.width);
        break;
      case Field::Month:
        AppendNumber(out, static_cast<int>(unsigned{ymd.month()}), t.width);
        break;
      case Field::Year:
        AppendNumber(out, int{ymd.year()}, t.width);
        break;
    }
  }
  return out;
}

TDateTime StrToDate(const String& text) {
  const std::string_view s = TrimBlanks(text);
  const auto date = MatchDate(s, CurrentDateFormat().tokens);
  if (date && date->consumed == s.size()) {
    if (const auto serial = DateToSerial(date->year, date->month, date->day)) {
      return static_cast<TDateTime>(*serial);
    }
  }
  throw EConvertError(Quoted(text) + " is not a valid date");
}

TDateTime StrToDateTime(const String& text) {
  const std::string_view s = TrimBlanks(text);
  // A text that begins in the shape of the date format has a date part; the
  // time, if any, follows it after blanks.
  if (const auto date = MatchDate(s, CurrentDateFormat().tokens)) {
    const auto serial = DateToSerial(date->year, date->month, date->day);
    const std::string_view rest = s.substr(date->consumed);
    // The blanks in front of the time may already have gone to a format that
    // ends in a blank.
    const bool separated =
        !rest.empty() &&
        (IsBlank(rest.front()) || (date->consumed > 0 && IsBlank(s[date->consumed - 1])));
    if (serial) {
      if (rest.empty()) return static_cast<TDateTime>(*serial);
      if (separated) {
        if (const auto msecs = ParseTime(TrimBlanks(rest))) {
          return CombineDateTime(*serial, TimeFraction(*msecs));
        }
      }
    }
    throw EConvertError(Quoted(text) + " is not a valid date and time");
  }
  if (const auto msecs = ParseTime(s)) return TimeFraction(*msecs);
  throw EConvertError(Quoted(text) + " is not a valid time");
}

}  // namespace vcl
