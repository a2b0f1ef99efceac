// SPDX-License-Identifier: MIT
// Drawing a THebdora's week on any Qt paint device: a printer, a PDF or SVG
// file, an image. Lines, rectangles and text stay vectors where the device
// keeps vectors.
#pragma once

#include <QByteArray>
#include <QRectF>

#include "hebdora/Hebdora.h"
#include "hebdora/qt/HebdoraQtExport.h"

class QPainter;
class QPalette;

namespace hebdora {

// Draws the week `control` shows now (its size, properties, appointments and
// user colours, its font, colour and canvas pen) onto painter, scaled by one
// factor to fit target, horizontally centred at its top. System colours are
// resolved with palette.
//
// The drawing comes from one paint of a copy of the control that shares its
// appointment records: the copy's paint writes each drawn record's extents
// (the same values as the control's own paint at this size) and tDays, and
// raises none of the control's events. Raises what that paint raises
// (vcl::EConvertError for a DayStart that is not a time, ...), and
// vcl::Exception for a control of zero width or height.
HEBDORAQT_EXPORT void RenderWeek(THebdora& control, QPainter& painter, const QRectF& target,
                                 const QPalette& palette);

// The week as a one-page PDF or an SVG document of the control's size in
// pixels at 96 dpi (one unit per pixel), titled title. Raises as RenderWeek.
HEBDORAQT_EXPORT QByteArray WeekToPdf(THebdora& control, const QPalette& palette,
                                      const QString& title);
HEBDORAQT_EXPORT QByteArray WeekToSvg(THebdora& control, const QPalette& palette,
                                      const QString& title);

}  // namespace hebdora
