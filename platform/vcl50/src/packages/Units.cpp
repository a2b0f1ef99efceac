// SPDX-License-Identifier: MIT
// Unit tables: the start-up and shut-down of a package's units.
#include <exception>

#include "vcl50/Packages.h"

namespace vcl {

// Runs the Init functions of a unit table in order and the FInit functions in reverse, so a unit
// is shut down before those started ahead of it. Null entries are skipped.
void PackageLoad(const PackageInfoTable* Table) {
  if (!Table || Table->UnitCount < 0 || (Table->UnitCount > 0 && !Table->UnitInfo))
    throw EPackageError("PackageLoad: invalid unit table");
  Integer done = 0;
  try {
    for (; done < Table->UnitCount; ++done)
      if (Table->UnitInfo[done].Init) Table->UnitInfo[done].Init();
  } catch (...) {
    // Only units whose Init completed are undone: if unit 2 throws, done is 2 and units 1 and 0
    // are finalized.
    for (Integer i = done - 1; i >= 0; --i) {
      try {
        if (Table->UnitInfo[i].FInit) Table->UnitInfo[i].FInit();
      } catch (...) {
        // The initialization failure is the one to report.
      }
    }
    throw;
  }
}

void PackageUnload(const PackageInfoTable* Table) {
  if (!Table || Table->UnitCount < 0 || (Table->UnitCount > 0 && !Table->UnitInfo))
    throw EPackageError("PackageUnload: invalid unit table");
  std::exception_ptr first;
  for (Integer i = Table->UnitCount - 1; i >= 0; --i) {
    try {
      if (Table->UnitInfo[i].FInit) Table->UnitInfo[i].FInit();
    } catch (...) {
      // A failing unit does not stop the others; the first exception is kept and raised after the
      // loop.
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace vcl
