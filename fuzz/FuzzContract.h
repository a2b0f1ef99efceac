// SPDX-License-Identifier: MIT
// Helpers of the fuzz targets: reading the input as values, and checking a
// contract so that a broken one aborts with a message (libFuzzer then keeps
// the input as a finding).
#pragma once

#include <fuzzer/FuzzedDataProvider.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>

#include "vcl50/SysUtils.h"

namespace hebdora::fuzz {

[[noreturn]] inline void Broken(const char* what, const std::string& detail) {
  std::fprintf(stderr, "contract broken: %s\n  %s\n", what, detail.c_str());
  std::abort();
}

// The processor time this thread has used. A bound on how long a call may
// take is checked with it rather than with the wall clock, which also counts
// the time the thread waited for a processor on a loaded machine.
inline std::chrono::nanoseconds ThreadCpuTime() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds{t.tv_sec} + std::chrono::nanoseconds{t.tv_nsec};
}

// The class and message of an exception, for a report.
inline std::string Describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return std::string(typeid(e).name()) + ": " + e.what();
  } catch (...) {
    return "an exception that is no std::exception";
  }
}

// Whether error is exactly of class E (not of a class derived from it).
template <typename E>
bool IsExactly(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return typeid(e) == typeid(E);
  } catch (...) {
    return false;
  }
}

// Calls f. True when it returns, false when it raises an exception of exactly
// one of the classes Allowed; any other exception breaks the contract.
template <typename... Allowed, typename F>
bool Returns(const char* what, F&& f) {
  try {
    f();
    return true;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if ((IsExactly<Allowed>(error) || ...)) return false;
    Broken(what, "raised " + Describe(error));
  }
}

}  // namespace hebdora::fuzz

// Aborts with the condition's text and a detail when cond is false.
#define FUZZ_REQUIRE(cond, detail)                                         \
  do {                                                                     \
    if (!(cond)) ::hebdora::fuzz::Broken(#cond, std::string() + (detail)); \
  } while (0)
