// SPDX-License-Identifier: MIT
// StrToInt against a small independent reader, and IntToStr back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzContract.h"

namespace {

// Leading blanks (space, tab), an optional sign, decimal digits, 32-bit range.
std::optional<std::int32_t> ReferenceStrToInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  constexpr std::int64_t kBeyond = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    magnitude = std::min<std::int64_t>(magnitude * 10 + (s[i] - '0'), kBeyond + 1);
  }
  if (negative ? magnitude > kBeyond : magnitude >= kBeyond) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto expected = ReferenceStrToInt(text);
  vcl::Integer got = 0;
  std::string message;
  const bool read = hebdora::fuzz::Returns<vcl::EConvertError>("StrToInt", [&] {
    try {
      got = vcl::StrToInt(text);
    } catch (const vcl::EConvertError& e) {
      message = e.Message();
      throw;
    }
  });
  FUZZ_REQUIRE(read == expected.has_value(), "accepted or refused against the reference");
  if (read) {
    FUZZ_REQUIRE(got == *expected,
                 std::to_string(got) + " instead of " + std::to_string(*expected));
  } else {
    FUZZ_REQUIRE(message == "'" + text + "' is not a valid integer value", message);
  }

  // IntToStr is the inverse, for every 32-bit value.
  FuzzedDataProvider input(data, size);
  const auto value = input.ConsumeIntegral<vcl::Integer>();
  const std::string written = vcl::IntToStr(value);
  FUZZ_REQUIRE(vcl::StrToInt(written) == value, written);
  return 0;
}
