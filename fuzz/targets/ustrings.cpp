// SPDX-License-Identifier: MIT
// GetLeft and GetRight against substrings, for every count from 0 to the
// length of the text (the range the control passes), and the documented
// clamping outside it.
#include "tarvek/Ustrings.h"

#include <cstdint>
#include <string>

#include "FuzzContract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int n = input.ConsumeIntegral<int>();
  const std::string text = input.ConsumeRemainingBytesAsString();
  const auto length = static_cast<long long>(text.size());
  const long long k = n <= 0 ? 0 : (n > length ? length : n);
  const std::string left = tarvek::GetLeft(text, n);
  const std::string right = tarvek::GetRight(text, n);
  FUZZ_REQUIRE(left == text.substr(0, static_cast<std::size_t>(k)), std::to_string(n));
  FUZZ_REQUIRE(right == text.substr(text.size() - static_cast<std::size_t>(k)), std::to_string(n));
  return 0;
}
