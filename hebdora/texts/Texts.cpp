// SPDX-License-Identifier: MIT
// Field and clock texts: the delimited-field routines, the 24-hour to 12-hour
// hour text, and the tables of hour texts and day names.
//
// The field routines walk the text once, from left to right: each search for
// the delimiter starts behind the whole of the previous occurrence, in the
// text itself, so the cost is linear in the length of the text whatever the
// number of fields (cutting off the rest of the text after each field, as the
// field definition reads, would copy it once per field). Lengths and positions
// are byte counts, held in size_t so no arithmetic on them can overflow.
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "hebdora/Hebdora.h"
#include "tarvek/Ustrings.h"

namespace hebdora {

std::array<String, 24> aTimes{"00:00", "01:00", "02:00", "03:00", "04:00", "05:00",
                              "06:00", "07:00", "08:00", "09:00", "10:00", "11:00",
                              "12:00", "13:00", "14:00", "15:00", "16:00", "17:00",
                              "18:00", "19:00", "20:00", "21:00", "22:00", "23:00"};

std::array<String, 7> sdays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

namespace {

constexpr std::size_t kMaxInteger = std::numeric_limits<Integer>::max();

// Finds the occurrences of one delimiter in one text, left to right and never
// overlapping. A one-byte delimiter is searched with the library's byte
// search; a longer one with a Knuth-Morris-Pratt scan, so that no text (such
// as "aaaa...a" against "aaab") costs more than one pass over it.
class Occurrences {
 public:
  Occurrences(std::string_view text, std::string_view delim) : FText(text), FDelim(delim) {
    if (FDelim.size() < 2) return;
    // FBorder[i]: length of the longest proper border of delim[0..i].
    FBorder.assign(FDelim.size(), 0);
    for (std::size_t i = 1, k = 0; i < FDelim.size(); ++i) {
      while (k > 0 && FDelim[i] != FDelim[k]) k = FBorder[k - 1];
      if (FDelim[i] == FDelim[k]) ++k;
      FBorder[i] = k;
    }
  }

  // Offset of the first occurrence that starts at or after `from`, or npos.
  // An empty delimiter never occurs.
  std::size_t From(std::size_t from) const {
    if (FDelim.empty() || from >= FText.size()) return std::string_view::npos;
    if (FDelim.size() == 1) return FText.find(FDelim.front(), from);
    std::size_t k = 0;  // bytes of delim matched so far
    for (std::size_t i = from; i < FText.size(); ++i) {
      while (k > 0 && FText[i] != FDelim[k]) k = FBorder[k - 1];
      if (FText[i] == FDelim[k] && ++k == FDelim.size()) return i + 1 - k;
    }
    return std::string_view::npos;
  }

  std::size_t DelimLength() const noexcept { return FDelim.size(); }

 private:
  std::string_view FText;
  std::string_view FDelim;
  std::vector<std::size_t> FBorder;
};

// The bytes of w from offset `from` to the end, cut with Ustrings like the
// rest of the field walk; texts beyond the Integer range with the library.
String Rest(const String& w, std::size_t from) {
  const std::size_t n = w.size() - from;
  if (n <= kMaxInteger) return tarvek::GetRight(w, static_cast<int>(n));
  return w.substr(from);
}

// The first n bytes of w, 0 <= n <= w.size().
String FirstBytes(const String& w, std::size_t n) {
  if (n <= kMaxInteger) return tarvek::GetLeft(w, static_cast<int>(n));
  return w.substr(0, n);
}

}  // namespace

Integer THebdora::GetValueCount(const String& Text, const String& Delim) {
  const Occurrences occurrences(Text, Delim);
  std::size_t at = occurrences.From(0);
  if (at == std::string_view::npos) return Text.empty() ? 0 : 1;
  // A text of n bytes has at most n + 1 fields; the count saturates only for
  // texts beyond the Integer range.
  std::size_t fields = 1;
  for (; at != std::string_view::npos; at = occurrences.From(at + occurrences.DelimLength())) {
    ++fields;
  }
  return fields > kMaxInteger ? static_cast<Integer>(kMaxInteger) : static_cast<Integer>(fields);
}

String THebdora::GetValue(const String& Text, const String& Delim, Integer N) {
  // The empty text has no field, and a field number below 1 names none.
  if (Text.empty() || N < 1) return {};
  const Occurrences occurrences(Text, Delim);
  // Field k starts at `start`; skip N - 1 occurrences to reach field N.
  std::size_t start = 0;
  for (Integer k = 1; k < N; ++k) {
    const std::size_t at = occurrences.From(start);
    if (at == std::string_view::npos) return {};  // fewer than N fields
    start = at + occurrences.DelimLength();
  }
  const std::size_t end = occurrences.From(start);
  if (start == 0 && end == std::string_view::npos) return Text;  // one field, the whole text
  const String rest = Rest(Text, start);
  if (end == std::string_view::npos) return rest;
  return FirstBytes(rest, end - start);
}

String THebdora::ConvTime(const String& S) {
  Integer h = vcl::StrToInt(GetValue(S, ":", 1));
  if (h > 12) h -= 12;  // h > 12, so h - 12 cannot overflow
  return vcl::IntToStr(h) + ":" + GetValue(S, ":", 2);
}

}  // namespace hebdora
