// SPDX-License-Identifier: MIT
// The UTF-16 codec of the version record: its texts are UTF-8 here and
// UTF-16 in the bytes.
#pragma once

#include <string>
#include <string_view>

#include "vcl50/SysUtils.h"

namespace vcl::packages {

// Raises EPackageError for text that is not valid UTF-8 (overlong forms and
// encoded surrogates included).
std::u16string Utf16(const String& text);
// Raises EPackageError for an unpaired surrogate.
String Utf8(std::u16string_view text);

}  // namespace vcl::packages
