// SPDX-License-Identifier: MIT
#include "Quote.h"

namespace hebdora::apps {

namespace {

// Length of the valid UTF-8 sequence at the start of s that encodes a
// character outside the C0 and C1 control ranges, or 0 when there is none
// (an invalid, overlong or truncated sequence, a surrogate, or a control).
std::size_t PrintableSequence(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  const bool c1 = code >= 0x80 && code <= 0x9F;
  if (overlong || surrogate || c1 || code > 0x10FFFF) return 0;
  return length;
}

void AppendEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\0':
      out += "\\0";
      return;
    default:
      break;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

}  // namespace

std::string Printable(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = PrintableSequence(text.substr(i));
    const std::size_t step = n == 0 ? 1 : n;
    if (i + step > limit) break;
    if (n == 0) {
      AppendEscape(out, static_cast<unsigned char>(text[i]));
    } else if (text[i] == '\\') {
      out += "\\\\";
    } else {
      out.append(text.substr(i, n));
    }
    i += step;
  }
  if (i < text.size()) out += "...";
  return out;
}

std::string Quote(std::string_view text, std::size_t limit) {
  std::string out = "'" + Printable(text, limit) + "'";
  if (text.size() > limit) out += " (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace hebdora::apps
