// SPDX-License-Identifier: MIT
// The driver rasterises lines itself rather than through Qt's stroker, whose
// choice of the omitted end pixel depends on the direction of the line.
#include "LineRaster.h"

#include <algorithm>

namespace vclqt::detail {

using vcl::Int64;

void RasterLine(vcl::TPoint from, vcl::TPoint to, vcl::TPenStyle style, Int64 width,
                const LineBox& bounds, const std::function<void(const LineBox&)>& span) {
  const Int64 dx = Int64{to.X} - from.X;
  const Int64 dy = Int64{to.Y} - from.Y;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const Int64 dMajor = xMajor ? dx : dy;
  const Int64 dMinor = xMajor ? dy : dx;
  const Int64 n = dMajor < 0 ? -dMajor : dMajor;
  if (n == 0) return;
  const Int64 m = dMinor < 0 ? -dMinor : dMinor;
  const Int64 majorSign = dMajor < 0 ? -1 : 1;
  const Int64 minorSign = dMinor < 0 ? -1 : 1;
  const Int64 major0 = xMajor ? from.X : from.Y;
  const Int64 minor0 = xMajor ? from.Y : from.X;
  const Int64 majorLo = xMajor ? bounds.left : bounds.top;
  const Int64 majorHi = xMajor ? bounds.right : bounds.bottom;
  const Int64 minorLo = xMajor ? bounds.top : bounds.left;
  const Int64 minorHi = xMajor ? bounds.bottom : bounds.right;

  // Only the steps whose pixels can touch the bounds are walked.
  Int64 first, last;
  if (majorSign > 0) {
    first = std::max<Int64>(0, majorLo - width + 1 - major0);
    last = std::min<Int64>(n - 1, majorHi - 1 - major0);
  } else {
    first = std::max<Int64>(0, major0 - (majorHi - 1));
    last = std::min<Int64>(n - 1, major0 - majorLo + width - 1);
  }
  if (first > last) return;

  // minor offset of step i = floor((2im + n) / 2n), carried as quotient and
  // remainder so each step is an addition; the start needs 128 bits.
  __extension__ using Int128 = __int128;
  const Int128 start = Int128{2} * first * m + n;
  Int64 q = static_cast<Int64>(start / (Int128{2} * n));
  Int64 r = static_cast<Int64>(start % (Int128{2} * n));

  auto on = [&](Int64 i) {
    switch (style) {
      case vcl::TPenStyle::psDash:
        return i % 24 < 18;
      case vcl::TPenStyle::psDot:
        return i % 6 < 3;
      default:
        return true;
    }
  };
  // Runs of steps on one minor coordinate become one span.
  Int64 runStart = -1, runMinor = 0;
  auto flush = [&](Int64 runEnd) {  // steps runStart..runEnd
    if (runStart < 0) return;
    if (runMinor + width > minorLo && runMinor < minorHi) {
      const Int64 a = major0 + majorSign * runStart;
      const Int64 b = major0 + majorSign * runEnd;
      const Int64 lo = std::min(a, b);
      const Int64 hi = std::max(a, b) + width;
      span(xMajor ? LineBox{lo, runMinor, hi, runMinor + width}
                  : LineBox{runMinor, lo, runMinor + width, hi});
    }
    runStart = -1;
  };
  for (Int64 i = first; i <= last; ++i) {
    const Int64 minor = minor0 + minorSign * q;
    if (!on(i)) {
      flush(i - 1);
    } else if (runStart < 0) {
      runStart = i;
      runMinor = minor;
    } else if (minor != runMinor) {
      flush(i - 1);
      runStart = i;
      runMinor = minor;
    }
    r += 2 * m;
    if (r >= 2 * n) {
      r -= 2 * n;
      ++q;
    }
  }
  flush(last);
}

}  // namespace vclqt::detail
