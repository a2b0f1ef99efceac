// Pointer moves and MousetoDateTime on a control in random states: the moves
// raise nothing and keep the hover state true to the last paint; the date
// and time lies on the day of DayDate at a whole quarter hour, takes no part
// of X, or the call raises a documented error.
#include <cmath>
#include <cstdint>

#include "ControlState.h"

using namespace hebdora::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  FuzzedControl control;
  hebdora::THebdora& c = control.Control();
  for (int step = 0; step < 48 && input.remaining_bytes() > 0; ++step) {
    if (input.ConsumeBool()) {
      control.Act(input);
      continue;
    }
    control.Move(input.ConsumeIntegral<std::int16_t>(), input.ConsumeIntegral<std::int16_t>());
    const auto x = input.ConsumeIntegral<vcl::Integer>();
    const auto y = input.ConsumeIntegral<vcl::Integer>();
    double when = 0;
    const bool given = Returns<vcl::EConvertError, vcl::EZeroDivide, vcl::EInvalidOp>(
        "MousetoDateTime", [&] { when = c.MousetoDateTime(x, y); });
    if (!given) continue;
    FUZZ_REQUIRE(std::isfinite(when), "not finite");
    FUZZ_REQUIRE(c.MousetoDateTime(x ^ 0x5555, y) == when, "X changed the result");
    FUZZ_REQUIRE(std::trunc(when) == std::trunc(c.DayDate()), "not on the day of DayDate");
    vcl::Word h = 0, m = 0, s = 0, ms = 0;
    vcl::DecodeTime(when, h, m, s, ms);
    FUZZ_REQUIRE(m % 15 == 0 && s == 0 && ms == 0,
                 "not a quarter hour: " + std::to_string(h) + ":" + std::to_string(m));
  }
  return 0;
}
