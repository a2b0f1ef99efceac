// SPDX-License-Identifier: MIT
// The package Hebdorapk: its entry points and resources.
//
// The entry points have C linkage so that the package loader (vcl50/Packages.h)
// finds them by name. Initialize and Finalize pass on what a unit's start-up
// or shut-down raises; the loader catches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "hebdora/HebdoraExport.h"
#include "vcl50/Packages.h"

#define HEBDORAPK_EXPORT extern "C" HEBDORA_EXPORT

// Starts the units of the package, in unit-table order.
HEBDORAPK_EXPORT void Initialize();
// Stops them, in reverse order.
HEBDORAPK_EXPORT void Finalize();
// The unit table: (initialization, finalization) pairs in start-up order.
HEBDORAPK_EXPORT const vcl::PackageInfoTable* GetPackageInfoTable();
// The unit Hebdora's own pair, the one its entry in the unit table names, for
// a package that requires this one and starts and stops the unit through it.
// Each counts one use on or off; see Package.cpp for who the users are.
HEBDORAPK_EXPORT void Hebdora_Initialization();
HEBDORAPK_EXPORT void Hebdora_Finalization();
// The bytes of a resource, looked up by name (ASCII letters compare without
// regard to case) and kind (vcl::RT_*); nullptr when there is none. Writes the
// size to *size when size is not null. The bytes live as long as the library.
// The language resource module is asked first for every resource but the
// description PACKAGEINFO, which is always the package's own.
HEBDORAPK_EXPORT const unsigned char* FindPackageResource(const char* name, int kind,
                                                          std::size_t* size);
// The designer's registration: puts THebdora on the palette page "Hebdora".
HEBDORAPK_EXPORT void Register();

namespace hebdorapk {

// Resource PACKAGEINFO: the package description.
std::span<const std::uint8_t> PackageInfo() noexcept;
// Resource THEBDORA: the palette glyph, a 24 x 24 four-bit bottom-up DIB.
std::span<const std::uint8_t> Glyph() noexcept;
// Resource VS_VERSION_INFO: the version record; empty only when it could not be built.
std::span<const std::uint8_t> VersionRecord() noexcept;
// A resource of the language resource module that the library found for the
// current locale when it was attached; empty when there is none or it lacks it.
std::span<const std::uint8_t> LanguageResource(const char* name, int kind) noexcept;

}  // namespace hebdorapk
