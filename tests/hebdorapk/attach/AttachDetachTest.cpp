// The package library's attach and detach. This program links the class
// library but not the package, so the last UnloadPackage can really take the
// library out of the process. Each test works on a copy of the package in a
// directory of its own, where it can also replace the file.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "PackageTestSupport.h"

namespace {

namespace fs = std::filesystem;
using hebdorapk_test::BuildPath;
using hebdorapk_test::FakePath;
using hebdorapk_test::PackagePath;

// Library mapped in this process (dlopen with RTLD_NOLOAD only finds it then).
bool Mapped(const fs::path& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

bool ContainsUnit(vcl::HMODULE package, const std::string& unit) {
  for (const auto& contained : vcl::GetPackageDescription(package).Contains)
    if (contained.Name == unit) return true;
  return false;
}

class PackageCopy : public ::testing::Test {
 protected:
  fs::path FDir;

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hebdorapk-attach-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(FDir, ignored);
  }

  fs::path Package() const { return FDir / "libHebdorapk.so"; }

  // Puts a library at the package's place the way a build does: a new file
  // renamed over the old one, never the mapped bytes rewritten.
  void Install(const fs::path& from, const fs::path& to) const {
    const fs::path staged = to.string() + ".new";
    fs::copy_file(from, staged, fs::copy_options::overwrite_existing);
    fs::rename(staged, to);
  }
};

TEST_F(PackageCopy, TheLastUnloadTakesTheLibraryOutOfTheProcess) {
  Install(PackagePath(), Package());
  ASSERT_FALSE(Mapped(Package()));
  vcl::HMODULE h = vcl::LoadPackage(Package());
  EXPECT_EQ(vcl::LoadPackage(Package()), h);
  vcl::UnloadPackage(h);
  EXPECT_TRUE(Mapped(Package())) << "one load is still outstanding";
  vcl::UnloadPackage(h);
  EXPECT_FALSE(Mapped(Package()));
  EXPECT_TRUE(vcl::Modules().empty());
}

// A package rebuilt between an unload and the next load is the new one.
TEST_F(PackageCopy, APackageReplacedAfterUnloadLoadsFresh) {
  struct Round {
    std::string From, Unit;
  };
  const Round rounds[] = {
      {PackagePath(), "Hebdora"}, {FakePath("plain"), "FakeUnit"}, {PackagePath(), "Hebdora"}};
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.Unit);
    Install(round.From, Package());
    vcl::HMODULE h = vcl::LoadPackage(Package());
    EXPECT_TRUE(ContainsUnit(h, round.Unit));
    vcl::UnloadPackage(h);
    EXPECT_FALSE(Mapped(Package()));
  }
}

}  // namespace
