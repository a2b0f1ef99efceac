// SPDX-License-Identifier: MIT
// Rasterising a canvas line into axis-aligned pixel spans, for every device
// that draws lines pixel for pixel as the raster device does.
#pragma once

#include <functional>

#include "vcl50/Graphics.h"

namespace vclqt::detail {

// A box of pixels, right and bottom exclusive, in 64 bits so that a line
// anywhere in the 32-bit range and its width fit.
struct LineBox {
  vcl::Int64 left = 0, top = 0, right = 0, bottom = 0;
};

// The pixels of a line from `from` to `to` in a pen of `style` and `width`
// (1..256 pixels), as runs of steps on one minor coordinate, each given to
// `span` as the box it covers. Step i of n = max(|dx|, |dy|) steps
// (0 <= i < n, so the end point is left out) lights the pixel at major0 + i
// and minor0 + round(i * dMinor / n), a width x width square from there down
// and to the right. psDash and psDot give 18-on/6-off and 3-on/3-off patterns
// counted along the steps. Only the steps whose squares can touch `bounds`
// are walked and only spans that can touch it are given; they may reach past it.
void RasterLine(vcl::TPoint from, vcl::TPoint to, vcl::TPenStyle style, vcl::Int64 width,
                const LineBox& bounds, const std::function<void(const LineBox&)>& span);

}  // namespace vclqt::detail
