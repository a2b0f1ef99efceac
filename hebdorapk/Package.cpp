// SPDX-License-Identifier: MIT
// The package's start-up and shut-down, its unit table and its resources.
//
// The unit table lists the units that take part in start-up here, in start-up
// order: SysInit, the units of the required packages Tarvek (Ustrings) and
// vcl50 (System, SysUtils, Classes, Graphics, Controls, Packages), and Hebdora
// last, so that it is finalized first. The units of the required packages
// have no procedures of their own in the table: their start-up is the C++
// static initialization that the dynamic loader runs when it maps those
// libraries, which happens before this package's Initialize can be called.
// SysInit's work (recording the module and adding it to the module list) is
// done by the package loader. The package unit Hebdorapk holds no start-up
// code; its procedures are the exported entry points.
#include "hebdorapk/Package.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "hebdora/Hebdora.h"

namespace hebdorapk {

namespace {

// ---- Unit Hebdora ---------------------------------------------------------
//
// The tables aTimes and sdays are stored ready-made, so the initialization
// only counts its use; the finalization of the last user releases the texts
// of aTimes, then those of sdays.
//
// Whoever maps this library is a user of the unit for as long as it stays
// mapped: a program or library that links it (every Qt application, the
// Designer plugin) as much as the package loader. That use is counted from the
// start and ends only with the library itself, whose tables then go with it;
// so a LoadPackage and UnloadPackage in a program that links the library
// leave the tables in place. A release can only come from finalizations that
// outnumber the initializations; a later initialization puts the texts back.

vcl::Int64 gHebdoraUses = 1;  // the use of whoever mapped the library
std::array<vcl::String, 24> gReleasedTimes;
std::array<vcl::String, 7> gReleasedDays;

}  // namespace

}  // namespace hebdorapk

void Hebdora_Initialization() {
  using namespace hebdorapk;
  if (gHebdoraUses++ > 0) return;
  hebdora::aTimes = std::exchange(gReleasedTimes, {});
  hebdora::sdays = std::exchange(gReleasedDays, {});
}

void Hebdora_Finalization() {
  using namespace hebdorapk;
  if (gHebdoraUses == 0 || --gHebdoraUses > 0) return;
  gReleasedTimes = std::exchange(hebdora::aTimes, {});
  gReleasedDays = std::exchange(hebdora::sdays, {});
}

namespace hebdorapk {

namespace {

constexpr vcl::PackageUnitEntry kUnits[] = {
    {"SysInit", nullptr, nullptr},
    {"Ustrings", nullptr, nullptr},
    {"System", nullptr, nullptr},
    {"SysUtils", nullptr, nullptr},
    {"Classes", nullptr, nullptr},
    {"Graphics", nullptr, nullptr},
    {"Controls", nullptr, nullptr},
    {"Packages", nullptr, nullptr},
    {"Hebdora", &Hebdora_Initialization, &Hebdora_Finalization},
};

constexpr vcl::PackageInfoTable kUnitTable{static_cast<vcl::Integer>(std::size(kUnits)), kUnits};

bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    auto ca = static_cast<unsigned char>(*a);
    auto cb = static_cast<unsigned char>(*b);
    if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 'a' + 'A');
    if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 'a' + 'A');
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

}  // namespace

}  // namespace hebdorapk

void Initialize() { vcl::PackageLoad(&hebdorapk::kUnitTable); }

void Finalize() { vcl::PackageUnload(&hebdorapk::kUnitTable); }

const vcl::PackageInfoTable* GetPackageInfoTable() { return &hebdorapk::kUnitTable; }

const unsigned char* FindPackageResource(const char* name, int kind, std::size_t* size) {
  if (!name) return nullptr;
  struct Resource {
    const char* Name;
    int Kind;
    std::span<const std::uint8_t> (*Bytes)() noexcept;
    bool Translated;  // a language resource module may hold its own
  };
  static constexpr Resource kResources[] = {
      {vcl::PackageInfoResourceName, vcl::RT_RCDATA, &hebdorapk::PackageInfo, false},
      {"THEBDORA", vcl::RT_BITMAP, &hebdorapk::Glyph, true},
      {vcl::VersionResourceName, vcl::RT_VERSION, &hebdorapk::VersionRecord, true},
  };
  for (const Resource& resource : kResources) {
    if (resource.Kind != kind || !hebdorapk::SameName(resource.Name, name)) continue;
    auto bytes = resource.Translated ? hebdorapk::LanguageResource(resource.Name, resource.Kind)
                                     : std::span<const std::uint8_t>{};
    if (bytes.empty()) bytes = resource.Bytes();
    if (bytes.empty()) return nullptr;
    if (size) *size = bytes.size();
    return bytes.data();
  }
  return nullptr;
}

void Register() { hebdora::Register(); }
