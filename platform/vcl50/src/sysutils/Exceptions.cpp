// SPDX-License-Identifier: MIT
// The class library's exceptions.
#include "vcl50/SysUtils.h"

namespace vcl {

Exception::Exception(String message) : FMessage(std::move(message)) {}

}  // namespace vcl
