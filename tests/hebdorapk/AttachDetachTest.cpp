// SPDX-License-Identifier: MIT
// The package library's attach and detach. This program links the class
// library but not the package, so the last UnloadPackage can really take the
// library out of the process. Each test works on a copy of the package in a
// directory of its own, where it can also replace the file.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl50/packages/PackageTesting.h"

namespace {

namespace fs = std::filesystem;
using vcl::packages_test::BuildPath;
using vcl::packages_test::FakePath;
using vcl::packages_test::PackagePath;
using vcl::packages_test::ScopedLocale;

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

// The glyph of the resource fixture: every pixel palette entry 10.
bool IsFixtureGlyph(std::span<const std::uint8_t> dib) {
  return dib.size() == 392 &&
         std::all_of(dib.begin() + 104, dib.end(), [](std::uint8_t b) { return b == 0xAA; });
}

// The package takes its glyph and version record from the resource library
// for the locale when there is one, its description always from itself, and
// frees the library when it is detached.
TEST_F(PackageCopy, TakesResourcesFromTheResourceLibraryOfTheLocale) {
  enum class Beside { Full, GlyphOnly, NotALibrary, NoResources, ThePackage };
  struct File {
    std::string Locale;
    Beside What;
  };
  struct Case {
    const char* Label;
    const char *All, *Messages, *Lang;
    std::vector<File> Files;
    std::string Chosen;   // the locale of the file taken; empty for none
    bool Glyph, Version;  // which resources come from it
  };
  const Case cases[] = {
      {"full name first",
       "de_DE.UTF-8",
       nullptr,
       nullptr,
       {{"de_DE", Beside::Full}, {"de", Beside::GlyphOnly}},
       "de_DE",
       true,
       true},
      {"then the language",
       "de_DE.UTF-8",
       nullptr,
       nullptr,
       {{"de", Beside::GlyphOnly}},
       "de",
       true,
       false},
      {"LC_MESSAGES before LANG",
       nullptr,
       "fr_FR",
       "de_DE",
       {{"de_DE", Beside::Full}},
       "",
       false,
       false},
      {"LANG last", nullptr, nullptr, "de_DE", {{"de_DE", Beside::Full}}, "de_DE", true, true},
      {"no file for the locale",
       nullptr,
       nullptr,
       "it_IT",
       {{"de", Beside::Full}},
       "",
       false,
       false},
      {"C locale", "C", nullptr, nullptr, {{"C", Beside::Full}}, "", false, false},
      {"a file that is no library",
       nullptr,
       nullptr,
       "de_DE",
       {{"de_DE", Beside::NotALibrary}, {"de", Beside::Full}},
       "de",
       true,
       true},
      {"a library without resources",
       nullptr,
       nullptr,
       "de_DE",
       {{"de_DE", Beside::NoResources}, {"de", Beside::GlyphOnly}},
       "de",
       true,
       false},
      {"a link to the package itself",
       nullptr,
       nullptr,
       "de",
       {{"de", Beside::ThePackage}},
       "",
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    Install(PackagePath(), Package());
    std::vector<fs::path> files;
    for (const File& file : c.Files) {
      const fs::path path = FDir / ("libHebdorapk." + file.Locale + ".so");
      files.push_back(path);
      switch (file.What) {
        case Beside::Full:
          Install(BuildPath("testlib/libresources_full.so"), path);
          break;
        case Beside::GlyphOnly:
          Install(BuildPath("testlib/libresources_glyph_only.so"), path);
          break;
        case Beside::NotALibrary:
          std::ofstream(path) << "not a library\n";
          break;
        case Beside::NoResources:
          Install(BuildPath("lib/libTarvek.so"), path);
          break;
        case Beside::ThePackage:
          fs::create_symlink(Package(), path);
          break;
      }
    }
    const fs::path chosen =
        c.Chosen.empty() ? fs::path() : FDir / ("libHebdorapk." + c.Chosen + ".so");
    {
      ScopedLocale locale(c.All, c.Messages, c.Lang);
      vcl::HMODULE h = vcl::LoadPackage(Package());
      for (const fs::path& file : files) {
        if (!fs::is_symlink(file)) {
          EXPECT_EQ(Mapped(file), file == chosen) << file;
        }
      }
      EXPECT_EQ(IsFixtureGlyph(vcl::FindResource(h, "THEBDORA", vcl::RT_BITMAP)), c.Glyph);
      const vcl::TVersionInfo version = vcl::GetPackageVersionInfo(h);
      EXPECT_EQ(version.Find(0x0407, 0x04E4, "FileDescription") != nullptr, c.Version);
      EXPECT_EQ(version.Find(0x0409, 0x04E4, "FileVersion") != nullptr, !c.Version);
      EXPECT_TRUE(ContainsUnit(h, "Hebdora"));
      vcl::UnloadPackage(h);
    }
    EXPECT_FALSE(Mapped(Package()));
    for (const fs::path& file : files) {
      if (!fs::is_symlink(file)) {
        EXPECT_FALSE(Mapped(file)) << file;
      }
    }
    for (const fs::path& file : files) fs::remove(file);
  }
}

}  // namespace
