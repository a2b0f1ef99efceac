// SPDX-License-Identifier: MIT
// What the package code asks of the dynamic loader beyond dlopen and dlclose:
// which library an address lies in, and a symbol that a library defines itself.
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "vcl50/Packages.h"

namespace vcl::packages {

// The loader's record of the library that holds address; nullptr for none.
inline const void* LinkMapOfAddress(const void* address) {
  Dl_info info{};
  struct link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return nullptr;
  return map;
}

// The loader's record of an opened library; nullptr when it cannot be had.
inline const void* LinkMapOfHandle(HMODULE handle) {
  struct link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

// A symbol that the library itself defines; dlsym alone would also find the
// symbols of the libraries it depends on.
inline void* OwnSymbol(HMODULE handle, const void* linkMap, const char* name) {
  void* symbol = dlsym(handle, name);
  if (!symbol || LinkMapOfAddress(symbol) != linkMap) return nullptr;
  return symbol;
}

// A symbol as the function it is.
template <typename Proc>
Proc AsProc(void* symbol) {
  Proc proc = nullptr;
  static_assert(sizeof(proc) == sizeof(symbol));
  std::memcpy(&proc, &symbol, sizeof(proc));
  return proc;
}

}  // namespace vcl::packages
