// SPDX-License-Identifier: MIT
// A small model of what one paint of a THebdora must do, worked out from the
// control's state alone: whether it completes or which error ends it, the
// dates of the columns it reaches, and the extent of every box it draws. The
// fuzz targets compare each real paint with it. Texts are read with the
// layer's own routines (they have targets of their own); the order of the
// work, the weekday, the column dates, the scale and the filter are worked
// out here afresh.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DateFormats.h"
#include "FuzzContract.h"
#include "hebdora/Hebdora.h"

namespace hebdora::fuzz {

enum class Outcome { Completes, ConvertError, ZeroDivide, InvalidOp };

inline const char* Name(Outcome o) {
  switch (o) {
    case Outcome::Completes:
      return "completes";
    case Outcome::ConvertError:
      return "EConvertError";
    case Outcome::ZeroDivide:
      return "EZeroDivide";
    default:
      return "EInvalidOp";
  }
}

// The outcome of running f: Completes, or the exact class it raised (any
// other exception breaks the contract).
template <typename F>
Outcome OutcomeOf(const char* what, F&& f) {
  try {
    f();
    return Outcome::Completes;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (IsExactly<vcl::EConvertError>(error)) return Outcome::ConvertError;
    if (IsExactly<vcl::EZeroDivide>(error)) return Outcome::ZeroDivide;
    if (IsExactly<vcl::EInvalidOp>(error)) return Outcome::InvalidOp;
    Broken(what, "raised " + Describe(error));
  }
}

struct PaintExpectation {
  Outcome outcome = Outcome::Completes;
  int columns = 0;                       // columns whose date the paint writes
  std::vector<double> days;              // their dates
  std::vector<const TApptTimes*> drawn;  // records whose box is drawn, in order
  std::vector<std::int32_t> tops, bottoms;
};

class PaintModel {
 public:
  static PaintExpectation Of(const THebdora& c) {
    PaintExpectation x;
    x.outcome = Run(c, x);
    return x;
  }

 private:
  static std::optional<long double> TimeOfDay(const std::string& text) {
    try {
      return static_cast<long double>(vcl::TimeOf(vcl::StrToDateTime(text)));
    } catch (const vcl::EConvertError&) {
      return std::nullopt;
    }
  }

  static int Hour(long double t) {
    vcl::Word h = 0, m = 0, sec = 0, ms = 0;
    vcl::DecodeTime(static_cast<double>(t), h, m, sec, ms);
    FUZZ_REQUIRE(h < 24, "an hour beyond the day");
    return h;
  }

  static bool InCalendar(long double day) { return day >= kFirstSerial && day <= kLastSerial; }

  // The place of t on the scale, or the error of a span of zero: 0/0 for the
  // start itself, x/0 for any other time.
  static Outcome Fraction(long double t, long double s, long long span, double& f) {
    const long double minutes = 1440.0L * t - 1440.0L * s;
    if (span == 0) return minutes == 0 ? Outcome::InvalidOp : Outcome::ZeroDivide;
    f = static_cast<double>(minutes / static_cast<long double>(span));
    return Outcome::Completes;
  }

  static std::int32_t Offset(std::int32_t height, double f) {
    return static_cast<std::int32_t>(
        std::trunc(static_cast<long double>(height) * static_cast<long double>(f)));
  }

  static Outcome Run(const THebdora& c, PaintExpectation& x) {
    const auto s = TimeOfDay(c.DayStart());
    if (!s) return Outcome::ConvertError;
    const auto e = TimeOfDay(c.DayEnd());
    if (!e) return Outcome::ConvertError;
    const long long span = static_cast<long long>(std::trunc(1440.0L * *e - 1440.0L * *s));
    const int hs = Hour(*s), he = Hour(*e);

    const double week = c.WeekDate();
    const bool weekKnown = std::isfinite(week) && InCalendar(std::trunc(week));
    for (int i = 0; i < 7; ++i) {
      if (!weekKnown) return Outcome::ConvertError;
      const long long date = static_cast<long long>(std::trunc(week));
      const long long weekday = ((date + 6) % 7 + 7) % 7;  // 0 = Sunday; day 0 was a Saturday
      const long long shown = date + i - weekday;
      if (!InCalendar(static_cast<long double>(shown))) return Outcome::ConvertError;
      x.days.push_back(static_cast<double>(shown));
      x.columns = i + 1;
      if (he >= hs) {
        double f = 0;
        const auto first = TimeOfDay(aTimes[static_cast<std::size_t>(hs)]);
        FUZZ_REQUIRE(first.has_value(), "an hour text that is not a time");
        const Outcome o = Fraction(*first, *s, span, f);
        if (o != Outcome::Completes) return o;
      }
    }

    for (const auto& entry : c.Times()->Entries()) {
      const auto* r = dynamic_cast<const TApptTimes*>(entry.Object.get());
      if (r == nullptr) continue;
      if (!c.ShowAllUsers() && r->sUser != c.ShowUser()) continue;
      try {
        vcl::StrToInt(entry.Text);
      } catch (const vcl::EConvertError&) {
        return Outcome::ConvertError;
      }
      const auto a = TimeOfDay(r->sStart);
      const auto b = TimeOfDay(r->sEnd);
      if (!a || !b) return Outcome::ConvertError;
      double top = 0, bottom = 0;
      if (const Outcome o = Fraction(*a, *s, span, top); o != Outcome::Completes) return o;
      if (const Outcome o = Fraction(*b, *s, span, bottom); o != Outcome::Completes) return o;
      if (!(top < bottom)) continue;
      try {
        THebdora::ConvTime(r->sStart);
        THebdora::ConvTime(r->sEnd);
      } catch (const vcl::EConvertError&) {
        return Outcome::ConvertError;
      }
      x.drawn.push_back(r);
      x.tops.push_back(Offset(c.Height(), top) + 15);
      x.bottoms.push_back(Offset(c.Height(), bottom) + 15);
    }
    return Outcome::Completes;
  }
};

}  // namespace hebdora::fuzz
