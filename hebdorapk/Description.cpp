// SPDX-License-Identifier: MIT
// Resource PACKAGEINFO: what the package requires and contains, written at
// compile time in the layout that vcl::ReadPackageInfo reads.
#include <array>
#include <string_view>

#include "hebdorapk/Package.h"

namespace hebdorapk {

namespace {

// A package module, produced by the class library's own compiler; neither
// design-only nor run-only, so designers and applications both load it.
constexpr vcl::Cardinal kFlags = vcl::pfPackageModule | vcl::pfProducerNative;
static_assert(kFlags == 0x4C000000);

constexpr std::array<std::string_view, 2> kRequires{"Tarvek", "vcl50"};

struct ContainedUnit {
  std::string_view Name;
  std::uint8_t Flags;
};
constexpr std::array<ContainedUnit, 3> kContains{{
    {"Hebdorapk", vcl::ufMainUnit | vcl::ufPackageUnit},
    {"Hebdora", 0},
    {"SysInit", 0},
}};

constexpr std::size_t DescriptionSize() {
  std::size_t size = 4 + 4 + 4;  // flags, requires count, contains count
  for (const auto name : kRequires) size += 1 + name.size() + 1;
  for (const auto& unit : kContains) size += 2 + unit.Name.size() + 1;
  return size;
}

class Writer {
 public:
  constexpr explicit Writer(std::array<std::uint8_t, DescriptionSize()>& out) : FOut(out) {}
  constexpr void Byte(std::uint8_t value) { FOut[FPos++] = value; }
  constexpr void DWord(vcl::Cardinal value) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  constexpr void Name(std::string_view name) {
    for (const char c : name) Byte(static_cast<std::uint8_t>(c));
    Byte(0);
  }

 private:
  std::array<std::uint8_t, DescriptionSize()>& FOut;
  std::size_t FPos = 0;
};

constexpr std::array<std::uint8_t, DescriptionSize()> MakeDescription() {
  std::array<std::uint8_t, DescriptionSize()> out{};
  Writer w(out);
  w.DWord(kFlags);
  w.DWord(kRequires.size());
  for (const auto name : kRequires) {
    w.Byte(vcl::PackageNameHash(name));
    w.Name(name);
  }
  w.DWord(kContains.size());
  for (const auto& unit : kContains) {
    w.Byte(unit.Flags);
    w.Byte(vcl::PackageNameHash(unit.Name));
    w.Name(unit.Name);
  }
  return out;
}

constexpr auto kDescription = MakeDescription();

}  // namespace

std::span<const std::uint8_t> PackageInfo() noexcept { return kDescription; }

}  // namespace hebdorapk
