// SPDX-License-Identifier: MIT
// Pointer moves and MousetoDateTime on a control in random states: the moves
// raise nothing and keep the hover state true to the last paint;
// MousetoDateTime takes no part of X and agrees with a small model of the
// quarter-hour grid: the quarter on the day of DayDate, or the exact error
// class (a text that is not a time, an hour beyond the day, a height of 0).
#include <cmath>
#include <cstdint>
#include <optional>

#include "ControlState.h"

using namespace hebdora::fuzz;

namespace {

struct Quarter {
  Outcome outcome = Outcome::Completes;
  int hour = 0, minute = 0;
};

std::optional<long double> TimeOfDay(const std::string& text) {
  try {
    return static_cast<long double>(vcl::TimeOf(vcl::StrToDateTime(text)));
  } catch (const vcl::EConvertError&) {
    return std::nullopt;
  }
}

// The position y on the scale from row 16, in whole minutes, brought onto the
// quarter-hour grid with the bounds 14/15, 20/21, 40/41 and 50/51.
Quarter Expected(const hebdora::THebdora& c, vcl::Integer y) {
  Quarter q;
  const auto e = TimeOfDay(c.DayEnd());
  const auto s = TimeOfDay(c.DayStart());
  if (!e || !s) {
    q.outcome = Outcome::ConvertError;
    return q;
  }
  vcl::Word sh = 0, unused = 0;
  vcl::DecodeTime(static_cast<double>(*s), sh, unused, unused, unused);
  const long long span = static_cast<long long>(std::trunc(1440.0L * *e - 1440.0L * *s));
  const auto rows = static_cast<std::int32_t>(static_cast<std::int64_t>(y) - 16);
  if (c.Height() == 0) {
    q.outcome = rows == 0 ? Outcome::InvalidOp : Outcome::ZeroDivide;
    return q;
  }
  const long double fraction = static_cast<long double>(rows) / c.Height();
  const auto minutes = static_cast<std::int32_t>(
      static_cast<std::int64_t>(std::trunc(fraction * static_cast<long double>(span))));
  const std::int32_t whole = minutes / 60, rest = minutes % 60;
  long long hour = static_cast<long long>(sh) + whole;
  int minute = 0;
  if (rest >= 51) {
    ++hour;
  } else if (rest >= 41) {
    minute = 45;
  } else if (rest >= 21) {
    minute = 30;
  } else if (rest >= 15) {
    minute = 15;
  }
  if (hour < 0 || hour > 23) {
    q.outcome = Outcome::ConvertError;
    return q;
  }
  q.hour = static_cast<int>(hour);
  q.minute = minute;
  return q;
}

}  // namespace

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
    const Quarter want = Expected(c, y);
    double when = 0;
    const Outcome got = OutcomeOf("MousetoDateTime", [&] { when = c.MousetoDateTime(x, y); });
    FUZZ_REQUIRE(got == want.outcome, std::string("MousetoDateTime at ") + std::to_string(y) +
                                          ": " + Name(got) + ", the model " + Name(want.outcome));
    if (got != Outcome::Completes) continue;
    FUZZ_REQUIRE(std::isfinite(when), "not finite");
    FUZZ_REQUIRE(c.MousetoDateTime(x ^ 0x5555, y) == when, "X changed the result");
    FUZZ_REQUIRE(std::trunc(when) == std::trunc(c.DayDate()), "not on the day of DayDate");
    vcl::Word h = 0, m = 0, s = 0, ms = 0;
    vcl::DecodeTime(when, h, m, s, ms);
    FUZZ_REQUIRE(h == want.hour && m == want.minute && s == 0 && ms == 0,
                 "at " + std::to_string(y) + ": " + std::to_string(h) + ":" + std::to_string(m) +
                     ", the model " + std::to_string(want.hour) + ":" +
                     std::to_string(want.minute));
  }
  return 0;
}
