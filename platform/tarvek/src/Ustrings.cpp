// SPDX-License-Identifier: MIT
#include "tarvek/Ustrings.h"

namespace tarvek {

std::string GetLeft(const std::string& text, int n) {
  if (n <= 0) return {};
  return text.substr(0, static_cast<std::size_t>(n));
}

std::string GetRight(const std::string& text, int n) {
  if (n <= 0) return {};
  const auto count = static_cast<std::size_t>(n);
  if (count >= text.size()) return text;
  return text.substr(text.size() - count);
}

}  // namespace tarvek
