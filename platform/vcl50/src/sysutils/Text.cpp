// SPDX-License-Identifier: MIT
// Text search and case folding: Pos, Copy, AnsiCompareText, AnsiSameText.
#include <algorithm>
#include <limits>

#include "vcl50/SysUtils.h"

namespace vcl {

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
