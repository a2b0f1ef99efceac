// SPDX-License-Identifier: MIT
// Plain-colour fills written straight into an image's rows.
#pragma once

#include <QImage>
#include <QRect>

namespace vclqt::detail {

// Sets every pixel of area (clipped to the image) to the opaque colour rgb,
// exactly what QPainter::fillRect gives on a Format_RGB32 image in
// CompositionMode_SourceOver, without going through the paint engine.
void FillSolid(QImage& image, const QRect& area, QRgb rgb);

}  // namespace vclqt::detail
