// SPDX-License-Identifier: MIT
// Integers as texts: StrToInt, IntToStr.
#include <string_view>

#include "sysutils/Internal.h"

namespace vcl {

using sysutils::IsBlank;
using sysutils::IsDigit;
using sysutils::Quoted;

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

}  // namespace vcl
