// SPDX-License-Identifier: MIT
// Writing the finished picture to where --out names it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hebdora::render {

// Writes bytes to path and gives nothing, or a one-line reason on failure.
//  - "-" is standard output.
//  - A regular file, or a name that does not exist yet, is written through a
//    temporary file beside it that replaces it only once everything is
//    written: a failed write leaves the old file, or none.
//  - A symbolic link is followed (through any chain): its final target is
//    replaced as above, or written as below, and the link stays a link.
//  - Anything else that exists (a character device, a FIFO, a socket) is
//    opened as it is and written as a stream; it is never replaced.
//  - A directory is refused.
std::optional<std::string> WriteOutput(const std::string& path, std::string_view bytes);

}  // namespace hebdora::render
