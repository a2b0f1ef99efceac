// SPDX-License-Identifier: MIT
// The week's geometry, shared by painting and by the pointer: the layout
// numbers of the grid and the boxes, named once, and the conversions between
// days and x, times and y. The vertical arithmetic (time texts to times of
// day, the day span in minutes, the fraction and pixel offset of a time on the
// scale) keeps every intermediate value in extended precision.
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

// ---- Layout ------------------------------------------------------------------
// Client coordinates of the control. Seven columns of Width()/7 pixels side
// by side, the last one reaching the right edge. Over them the headings, a
// rule under them, and the scale: a time stands Offset(Height(), Fraction)
// below the origin kScaleTop. The pointer reads minutes from kPointerTop, one
// row lower than the painted origin; MousetoDateTime is documented with it.

inline constexpr Integer kDays = 7;
inline constexpr Integer kHeadingX = 2;  // the heading within its column
inline constexpr Integer kHeadingY = 2;
inline constexpr Integer kRuleY = 14;       // the rule under the headings
inline constexpr Integer kScaleTop = 15;    // y of DayStart as painted
inline constexpr Integer kPointerTop = 16;  // y of DayStart as the pointer reads it
inline constexpr Integer kLabelX = 3;       // hour labels within their column

// A box, from the offsets yT and yB of its start and end on the scale and the
// left edge x of its column.
inline constexpr Integer kBoxInset = 5;      // both sides of the box within the column
inline constexpr Integer kBoxTextX = 6;      // the box's two texts, from x
inline constexpr Integer kBoxTimeY = 16;     // the time range, from yT
inline constexpr Integer kBoxSubjectY = 26;  // the appointment's text, from yT
inline constexpr Integer kShadowY = 17;      // the shadow's top from yT, its bottom from yB
inline constexpr Integer kShadowRight = 3;   // the shadow's right edge from the column's right
inline constexpr Integer kShadowLeftX = 7;   // the lower shadow's left edge, from x
inline constexpr Integer kBoxFontSize = 7;   // points, for the texts inside boxes

// The width of each column but the last.
inline Integer ColumnWidth(Integer width) { return width / kDays; }

// Day to x: the left edge of the column of day (any key; wraps like the
// paint's arithmetic).
inline Integer DayX(Integer day, Integer column) { return vcl::WrapMul(day, column); }

// The right edge of column day of the grid: the last column takes what the
// division by seven leaves.
inline Integer ColumnRight(Integer day, Integer column, Integer width) {
  return day == kDays - 1 ? width : vcl::WrapAdd(DayX(day, column), column);
}

// X to day: the first k with x < k*column gives k-1, else the last day. The
// products are formed in 64 bits so no width can overflow them.
inline Integer DayAtX(Integer x, Integer column) {
  for (Integer k = 1; k < kDays; ++k) {
    if (static_cast<vcl::Int64>(x) < static_cast<vcl::Int64>(k) * column) return k - 1;
  }
  return kDays - 1;
}

// Time to y: the row on which the time with fraction f of the scale is painted.
inline Integer TimeY(Integer height, double f) {
  return vcl::WrapAdd(Offset(height, f), kScaleTop);
}

// Y to time: the whole minutes past the scale's first hour that the pointer at
// row y reads, Trunc((y - kPointerTop) / height * span). Height 0 raises
// EZeroDivide, or EInvalidOp for 0/0.
inline Integer MinutesAtY(Integer y, Integer height, Integer span) {
  const Extended fraction = vcl::FloatDiv(static_cast<Extended>(vcl::WrapSub(y, kPointerTop)),
                                          static_cast<Extended>(height));
  return vcl::WrapToInteger(vcl::Trunc(fraction * static_cast<Extended>(span)));
}

}  // namespace hebdora::scale
