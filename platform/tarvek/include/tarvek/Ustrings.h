// SPDX-License-Identifier: MIT
// Unit Ustrings: the leftmost and rightmost characters of a text.
#pragma once

#include <string>

#include "tarvek/TarvekExport.h"

namespace tarvek {

// The first n bytes of text; n <= 0 gives the empty text, n beyond the length the whole text.
TARVEK_EXPORT std::string GetLeft(const std::string& text, int n);
// The last n bytes of text; n <= 0 gives the empty text, n beyond the length the whole text.
TARVEK_EXPORT std::string GetRight(const std::string& text, int n);

}  // namespace tarvek
