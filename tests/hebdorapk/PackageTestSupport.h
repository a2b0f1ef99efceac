// Paths of the built libraries and a guard that unloads a package.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "vcl50/Packages.h"

namespace hebdorapk_test {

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

}  // namespace hebdorapk_test
