// SPDX-License-Identifier: MIT
// StrToDate of any text under any short date format: a whole day of the
// calendar that DateToStr writes back to a text StrToDate reads as the same
// day, or EConvertError "'<text>' is not a valid date".
#include <cmath>
#include <cstdint>
#include <string>

#include "DateFormats.h"

using namespace hebdora::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  ChooseShortDateFormat(input);
  const std::string text = input.ConsumeRemainingBytesAsString();
  double day = 0;
  std::string message;
  const bool read = Returns<vcl::EConvertError>("StrToDate", [&] {
    try {
      day = vcl::StrToDate(text);
    } catch (const vcl::EConvertError& e) {
      message = e.Message();
      throw;
    }
  });
  if (!read) {
    FUZZ_REQUIRE(message == "'" + text + "' is not a valid date", message);
    return 0;
  }
  FUZZ_REQUIRE(day == std::trunc(day) && day >= kFirstSerial && day <= kLastSerial,
               std::to_string(day));
  std::string written;
  FUZZ_REQUIRE(Returns<>("DateToStr", [&] { written = vcl::DateToStr(day); }), text);
  FUZZ_REQUIRE(vcl::StrToDate(written) == day, text + " -> " + written);
  return 0;
}
