// SPDX-License-Identifier: MIT
// What a loaded package holds: its resources, its description and its
// version record.
#include "packages/State.h"

namespace vcl {

using packages::LoadedPackage;
using packages::RequireLoaded;

std::span<const std::uint8_t> FindResource(HMODULE Module, const String& Name, int Kind) {
  const LoadedPackage& package = RequireLoaded(Module);
  std::size_t size = 0;
  const unsigned char* data = package.FindRes(Name.c_str(), Kind, &size);
  if (!data) return {};
  return {data, size};
}

TPackageDescription GetPackageDescription(HMODULE Module) {
  return RequireLoaded(Module).Description;
}

TVersionInfo GetPackageVersionInfo(HMODULE Module) {
  const auto bytes = FindResource(Module, VersionResourceName, RT_VERSION);
  if (bytes.empty()) throw EPackageError("The package has no version record");
  return ReadVersionInfo(bytes);
}

}  // namespace vcl
