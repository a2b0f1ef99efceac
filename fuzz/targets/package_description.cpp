// SPDX-License-Identifier: MIT
// ReadPackageInfo on any bytes: a description whose independent encoding
// (the layout of Packages.h) gives back exactly the bytes read, or
// EPackageError.
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzContract.h"
#include "vcl50/Packages.h"

namespace {

void PutInteger(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutName(std::vector<std::uint8_t>& out, const std::string& name) {
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
}

std::vector<std::uint8_t> Encode(const vcl::TPackageDescription& d) {
  std::vector<std::uint8_t> out;
  PutInteger(out, d.Flags);
  PutInteger(out, static_cast<std::uint32_t>(d.Requires.size()));
  for (const auto& r : d.Requires) {
    out.push_back(r.Hash);
    PutName(out, r.Name);
  }
  PutInteger(out, static_cast<std::uint32_t>(d.Contains.size()));
  for (const auto& u : d.Contains) {
    out.push_back(u.Flags);
    out.push_back(u.Hash);
    PutName(out, u.Name);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vcl::TPackageDescription d;
  const bool read = hebdora::fuzz::Returns<vcl::EPackageError>(
      "ReadPackageInfo", [&] { d = vcl::ReadPackageInfo(std::span(data, size)); });
  if (!read) return 0;
  for (const auto& r : d.Requires) {
    FUZZ_REQUIRE(!r.Name.empty() && r.Name.size() <= 255 && r.Hash == vcl::PackageNameHash(r.Name),
                 r.Name);
  }
  for (const auto& u : d.Contains) {
    FUZZ_REQUIRE(!u.Name.empty() && u.Name.size() <= 255 && u.Hash == vcl::PackageNameHash(u.Name),
                 u.Name);
  }
  const std::vector<std::uint8_t> again = Encode(d);
  FUZZ_REQUIRE(again == std::vector<std::uint8_t>(data, data + size),
               "the description does not re-encode to the bytes read");
  return 0;
}
