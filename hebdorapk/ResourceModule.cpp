// SPDX-License-Identifier: MIT
// The library's attach and detach: its language resource module.
//
// When the library is attached to the process, the resource library beside
// it for the current locale (vcl::TResourceModule tells the naming) is
// opened, and it is freed when the library is detached. Resources are then
// taken from it first (see FindPackageResource in Package.cpp).
#include <dlfcn.h>

#include "hebdorapk/Package.h"

namespace hebdorapk {

namespace {

// Constant-initialized, so a lookup before the attach or after the detach
// (from another library's static constructor or destructor) finds no module
// rather than an object not yet made or already gone.
const vcl::TResourceModule* gResourceModule = nullptr;

vcl::String OwnFileName() noexcept {
  Dl_info info{};
  if (dladdr(&gResourceModule, &info) == 0 || !info.dli_fname) return {};
  try {
    return info.dli_fname;
  } catch (...) {
    return {};  // without memory for the name, the package's own resources serve
  }
}

struct Attachment {
  vcl::TResourceModule Module{OwnFileName()};
  Attachment() noexcept {
    if (Module.Handle()) gResourceModule = &Module;
  }
  ~Attachment() { gResourceModule = nullptr; }
};

const Attachment gAttachment;

}  // namespace

std::span<const std::uint8_t> LanguageResource(const char* name, int kind) noexcept {
  return gResourceModule ? gResourceModule->Find(name, kind) : std::span<const std::uint8_t>{};
}

}  // namespace hebdorapk
