// SPDX-License-Identifier: MIT
// Resource VS_VERSION_INFO: the project's version (given by the build) with one
// US English string table in code page 1252.
#include "hebdorapk/Package.h"

namespace hebdorapk {

namespace {

constexpr vcl::Word kLanguage = 0x0409;  // US English
constexpr vcl::Word kCodePage = 0x04E4;  // 1252
constexpr vcl::Cardinal kVersionMS =
    vcl::Cardinal{HEBDORAPK_VERSION_MAJOR} << 16 | HEBDORAPK_VERSION_MINOR;
constexpr vcl::Cardinal kVersionLS =
    vcl::Cardinal{HEBDORAPK_VERSION_PATCH} << 16 | HEBDORAPK_VERSION_TWEAK;
constexpr vcl::Cardinal kWindows32 = 4;
constexpr vcl::Cardinal kApplication = 1;

vcl::TVersionInfo MakeVersionInfo() {
  vcl::TVersionInfo info;
  info.Fixed.FileVersionMS = info.Fixed.ProductVersionMS = kVersionMS;
  info.Fixed.FileVersionLS = info.Fixed.ProductVersionLS = kVersionLS;
  info.Fixed.FileFlags = 0;
  info.Fixed.FileOS = kWindows32;
  info.Fixed.FileType = kApplication;
  const vcl::String version = vcl::VersionText(kVersionMS, kVersionLS);
  info.StringTables.push_back({kLanguage,
                               kCodePage,
                               {{"CompanyName", ""},
                                {"FileDescription", ""},
                                {"FileVersion", version},
                                {"InternalName", ""},
                                {"LegalCopyright", ""},
                                {"LegalTrademarks", ""},
                                {"OriginalFilename", ""},
                                {"ProductName", ""},
                                {"ProductVersion", version},
                                {"Comments", ""}}});
  info.Translations.push_back({kLanguage, kCodePage});
  return info;
}

}  // namespace

std::span<const std::uint8_t> VersionRecord() noexcept {
  try {
    static const std::vector<std::uint8_t> bytes = vcl::WriteVersionInfo(MakeVersionInfo());
    return bytes;
  } catch (...) {
    return {};  // only memory exhaustion can get here; the next call tries again
  }
}

}  // namespace hebdorapk
