// SPDX-License-Identifier: MIT
// The layout library needs the C++ standard library and nothing else: no
// toolkit and no other library of the project among its direct dependencies.
#include <gtest/gtest.h>

#include <string>

#include "support/ElfNeeded.h"

namespace {

TEST(AgendaDependencies, OnlyTheStandardLibraries) {
  const auto needed = hebdora_test::NeededLibraries(std::string(HEBDORA_TEST_BUILD_DIR) +
                                                    "/lib/libHebdoraAgenda.so");
  EXPECT_FALSE(needed.empty());
  // The runtimes of a sanitizer build come with the compiler.
  for (const std::string& name : needed) {
    bool standard = false;
    for (const char* prefix : {"libstdc++.so", "libm.so", "libgcc_s.so", "libc.so", "libasan.so",
                               "libubsan.so", "ld-linux"})
      standard = standard || name.rfind(prefix, 0) == 0;
    EXPECT_TRUE(standard) << name;
  }
}

}  // namespace
