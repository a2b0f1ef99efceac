// Field and clock texts: the delimited-field routines, the 24-hour to 12-hour
// hour text, and the tables of hour texts and day names.
//
// Lengths and positions are byte counts. They are carried as 64-bit values so
// that no arithmetic on them can overflow; texts too long for the layer's
// 32-bit positions are searched and cut with the standard library instead.
#include <cstdint>
#include <limits>

#include "hebdora/Hebdora.h"
#include "tarvek/Ustrings.h"

namespace hebdora {

std::array<String, 24> aTimes{
    "00:00", "01:00", "02:00", "03:00", "04:00", "05:00", "06:00", "07:00",
    "08:00", "09:00", "10:00", "11:00", "12:00", "13:00", "14:00", "15:00",
    "16:00", "17:00", "18:00", "19:00", "20:00", "21:00", "22:00", "23:00"};

std::array<String, 7> sdays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

namespace {

using vcl::Int64;

constexpr Int64 kMaxInteger = std::numeric_limits<Integer>::max();

Int64 Length(const String& s) noexcept { return static_cast<Int64>(s.size()); }

// 1-based position of the first occurrence of delim in w; 0 when there is none
// or delim is empty.
Int64 Find(const String& delim, const String& w) {
  if (Length(w) <= kMaxInteger) return vcl::Pos(delim, w);
  if (delim.empty()) return 0;
  const auto at = w.find(delim);
  return at == String::npos ? 0 : static_cast<Int64>(at) + 1;
}

// The first n bytes of w, 0 <= n < Length(w).
String FirstBytes(const String& w, Int64 n) {
  if (n <= kMaxInteger) return tarvek::GetLeft(w, static_cast<int>(n));
  return w.substr(0, static_cast<std::size_t>(n));
}

// The last n bytes of w, 0 <= n < Length(w).
String LastBytes(const String& w, Int64 n) {
  if (n <= kMaxInteger) return tarvek::GetRight(w, static_cast<int>(n));
  return w.substr(static_cast<std::size_t>(Length(w) - n));
}

// The part of w behind the occurrence of delim that starts at position p.
String Behind(const String& w, Int64 p, const String& delim) {
  return LastBytes(w, Length(w) - p - Length(delim) + 1);
}

}  // namespace

Integer THebdora::GetValueCount(const String& Text, const String& Delim) {
  if (Find(Delim, Text) == 0) return Text.empty() ? 0 : 1;
  // A text of n bytes has at most n + 1 fields; the count is kept 64-bit and
  // saturates only for texts beyond the Integer range.
  Int64 count = 0;
  String w = Text;
  for (Int64 p = Find(Delim, w); p != 0; p = Find(Delim, w)) {
    ++count;
    w = Behind(w, p, Delim);
  }
  const Int64 fields = count + 1;
  return fields > kMaxInteger ? static_cast<Integer>(kMaxInteger) : static_cast<Integer>(fields);
}

String THebdora::GetValue(const String& Text, const String& Delim, Integer N) {
  const Integer c = GetValueCount(Text, Delim);
  if (c < 1 || c < N || N < 1) return {};
  String w = Text;
  for (Integer i = 1; i < N; ++i) w = Behind(w, Find(Delim, w), Delim);
  const Int64 p = Find(Delim, w);
  if (p == 0) return w;
  return FirstBytes(w, p - 1);
}

String THebdora::ConvTime(const String& S) {
  Integer h = vcl::StrToInt(GetValue(S, ":", 1));
  if (h > 12) h -= 12;  // h > 12, so h - 12 cannot overflow
  return vcl::IntToStr(h) + ":" + GetValue(S, ":", 2);
}

}  // namespace hebdora
