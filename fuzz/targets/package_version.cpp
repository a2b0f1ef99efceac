// SPDX-License-Identifier: MIT
// The version record: ReadVersionInfo on any bytes gives a record that
// WriteVersionInfo writes to bytes read back as the same record (and written
// again to the same bytes), or EPackageError; WriteVersionInfo of a record
// built from the input writes bytes that read back as that record, or
// refuses it with EPackageError.
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzContract.h"
#include "vcl50/Packages.h"

using hebdora::fuzz::Returns;

namespace {

vcl::TVersionInfo ConsumeRecord(FuzzedDataProvider& input) {
  vcl::TVersionInfo info;
  info.Fixed.FileVersionMS = input.ConsumeIntegral<vcl::Cardinal>();
  info.Fixed.FileVersionLS = input.ConsumeIntegral<vcl::Cardinal>();
  info.Fixed.FileFlags = input.ConsumeIntegral<vcl::Cardinal>();
  const int tables = input.ConsumeIntegralInRange(0, 3);
  for (int t = 0; t < tables; ++t) {
    vcl::TVersionStringTable table;
    table.Language = input.ConsumeIntegral<vcl::Word>();
    table.CodePage = input.ConsumeIntegral<vcl::Word>();
    const int strings = input.ConsumeIntegralInRange(0, 4);
    for (int s = 0; s < strings; ++s) {
      vcl::TVersionString entry;
      entry.Key = input.ConsumeRandomLengthString(24);
      entry.Value = input.ConsumeRandomLengthString(48);
      table.Strings.push_back(entry);
    }
    info.StringTables.push_back(table);
  }
  const int translations = input.ConsumeIntegralInRange(0, 3);
  for (int t = 0; t < translations; ++t) {
    info.Translations.push_back(
        {input.ConsumeIntegral<vcl::Word>(), input.ConsumeIntegral<vcl::Word>()});
  }
  return info;
}

// Write, read back, write again: the same record and the same bytes.
void RoundTrip(const vcl::TVersionInfo& info, const char* what) {
  std::vector<std::uint8_t> bytes;
  if (!Returns<vcl::EPackageError>("WriteVersionInfo",
                                   [&] { bytes = vcl::WriteVersionInfo(info); })) {
    return;
  }
  vcl::TVersionInfo back;
  FUZZ_REQUIRE(
      Returns<>("ReadVersionInfo of written bytes", [&] { back = vcl::ReadVersionInfo(bytes); }),
      what);
  FUZZ_REQUIRE(back == info, std::string(what) + ": read back differently");
  FUZZ_REQUIRE(vcl::WriteVersionInfo(back) == bytes, std::string(what) + ": not stable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vcl::TVersionInfo read;
  if (Returns<vcl::EPackageError>("ReadVersionInfo",
                                  [&] { read = vcl::ReadVersionInfo(std::span(data, size)); })) {
    std::vector<std::uint8_t> bytes;
    FUZZ_REQUIRE(Returns<>("WriteVersionInfo of a read record",
                           [&] { bytes = vcl::WriteVersionInfo(read); }),
                 "a read record does not write");
    RoundTrip(read, "read record");
  }
  FuzzedDataProvider input(data, size);
  RoundTrip(ConsumeRecord(input), "built record");
  return 0;
}
