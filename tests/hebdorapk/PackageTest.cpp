// SPDX-License-Identifier: MIT
// The built package: loading it, its description and unit table,
// registration on the palette, creating the control through the palette, the
// unit's use counting and unloading.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hebdora/Hebdora.h"
#include "platform/vcl50/packages/PackageTesting.h"
#include "support/RecordingCanvas.h"

namespace {

using ::testing::HasSubstr;
using vcl::packages_test::LoadedPackage;
using vcl::packages_test::PackagePath;

bool TablesReleased() {
  return std::all_of(hebdora::aTimes.begin(), hebdora::aTimes.end(),
                     [](const auto& s) { return s.empty(); }) &&
         std::all_of(hebdora::sdays.begin(), hebdora::sdays.end(),
                     [](const auto& s) { return s.empty(); });
}

void ExpectReadyMadeTables() {
  EXPECT_EQ(hebdora::aTimes.front(), "00:00");
  EXPECT_EQ(hebdora::aTimes[9], "09:00");
  EXPECT_EQ(hebdora::aTimes.back(), "23:00");
  EXPECT_EQ(hebdora::sdays.front(), "Sun");
  EXPECT_EQ(hebdora::sdays.back(), "Sat");
}

TEST(HebdorapkPackage, LoadsDescribesRegistersCreatesAndUnloads) {
  vcl::HMODULE h = vcl::LoadPackage(PackagePath());
  ASSERT_TRUE(vcl::IsPackageLoaded(h));
  const auto modules = vcl::Modules();
  ASSERT_EQ(modules.size(), 1u);
  EXPECT_EQ(modules[0].Instance, h);
  EXPECT_THAT(modules[0].FileName, HasSubstr("libHebdorapk.so"));

  const vcl::TPackageDescription d = vcl::GetPackageDescription(h);
  EXPECT_EQ(d.Flags, 0x4C000000u);
  EXPECT_EQ(d.Flags & (vcl::pfDesignOnly | vcl::pfRunOnly | vcl::pfNeverBuild), 0u);
  ASSERT_EQ(d.Requires.size(), 2u);
  EXPECT_EQ(d.Requires[0].Name, "Tarvek");
  EXPECT_EQ(d.Requires[1].Name, "vcl50");
  ASSERT_EQ(d.Contains.size(), 3u);
  const std::pair<const char*, int> contains[] = {{"Hebdorapk", 3}, {"Hebdora", 0}, {"SysInit", 0}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(d.Contains[i].Name, contains[i].first);
    EXPECT_EQ(d.Contains[i].Flags, contains[i].second) << d.Contains[i].Name;
    EXPECT_EQ(d.Contains[i].Hash, vcl::PackageNameHash(contains[i].first));
  }

  const vcl::PackageInfoTable* table = vcl::GetPackageInfoTable(h);
  ASSERT_NE(table, nullptr);
  ASSERT_GE(table->UnitCount, 2);
  EXPECT_STREQ(table->UnitInfo[0].UnitName, "SysInit");
  EXPECT_STREQ(table->UnitInfo[table->UnitCount - 1].UnitName, "Hebdora");

  // Loading does not register: only the designer does.
  EXPECT_TRUE(vcl::PaletteClasses("Hebdora").empty());
  vcl::RegisterPackage(h);
  const auto classes = vcl::PaletteClasses("Hebdora");
  ASSERT_EQ(classes.size(), 1u);
  EXPECT_STREQ(classes[0]->ClassName, "THebdora");
  EXPECT_EQ(vcl::FindComponentClass("thebdora"), classes[0]);
  vcl::RegisterPackage(h);  // a second install changes nothing
  EXPECT_EQ(vcl::PaletteClasses("Hebdora").size(), 1u);

  {
    vcl::TComponent owner(nullptr);
    vcl::TComponent* created = classes[0]->Create(&owner);
    auto* control = dynamic_cast<hebdora::THebdora*>(created);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Owner(), &owner);
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(control->DayStart(), "8:00");
  }  // the owner frees it

  // A second load shares the package; only the last unload shuts it down.
  EXPECT_EQ(vcl::LoadPackage(PackagePath()), h);
  EXPECT_EQ(vcl::PackageLoadCount(h), 2);
  vcl::UnloadPackage(h);
  EXPECT_TRUE(vcl::IsPackageLoaded(h));
  EXPECT_EQ(vcl::PaletteClasses("Hebdora").size(), 1u);
  ExpectReadyMadeTables();

  vcl::UnloadPackage(h);
  EXPECT_FALSE(vcl::IsPackageLoaded(h));
  EXPECT_TRUE(vcl::Modules().empty());
  EXPECT_TRUE(vcl::PaletteClasses("Hebdora").empty());
  EXPECT_EQ(vcl::FindComponentClass("THebdora"), nullptr);
  // This program links the library and so is a user of the unit too: the
  // unload's finalization leaves the tables to it.
  ExpectReadyMadeTables();

  {
    LoadedPackage again;
    ExpectReadyMadeTables();
  }
  ExpectReadyMadeTables();
}

// The headings a paint writes, in column order.
std::vector<std::string> PaintedHeadings() {
  hebdora::testing::ScopedRecordingDriver driver;
  hebdora::THebdora control(nullptr);
  control.SetBounds(0, 0, 700, 400);
  control.SetWeekDate(vcl::EncodeDate(2000, 3, 1));
  control.PaintControl();
  std::vector<std::string> headings;
  for (const auto& call : driver->Log())
    if (call.op == hebdora::testing::Op::TextOut && call.at.Y == 2) headings.push_back(call.text);
  return headings;
}

// A program that links the package and also loads and unloads it keeps a
// working control: the loader's use and the program's are counted apart.
TEST(HebdorapkPackage, ALinkingProgramKeepsTheUnitAcrossLoadAndUnload) {
  const std::vector<std::string> before = PaintedHeadings();
  const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  ASSERT_EQ(before.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(before[i].substr(0, 3), names[i]);
  EXPECT_EQ(before.front(), "Sun   2/27/2000");
  for (int round = 0; round < 2; ++round) {
    vcl::UnloadPackage(vcl::LoadPackage(PackagePath()));
    ExpectReadyMadeTables();
    EXPECT_EQ(PaintedHeadings(), before);
  }
}

// The unit's own pair is exported beside the unit table and is the one the
// table names. Finalizations beyond the uses release the tables; the next
// initialization puts them back.
TEST(HebdorapkPackage, UnitProceduresAreExportedAndCountUses) {
  LoadedPackage package;
  const vcl::PackageInfoTable* table = vcl::GetPackageInfoTable(package.Handle());
  const vcl::PackageUnitEntry& unit = table->UnitInfo[table->UnitCount - 1];
  ASSERT_STREQ(unit.UnitName, "Hebdora");
  void* init = dlsym(package.Handle(), "Hebdora_Initialization");
  void* fin = dlsym(package.Handle(), "Hebdora_Finalization");
  ASSERT_NE(init, nullptr);
  ASSERT_NE(fin, nullptr);
  EXPECT_EQ(init, reinterpret_cast<void*>(unit.Init));
  EXPECT_EQ(fin, reinterpret_cast<void*>(unit.FInit));

  // In use twice now: by this program, which maps the library, and by the loader.
  unit.FInit();
  ExpectReadyMadeTables();
  unit.FInit();
  EXPECT_TRUE(TablesReleased());
  unit.FInit();  // no user left: nothing more to stop
  EXPECT_TRUE(TablesReleased());
  unit.Init();
  ExpectReadyMadeTables();
  unit.Init();  // the loader's use again, which the guard's unload ends
}
// The package and the class library it needs never bring in Qt.
TEST(HebdorapkPackage, LoadsNoQt) {
  LoadedPackage package;
  int qtObjects = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* count) {
        if (info->dlpi_name && std::string(info->dlpi_name).find("libQt") != std::string::npos)
          ++*static_cast<int*>(count);
        return 0;
      },
      &qtObjects);
  EXPECT_EQ(qtObjects, 0);
}

}  // namespace
