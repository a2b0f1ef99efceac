// SPDX-License-Identifier: MIT
// The application error handler: the installed handler and the default one,
// and the readable description of an exception.
#include "hebdora/qt/host/ErrorHandler.h"

#include <cxxabi.h>

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string_view>
#include <typeinfo>

#include "vcl50/SysUtils.h"

namespace vclqt {

namespace {

std::mutex& HandlerMutex() {
  static std::mutex mutex;
  return mutex;
}

ErrorHandler& InstalledHandler() {
  static ErrorHandler handler;
  return handler;
}

void WriteToStderr(std::exception_ptr error) noexcept {
  try {
    std::cerr << "hebdora: " << DescribeError(error) << '\n';
  } catch (...) {
    // Nothing is left to report to.
  }
}

// The readable class name of an exception object, without the class library's
// namespace: "EConvertError", "std::runtime_error".
std::string ClassName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
  std::free(demangled);
  constexpr std::string_view libraryNamespace = "vcl::";
  if (name.starts_with(libraryNamespace)) name.erase(0, libraryNamespace.size());
  return name;
}

}  // namespace

ErrorHandler SetErrorHandler(ErrorHandler handler) {
  std::lock_guard lock(HandlerMutex());
  return std::exchange(InstalledHandler(), std::move(handler));
}

void ReportError(std::exception_ptr error) noexcept {
  if (!error) return;
  ErrorHandler handler;
  try {
    std::lock_guard lock(HandlerMutex());
    handler = InstalledHandler();
  } catch (...) {
    // Copying the handler failed (out of memory): fall back to the default.
  }
  if (!handler) {
    WriteToStderr(error);
    return;
  }
  try {
    handler(error);
  } catch (...) {
    WriteToStderr(error);
    WriteToStderr(std::current_exception());
  }
}

std::string DescribeError(std::exception_ptr error) {
  if (!error) return "no exception";
  try {
    std::rethrow_exception(error);
  } catch (const vcl::Exception& e) {
    return ClassName(typeid(e)) + ": " + e.Message();
  } catch (const std::exception& e) {
    return ClassName(typeid(e)) + ": " + e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace vclqt
