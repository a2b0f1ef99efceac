// SPDX-License-Identifier: MIT
// GetValueCount and GetValue against a small independent field splitter, and
// ConvTime against its rule, for any text and delimiter.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FuzzContract.h"
#include "hebdora/Hebdora.h"

namespace {

// Fields at non-overlapping occurrences of delim, searched left to right; an
// empty delim never matches and the empty text has no field.
std::vector<std::string> Split(const std::string& text, const std::string& delim) {
  std::vector<std::string> fields;
  if (text.empty()) return fields;
  if (delim.empty()) return {text};
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(delim, from)) != std::string::npos;
       from = at + delim.size()) {
    fields.push_back(text.substr(from, at - from));
  }
  fields.push_back(text.substr(from));
  return fields;
}

std::string Field(const std::vector<std::string>& fields, long long n) {
  if (n < 1 || n > static_cast<long long>(fields.size())) return {};
  return fields[static_cast<std::size_t>(n - 1)];
}

std::optional<vcl::Integer> ReadInteger(const std::string& text) {
  try {
    return vcl::StrToInt(text);
  } catch (const vcl::EConvertError&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using hebdora::THebdora;
  FuzzedDataProvider input(data, size);
  const std::string delim =
      input.ConsumeBool() ? std::string(":") : input.ConsumeRandomLengthString(4);
  const auto n = input.ConsumeIntegral<vcl::Integer>();
  const std::string text = input.ConsumeRemainingBytesAsString();

  const std::vector<std::string> fields = Split(text, delim);
  const vcl::Integer count = THebdora::GetValueCount(text, delim);
  FUZZ_REQUIRE(count == static_cast<vcl::Integer>(fields.size()),
               std::to_string(count) + " fields, not " + std::to_string(fields.size()));
  FUZZ_REQUIRE(THebdora::GetValue(text, delim, n) == Field(fields, n), std::to_string(n));
  // Every field, and one beyond the last.
  for (vcl::Integer i = 0; i <= count + 1 && i < 64; ++i) {
    FUZZ_REQUIRE(THebdora::GetValue(text, delim, i) == Field(fields, i), std::to_string(i));
  }

  // ConvTime: the hour on the 12-hour clock, ":" and the minute field as written.
  const std::vector<std::string> parts = Split(text, ":");
  const auto hour = ReadInteger(Field(parts, 1));
  std::string shown;
  const bool converted = hebdora::fuzz::Returns<vcl::EConvertError>(
      "ConvTime", [&] { shown = THebdora::ConvTime(text); });
  FUZZ_REQUIRE(converted == hour.has_value(), text);
  if (converted) {
    const vcl::Integer h = *hour > 12 ? *hour - 12 : *hour;
    FUZZ_REQUIRE(shown == std::to_string(h) + ":" + Field(parts, 2), shown);
  }
  return 0;
}
