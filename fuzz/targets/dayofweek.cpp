// SPDX-License-Identifier: MIT
// DayOfWeek of any double: 1 (Sunday) to 7 (Saturday) of the date part for
// the calendar's dates, EConvertError for every other value.
#include <cmath>
#include <cstdint>
#include <string>

#include "DateFormats.h"

using namespace hebdora::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const double value = ConsumeDateValue(input);
  vcl::Word day = 0;
  const bool given = Returns<vcl::EConvertError>("DayOfWeek", [&] { day = vcl::DayOfWeek(value); });
  const bool inCalendar =
      std::isfinite(value) && std::trunc(value) >= kFirstSerial && std::trunc(value) <= kLastSerial;
  FUZZ_REQUIRE(given == inCalendar, std::to_string(value));
  if (!given) return 0;
  // 30 December 1899 (serial 0) was a Saturday.
  const long long serial = static_cast<long long>(std::trunc(value));
  const long long want = ((serial + 6) % 7 + 7) % 7 + 1;
  FUZZ_REQUIRE(day == want, std::to_string(value) + " gave " + std::to_string(day));
  return 0;
}
