// SPDX-License-Identifier: MIT
// The process-wide lists of the package code.
#include "packages/State.h"

#include <algorithm>

namespace vcl::packages {

// Holds the one PackageState, created on first use, and finds packages in it by handle with a
// linear search.
PackageState& State() {
  static PackageState* state = new PackageState;
  return *state;
}

LoadedPackage* FindLoaded(HMODULE module) {
  auto& packages = State().Packages;
  const auto it = std::find_if(packages.begin(), packages.end(),
                               [module](const LoadedPackage& p) { return p.Handle == module; });
  // Points into the vector, so adding or removing packages can leave it dangling.
  return it == packages.end() ? nullptr : &*it;
}

LoadedPackage& RequireLoaded(HMODULE module) {
  // A null handle is refused without a search.
  LoadedPackage* package = module ? FindLoaded(module) : nullptr;
  if (!package) throw EPackageError("The module is not a loaded package");
  return *package;
}

}  // namespace vcl::packages
