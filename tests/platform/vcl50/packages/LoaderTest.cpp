// SPDX-License-Identifier: MIT
// The package loader's refusals and failure paths, with libraries that look
// more or less like packages (fixtures/FakePackage.cpp) and the built package.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/vcl50/packages/PackageTesting.h"

namespace {

using ::testing::HasSubstr;
using vcl::packages_test::FakePath;
using vcl::packages_test::LoadedPackage;

// Library still mapped in this process (dlopen with RTLD_NOLOAD only finds it then).
bool StillOpen(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}
TEST(PackageLoader, UnknownHandlesAreRefused) {
  int local = 0;
  EXPECT_THROW(vcl::UnloadPackage(&local), vcl::EPackageError);
  EXPECT_THROW(vcl::UnloadPackage(nullptr), vcl::EPackageError);
  EXPECT_THROW(vcl::FindResource(&local, "THEBDORA", vcl::RT_BITMAP), vcl::EPackageError);
  EXPECT_THROW(vcl::RegisterPackage(nullptr), vcl::EPackageError);
  EXPECT_EQ(vcl::PackageLoadCount(&local), 0);
}

struct RefusedLibrary {
  const char* Label;
  std::string Path;
  const char* MessagePart;
};

// Each refusal raises with a clear message and leaves nothing registered or open.
TEST(PackageLoader, RefusesWhatIsNotAWorkingPackage) {
  LoadedPackage hebdorapk;  // for the duplicate-unit case
  const auto palettePages = vcl::PalettePages();
  const RefusedLibrary cases[] = {
      {"missing file", "/nonexistent/libNoSuchPackage.so", "libNoSuchPackage.so"},
      {"empty name", "", "without a file name"},
      {"plain library", vcl::packages_test::BuildPath("lib/libTarvek.so"), "not a package"},
      {"entry points only in a dependency", FakePath("forwarder"), "not a package"},
      {"library module", FakePath("not_package_module"), "not that of a package module"},
      {"description cut short", FakePath("bad_description"), "invalid package description"},
      {"unit already loaded", FakePath("duplicate"), "contains unit 'Hebdora'"},
      {"initialization raises", FakePath("init_throws"), "fake start-up failed"},
      {"registers while mapped, then refused", FakePath("refused_after_registering"),
       "invalid package description"},
      {"resource lookup raises its own exception", FakePath("resource_throws"),
       "fake resource lookup failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    try {
      vcl::LoadPackage(c.Path);
      ADD_FAILURE() << "loaded";
    } catch (const vcl::Exception& e) {
      EXPECT_THAT(e.Message(), HasSubstr(c.MessagePart));
      EXPECT_THAT(e.Message(), HasSubstr(c.Path));
    }
    ASSERT_EQ(vcl::Modules().size(), 1u);
    EXPECT_EQ(vcl::Modules()[0].Instance, hebdorapk.Handle());
    EXPECT_EQ(vcl::PalettePages(), palettePages);
    if (c.Path.find("/testlib/") != std::string::npos) {
      EXPECT_FALSE(StillOpen(c.Path));
    }
  }
  EXPECT_EQ(vcl::PackageLoadCount(hebdorapk.Handle()), 1);
}

TEST(PackageLoader, FailingFinalizationStillUnloadsAndReports) {
  const std::string path = FakePath("fin_throws");
  vcl::HMODULE h = vcl::LoadPackage(path);
  EXPECT_THROW(vcl::RegisterPackage(h), vcl::EPackageError);  // it has no Register
  try {
    vcl::UnloadPackage(h);
    ADD_FAILURE() << "no error";
  } catch (const vcl::EPackageError& e) {
    EXPECT_THAT(e.Message(), HasSubstr("fake shut-down failed"));
  }
  EXPECT_FALSE(vcl::IsPackageLoaded(h));
  EXPECT_TRUE(vcl::Modules().empty());
  EXPECT_FALSE(StillOpen(path));
}

// A class that the library registers while it is being mapped, before the
// loader lists it, still belongs to it and leaves the palette with it.
TEST(PackageLoader, ClassesRegisteredWhileMappingLeaveWithTheLibrary) {
  const std::string path = FakePath("registers_when_mapped");
  vcl::HMODULE h = vcl::LoadPackage(path);
  const auto classes = vcl::PaletteClasses("Mapped");
  ASSERT_EQ(classes.size(), 1u);
  EXPECT_STREQ(classes[0]->ClassName, "TMappedComponent");
  vcl::UnRegisterModuleClasses(nullptr);  // the program's classes only
  EXPECT_EQ(vcl::PaletteClasses("Mapped"), classes);
  vcl::UnloadPackage(h);
  EXPECT_TRUE(vcl::PaletteClasses("Mapped").empty());
  EXPECT_EQ(vcl::FindComponentClass("TMappedComponent"), nullptr);
  EXPECT_FALSE(StillOpen(path));
}

}  // namespace
