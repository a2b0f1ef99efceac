// SPDX-License-Identifier: MIT
// Rasterising a canvas line into axis-aligned pixel spans.
#pragma once

#include <QRect>
#include <functional>

#include "vcl50/Graphics.h"

namespace vclqt::detail {

// The pixels of a line from `from` to `to` in a pen of `style` and `width`
// (1..256 pixels), as runs of steps on one minor coordinate, each given to
// `span` as the rectangle it covers. Step i of n = max(|dx|, |dy|) steps
// (0 <= i < n, so the end point is left out) lights the pixel at major0 + i
// and minor0 + round(i * dMinor / n), a width x width square from there down
// and to the right. psDash and psDot give 18-on/6-off and 3-on/3-off patterns
// counted along the steps. Only spans that can touch a bounds.width() x
// bounds.height() image at the origin are given; they may reach past it.
void RasterLine(vcl::TPoint from, vcl::TPoint to, vcl::TPenStyle style, vcl::Int64 width,
                QSize bounds, const std::function<void(const QRect&)>& span);

}  // namespace vclqt::detail
