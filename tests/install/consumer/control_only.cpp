// SPDX-License-Identifier: MIT
// The control without a toolkit, from an installed Hebdora.
// Usage: control_only <prefix>   (the prefix the libraries must come from)
#include <cstdio>
#include <string>

#include "hebdora/Hebdora.h"
#include "vcl50/Packages.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string prefix = argv[1];
  int failures = 0;
  auto check = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "FAILED: %s\n", what);
      ++failures;
    }
  };
  try {
    {
      hebdora::THebdora week(nullptr);
      check(week.DayStart() == "8:00" && week.DayEnd() == "17:00", "defaults");
      week.SetTime(2, "9:00", "10:30", "Review", "ann", "ref 17");
      check(week.Times()->Count() == 1, "SetTime");
    }
    const vcl::HMODULE package = vcl::LoadPackage("libHebdorapk.so.1");
    check(vcl::Modules().size() == 1 && vcl::Modules()[0].FileName.rfind(prefix, 0) == 0,
          "the package comes from the installed prefix");
    const vcl::TVersionInfo version = vcl::GetPackageVersionInfo(package);
    check(vcl::VersionText(version.Fixed.FileVersionMS, version.Fixed.FileVersionLS) == "1.0.0.0",
          "version");
    vcl::RegisterPackage(package);
    check(vcl::PaletteClasses("Hebdora").size() == 1, "palette page Hebdora");
    vcl::UnloadPackage(package);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "FAILED: %s\n", e.what());
    return 1;
  }
  std::puts(failures == 0 ? "control: ok" : "control: failed");
  return failures == 0 ? 0 : 1;
}
