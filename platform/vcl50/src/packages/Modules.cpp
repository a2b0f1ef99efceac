// SPDX-License-Identifier: MIT
// The module list: the libraries registered as modules of the program.
#include <algorithm>

#include "packages/State.h"

namespace vcl {

using packages::State;

void RegisterModule(HMODULE Instance, const String& FileName) {
  auto& list = State().ModuleList;
  const bool listed = std::any_of(
      list.begin(), list.end(), [Instance](const TLibModule& m) { return m.Instance == Instance; });
  if (!listed) list.push_back({Instance, FileName});
}

void UnregisterModule(HMODULE Instance) {
  std::erase_if(State().ModuleList,
                [Instance](const TLibModule& m) { return m.Instance == Instance; });
}

std::vector<TLibModule> Modules() { return State().ModuleList; }

}  // namespace vcl
