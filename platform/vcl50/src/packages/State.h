// SPDX-License-Identifier: MIT
// The process-wide lists of the package code: the palette, the module list
// and the packages that LoadPackage opened.
#pragma once

#include <vector>

#include "vcl50/Packages.h"

namespace vcl::packages {

using FindResourceProc = const unsigned char* (*)(const char* name, int kind, std::size_t* size);
using TableProc = const PackageInfoTable* (*)();
using VoidProc = void (*)();

struct PaletteEntry {
  String Page;
  const TComponentClass* Class = nullptr;
  // The loader's record of the library that holds the descriptor (nullptr when
  // none does). Kept rather than a package handle, so that a class registered
  // while its library is still being mapped, before LoadPackage lists it, is
  // still known to belong to it.
  const void* LinkMap = nullptr;
};

struct LoadedPackage {
  HMODULE Handle = nullptr;
  const void* LinkMap = nullptr;  // the loader's record of the library, to map addresses to it
  String FileName;
  Integer Count = 0;  // outstanding LoadPackage calls; 0 while finalizing
  VoidProc Initialize = nullptr;
  VoidProc Finalize = nullptr;
  TableProc GetTable = nullptr;
  FindResourceProc FindRes = nullptr;
  TPackageDescription Description;
};

struct PackageState {
  std::vector<PaletteEntry> Palette;
  std::vector<TLibModule> ModuleList;
  std::vector<LoadedPackage> Packages;
};

// Never destroyed: packages may still be unloaded, and classes unregistered,
// from other libraries' static destructors at exit.
PackageState& State();

// The loaded package of that handle, or nullptr.
LoadedPackage* FindLoaded(HMODULE module);
// The same, raising EPackageError for a handle that is not a loaded package.
LoadedPackage& RequireLoaded(HMODULE module);

// Takes the classes whose descriptors lie in that library off the palette.
void UnRegisterLibraryClasses(const void* linkMap);

}  // namespace vcl::packages
