// SPDX-License-Identifier: MIT
// The package and the class library are toolkit-free: no Qt library among
// their direct dependencies, read from the ELF dynamic section.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/vcl50/packages/PackageTesting.h"
#include "support/ElfNeeded.h"

namespace {

using hebdora_test::NeededLibraries;

TEST(PackageDependencies, PackageAndClassLibraryNeedNoQt) {
  for (const char* library : {"lib/libHebdorapk.so", "lib/libvcl50.so", "lib/libTarvek.so"}) {
    SCOPED_TRACE(library);
    const auto needed = NeededLibraries(vcl::packages_test::BuildPath(library));
    EXPECT_FALSE(needed.empty());
    for (const auto& name : needed) EXPECT_EQ(name.find("Qt"), std::string::npos) << name;
  }
  const auto package = NeededLibraries(vcl::packages_test::BuildPath("lib/libHebdorapk.so"));
  EXPECT_NE(std::find(package.begin(), package.end(), "libvcl50.so.1"), package.end());
  EXPECT_NE(std::find(package.begin(), package.end(), "libTarvek.so.1"), package.end());
}

}  // namespace
