// SPDX-License-Identifier: MIT
// Paths of the built libraries and a guard that unloads a package.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "vcl50/Packages.h"

namespace vcl::packages_test {

// A file under the build directory that CTest names in HEBDORA_BUILD_DIR.
inline std::string BuildPath(const std::string& relative) {
  const char* dir = std::getenv("HEBDORA_BUILD_DIR");
  if (!dir || !*dir) {
    ADD_FAILURE() << "HEBDORA_BUILD_DIR is not set; run the tests through ctest";
    return relative;
  }
  return std::string(dir) + "/" + relative;
}

inline std::string PackagePath() { return BuildPath("lib/libHebdorapk.so"); }
inline std::string FakePath(const std::string& kind) {
  return BuildPath("testlib/libfake_" + kind + ".so");
}

// Loads the package for the scope of a test and unloads it again.
class LoadedPackage {
 public:
  explicit LoadedPackage(const std::string& path = PackagePath())
      : FHandle(vcl::LoadPackage(path)) {}
  ~LoadedPackage() {
    if (FHandle && vcl::IsPackageLoaded(FHandle)) vcl::UnloadPackage(FHandle);
  }
  LoadedPackage(const LoadedPackage&) = delete;
  LoadedPackage& operator=(const LoadedPackage&) = delete;
  vcl::HMODULE Handle() const noexcept { return FHandle; }

 private:
  vcl::HMODULE FHandle;
};

// Sets the three locale variables for the scope (nullptr: unset) and puts
// the old values back.
class ScopedLocale {
 public:
  ScopedLocale(const char* all, const char* messages, const char* lang) {
    const char* values[] = {all, messages, lang};
    for (std::size_t i = 0; i < 3; ++i) {
      if (const char* old = std::getenv(kNames[i])) FSaved[i] = old;
      if (values[i])
        ::setenv(kNames[i], values[i], 1);
      else
        ::unsetenv(kNames[i]);
    }
  }
  ~ScopedLocale() {
    for (std::size_t i = 0; i < 3; ++i) {
      if (FSaved[i])
        ::setenv(kNames[i], FSaved[i]->c_str(), 1);
      else
        ::unsetenv(kNames[i]);
    }
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::optional<std::string> FSaved[3];
};

}  // namespace vcl::packages_test
