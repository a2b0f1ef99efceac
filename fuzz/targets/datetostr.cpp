// SPDX-License-Identifier: MIT
// DateToStr under any short date format: the calendar's dates give a text that
// StrToDate and DecodeDate read back to the same day; every other value raises
// EConvertError.
#include <cmath>
#include <cstdint>
#include <string>

#include "DateFormats.h"

using namespace hebdora::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  ChooseShortDateFormat(input);
  const double value = ConsumeDateValue(input);
  const bool inCalendar =
      std::isfinite(value) && std::trunc(value) >= kFirstSerial && std::trunc(value) <= kLastSerial;
  std::string text;
  std::string message;
  const bool written = Returns<vcl::EConvertError>("DateToStr", [&] {
    try {
      text = vcl::DateToStr(value);
    } catch (const vcl::EConvertError& e) {
      message = e.Message();
      throw;
    }
  });
  FUZZ_REQUIRE(written == inCalendar, std::to_string(value));
  if (!written) {
    FUZZ_REQUIRE(message.rfind("Date value ", 0) == 0 &&
                     message.ends_with(" lies outside the years 1 to 9999"),
                 message);
    return 0;
  }
  const double day = std::trunc(value);
  double back = 0;
  FUZZ_REQUIRE(Returns<>("StrToDate of DateToStr", [&] { back = vcl::StrToDate(text); }), text);
  FUZZ_REQUIRE(back == day, text + " read back as " + std::to_string(back) + " instead of " +
                                std::to_string(day) + " under " + vcl::ShortDateFormat());
  vcl::Word y = 0, m = 0, d = 0;
  vcl::DecodeDate(value, y, m, d);
  FUZZ_REQUIRE(vcl::EncodeDate(y, m, d) == day, text);
  return 0;
}
