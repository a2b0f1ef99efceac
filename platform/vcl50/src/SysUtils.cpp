// SPDX-License-Identifier: MIT
#include "vcl50/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace vcl {

Exception::Exception(String message) : FMessage(std::move(message)) {}

namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) noexcept {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

String Quoted(const String& text) { return "'" + text + "'"; }

}  // namespace

// ---- Integers ---------------------------------------------------------------

Integer StrToInt(const String& text) {
  std::string_view s = text;
  // Leading blanks are skipped, as StrToDateTime skips them; trailing ones are not.
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // The magnitude is capped just above the 32-bit range so it cannot overflow.
  constexpr Int64 kLimit = Int64{1} << 31;
  Int64 magnitude = 0;
  bool valid = !s.empty();
  for (char c : s) {
    if (!IsDigit(c)) {
      valid = false;
      break;
    }
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > kLimit) {
      valid = false;
      break;
    }
  }
  if (valid && (negative ? magnitude <= kLimit : magnitude < kLimit)) {
    return static_cast<Integer>(negative ? -magnitude : magnitude);
  }
  throw EConvertError(Quoted(text) + " is not a valid integer value");
}

String IntToStr(Int64 value) { return std::to_string(value); }

// ---- Date format --------------------------------------------------------------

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

// Day numbers relative to 1899-12-30.
constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};
constexpr Int64 kFirstSerial = (sys_days{year{1} / January / 1} - kEpoch).count();
constexpr Int64 kLastSerial = (sys_days{year{9999} / December / 31} - kEpoch).count();

year_month_day SerialToDate(Int64 serial) {
  return year_month_day{kEpoch + days{static_cast<int>(serial)}};
}

// The shortest text that reads back as value, without an exponent below
// 10^15: "2958466", "-693594.5", "1e+300", "inf", "nan".
String NumberText(double value) {
  char buffer[64];
  const auto format =
      std::fabs(value) < 1e15 ? std::chars_format::fixed : std::chars_format::general;
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
  return String(buffer, result.ptr);
}

// The whole-day serial of value, checked to lie within the years 1 to 9999.
// The check is made on the value itself, before any truncation, so values
// that no integer holds (beyond +-2^63, infinities, NaN) fail the same way.
Int64 DateSerial(TDateTime value) {
  const bool inCalendar = value > static_cast<double>(kFirstSerial - 1) &&
                          value < static_cast<double>(kLastSerial + 1);  // NaN fails both
  if (!inCalendar) {
    throw EConvertError("Date value " + NumberText(value) + " lies outside the years 1 to 9999");
  }
  return Trunc(value);
}

std::optional<Int64> DateToSerial(int y, unsigned m, unsigned d) {
  // chrono's month and day hold one byte: larger values must be refused before
  // they are stored, or 257 would read as January.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  const year_month_day ymd{year{y}, month{m}, day{d}};
  if (!ymd.ok()) return std::nullopt;
  return (sys_days{ymd} - kEpoch).count();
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

constexpr Int64 kMSecsPerDay = 86400000;

double TimeFraction(Int64 msecs) {
  return static_cast<double>(static_cast<Extended>(msecs) / static_cast<Extended>(kMSecsPerDay));
}

// A date before the epoch stores its time of day as a negative fraction.
TDateTime CombineDateTime(Int64 serial, Extended time) {
  const Extended date = static_cast<Extended>(serial);
  return static_cast<double>(serial >= 0 ? date + time : date - time);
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

Word DayOfWeek(TDateTime value) {
  const Int64 serial = DateSerial(value);
  // Day 0 (1899-12-30) is a Saturday; the remainder is taken before any addition.
  Int64 r = serial % 7;
  if (r < 0) r += 7;
  return static_cast<Word>((r + 6) % 7 + 1);
}

void DecodeTime(TDateTime value, Word& hour, Word& min, Word& sec, Word& msec) {
  static_cast<void>(Trunc(value));  // EInvalidOp for NaN and infinities
  const Extended v = value;
  const Extended fraction = std::fabs(v - std::trunc(v));
  Int64 ms = static_cast<Int64>(std::nearbyint(fraction * static_cast<Extended>(kMSecsPerDay)));
  if (ms >= kMSecsPerDay) ms = 0;
  hour = static_cast<Word>(ms / 3600000);
  min = static_cast<Word>(ms / 60000 % 60);
  sec = static_cast<Word>(ms / 1000 % 60);
  msec = static_cast<Word>(ms % 1000);
}

TDateTime TimeOf(TDateTime value) {
  Word hour = 0, min = 0, sec = 0, msec = 0;
  DecodeTime(value, hour, min, sec, msec);
  return EncodeTime(hour, min, sec, msec);
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  return CombineDateTime(Trunc(date), static_cast<Extended>(time));
}

TDateTime EncodeDate(Word year, Word month, Word day) {
  if (const auto serial = DateToSerial(year, month, day)) return static_cast<TDateTime>(*serial);
  throw EConvertError("Invalid argument to date encode");
}

void DecodeDate(TDateTime value, Word& year, Word& month, Word& day) {
  const year_month_day ymd = SerialToDate(DateSerial(value));
  year = static_cast<Word>(int{ymd.year()});
  month = static_cast<Word>(unsigned{ymd.month()});
  day = static_cast<Word>(unsigned{ymd.day()});
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
  if (hour > 23 || min > 59 || sec > 59 || msec > 999) {
    throw EConvertError("Invalid argument to time encode");
  }
  return TimeFraction(Int64{hour} * 3600000 + Int64{min} * 60000 + Int64{sec} * 1000 + msec);
}

TDateTime Now() {
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) throw Exception("The local time is not available");
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const auto serial = DateToSerial(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                   static_cast<unsigned>(local.tm_mday));
  if (!serial) throw Exception("The local date lies outside the years 1 to 9999");
  const Int64 msecs = Int64{local.tm_hour} * 3600000 + Int64{local.tm_min} * 60000 +
                      Int64{local.tm_sec > 59 ? 59 : local.tm_sec} * 1000 +
                      (ms < 0 ? ms + 1000 : ms);
  return CombineDateTime(*serial, TimeFraction(msecs));
}

// ---- Text -------------------------------------------------------------------

Integer Pos(const String& sub, const String& s) {
  if (sub.empty()) return 0;
  const std::size_t at = s.find(sub);
  if (at == String::npos) return 0;
  if (at >= static_cast<std::size_t>(std::numeric_limits<Integer>::max())) {
    throw EConvertError("Text position beyond the Integer range");
  }
  return static_cast<Integer>(at + 1);
}

String Copy(const String& s, Integer index, Integer count) {
  // An index below 1 starts at the first byte; a count running past the end stops there.
  const std::size_t start = index < 1 ? 0 : static_cast<std::size_t>(index) - 1;
  if (count <= 0 || start >= s.size()) return String();
  return s.substr(start, static_cast<std::size_t>(count));
}

namespace {

// The byte at index i of UTF-8 text with ASCII letters and the Latin-1
// capitals U+00C0..U+00DE (except U+00D7) folded to lower case. Folding keeps
// every byte in place: a capital C3 80..9E becomes C3 A0..BE. A continuation
// byte right after C3 always belongs to that two-byte sequence, since C3 can
// only start one; any other byte is not valid in such a place and stays as it is.
unsigned char FoldedByte(const String& s, std::size_t i) noexcept {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 0x20);
  if (b >= 0x80 && b <= 0x9E && b != 0x97 && i > 0 &&
      static_cast<unsigned char>(s[i - 1]) == 0xC3) {
    return static_cast<unsigned char>(b + 0x20);
  }
  return b;
}

}  // namespace

// Compares byte by byte as unsigned values, which orders UTF-8 by code point.
Integer AnsiCompareText(const String& a, const String& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = FoldedByte(a, i);
    const unsigned char y = FoldedByte(b, i);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool AnsiSameText(const String& a, const String& b) {
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

}  // namespace vcl
