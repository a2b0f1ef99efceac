// SPDX-License-Identifier: MIT
// Palette registration of the unit Hebdora.
#include "hebdora/Hebdora.h"
#include "vcl50/Packages.h"

namespace hebdora {

namespace {

// A designer creates the control through this; the owner frees it, or the
// caller when the owner is nullptr.
vcl::TComponent* CreateHebdora(vcl::TComponent* AOwner) { return new THebdora(AOwner); }

constexpr vcl::TComponentClass kTHebdoraClass{"THebdora", &CreateHebdora};

}  // namespace

void Register() { vcl::RegisterComponents("Hebdora", {&kTHebdoraClass}); }

}  // namespace hebdora
