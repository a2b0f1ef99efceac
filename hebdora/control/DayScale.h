// The vertical scale of a day, shared by painting and by the pointer: time
// texts to times of day, the day span in minutes, and the fraction and pixel
// offset of a time on the scale. All intermediate values in extended precision.
#pragma once

#include "vcl50/SysUtils.h"
#include "vcl50/System.h"

namespace hebdora::scale {

using vcl::Extended;
using vcl::Integer;
using vcl::TDateTime;

// The time of day of a time text, (H*60 + M)/1440 with seconds and
// milliseconds as the layer reads them, rounded once to a double. A date in
// the text is ignored: "3/1/2000 8:00" and "12/29/1899 8:00" give exactly what
// "8:00" gives, where the fraction of the whole date-time would be off by the
// rounding of the date (or negative before 1899-12-30). Raises EConvertError
// for a text that cannot be read.
inline TDateTime TimeOfDay(const vcl::String& text) {
  return vcl::TimeOf(vcl::StrToDateTime(text));
}

// The hour (0-23) of a time of day.
inline vcl::Word Hour(TDateTime t) {
  vcl::Word hour = 0, min = 0, sec = 0, msec = 0;
  vcl::DecodeTime(t, hour, min, sec, msec);
  return hour;
}

// Trunc(1440*e - 1440*s): the product for e formed first.
inline Integer DaySpan(TDateTime s, TDateTime e) {
  const Extended me = 1440.0L * static_cast<Extended>(e);
  const Extended ms = 1440.0L * static_cast<Extended>(s);
  return vcl::WrapToInteger(vcl::Trunc(me - ms));
}

// f(t) = (1440*t - 1440*s) / span, rounded to a double. A span of zero raises
// EZeroDivide, or EInvalidOp when t is s itself.
inline double Fraction(TDateTime t, TDateTime s, Integer span) {
  const Extended mt = 1440.0L * static_cast<Extended>(t);
  const Extended ms = 1440.0L * static_cast<Extended>(s);
  return static_cast<double>(vcl::FloatDiv(mt - ms, static_cast<Extended>(span)));
}

// Trunc(height * f), the product in extended precision, wrapped to an Integer.
inline Integer Offset(Integer height, double f) {
  return vcl::WrapToInteger(vcl::Trunc(static_cast<Extended>(height) * static_cast<Extended>(f)));
}

}  // namespace hebdora::scale
