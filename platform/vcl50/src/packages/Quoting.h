// SPDX-License-Identifier: MIT
// How the package code writes the texts it quotes in its messages.
#pragma once

#include <exception>

#include "vcl50/SysUtils.h"

namespace vcl::packages {

inline String Quoted(const String& text) { return "'" + text + "'"; }

// The message of the exception being handled; call only inside a catch block.
inline String CurrentMessage() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace vcl::packages
