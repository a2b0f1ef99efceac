// SPDX-License-Identifier: MIT
// The application error handler of the Qt binding. Nothing a control raises
// may cross into Qt's event loop: the host catches every exception around
// painting and input handling, hands it here, and carries on with the next
// event.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "hebdora/qt/Vcl50QtExport.h"

namespace vclqt {

using ErrorHandler = std::function<void(std::exception_ptr)>;

// Installs handler for the whole process and returns the one it replaces. An
// empty handler restores the default, which writes one line to stderr:
// "hebdora: <class>: <message>".
VCL50QT_EXPORT ErrorHandler SetErrorHandler(ErrorHandler handler);

// Hands error to the installed handler. Never throws: a handler that throws
// is reported on stderr instead.
VCL50QT_EXPORT void ReportError(std::exception_ptr error) noexcept;

// "<class>: <message>" for an exception of the class library ("EConvertError:
// '25:00' is not a valid time"), "<type>: <what()>" for other std::exceptions
// and "unknown exception" for anything else.
VCL50QT_EXPORT std::string DescribeError(std::exception_ptr error);

// Runs action; whatever it raises goes to ReportError. False when it raised.
template <typename Action>
bool ReportErrors(Action&& action) noexcept {
  try {
    std::forward<Action>(action)();
    return true;
  } catch (...) {
    ReportError(std::current_exception());
    return false;
  }
}

}  // namespace vclqt
