// SPDX-License-Identifier: MIT
// The start-up and shut-down of unit tables.
#include <gtest/gtest.h>

#include "vcl50/Packages.h"

namespace {

// A log of the unit procedures that ran.
std::string gLog;
// The letter is a template argument, so each unit gets its own plain function, as the table's
// function pointers need.
template <char Unit>
void Init() {
  gLog += std::string("+") + Unit;
}
template <char Unit>
void Fin() {
  gLog += std::string("-") + Unit;
}
void Fails() {
  // Logged before the throw, so the log shows where in the sequence the failure came.
  gLog += "!";
  throw vcl::Exception("unit failed");
}

TEST(UnitTable, StartsInOrderAndStopsInReverse) {
  const vcl::PackageUnitEntry units[] = {
      {"A", &Init<'A'>, &Fin<'A'>}, {"B", nullptr, nullptr}, {"C", &Init<'C'>, &Fin<'C'>}};
  const vcl::PackageInfoTable table{3, units};
  // The log is shared by the tests, so each one clears it before running a table.
  gLog.clear();
  vcl::PackageLoad(&table);
  vcl::PackageUnload(&table);
  // B has no procedures and is passed over without an entry.
  EXPECT_EQ(gLog, "+A+C-C-A");
}

TEST(UnitTable, FailedStartUpStopsTheUnitsAlreadyStarted) {
  const vcl::PackageUnitEntry units[] = {{"A", &Init<'A'>, &Fin<'A'>},
                                         {"B", &Init<'B'>, &Fin<'B'>},
                                         {"C", &Fails, &Fin<'C'>},
                                         {"D", &Init<'D'>, &Fin<'D'>}};
  const vcl::PackageInfoTable table{4, units};
  gLog.clear();
  EXPECT_THROW(vcl::PackageLoad(&table), vcl::Exception);
  // C failed to start, so its own shut-down is not run, and D is never reached; only B and A are
  // stopped, in reverse.
  EXPECT_EQ(gLog, "+A+B!-B-A");
}

TEST(UnitTable, FailedShutDownStillStopsEveryUnit) {
  const vcl::PackageUnitEntry units[] = {
      {"A", nullptr, &Fin<'A'>}, {"B", nullptr, &Fails}, {"C", nullptr, &Fin<'C'>}};
  const vcl::PackageInfoTable table{3, units};
  gLog.clear();
  EXPECT_THROW(vcl::PackageUnload(&table), vcl::Exception);
  // A is still stopped after B fails, so the exception leaves only once the whole table is done.
  EXPECT_EQ(gLog, "-C!-A");
}

TEST(UnitTable, RefusesAnInvalidTable) {
  const vcl::PackageInfoTable negative{-1, nullptr};
  // Claims two units but has no array to read them from.
  const vcl::PackageInfoTable missing{2, nullptr};
  for (const auto* table :
       {static_cast<const vcl::PackageInfoTable*>(nullptr), &negative, &missing}) {
    EXPECT_THROW(vcl::PackageLoad(table), vcl::EPackageError);
    EXPECT_THROW(vcl::PackageUnload(table), vcl::EPackageError);
  }
}

}  // namespace
