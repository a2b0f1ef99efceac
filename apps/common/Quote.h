// SPDX-License-Identifier: MIT
// Quoting outside text in messages. Command-line values and lines of files
// reach the terminal only through these helpers, so a message never carries
// raw control bytes, invalid UTF-8, a NUL that would cut it short, or a value
// so long that it buries the reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hebdora::apps {

// The longest part of a value that a message shows, in bytes of the value.
inline constexpr std::size_t kQuoteLimit = 60;

// text with every byte that is not printable written as an escape: \t, \n,
// \r, \0, \\ and \xNN for the other control bytes, DEL, bytes that are not
// part of valid UTF-8 and the C1 controls U+0080 to U+009F. Printable ASCII and
// valid UTF-8 sequences of other characters stay as they are. When text is
// longer than limit bytes, only its first limit bytes (never half a
// character) are shown, followed by "...".
std::string Printable(std::string_view text, std::size_t limit = kQuoteLimit);

// Printable(text, limit) between single quotes; a cut value also tells its
// length: 'aaaa...' (100000 bytes).
std::string Quote(std::string_view text, std::size_t limit = kQuoteLimit);

}  // namespace hebdora::apps
