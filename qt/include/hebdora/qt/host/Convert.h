// SPDX-License-Identifier: MIT
// Conversions between values of the class library and their Qt counterparts,
// all of them: the driver draws with these colours, the host and the widget
// take dates and colours through them.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QPalette>

#include "hebdora/qt/Vcl50QtExport.h"
#include "vcl50/Graphics.h"
#include "vcl50/System.h"

namespace vclqt {

// ---- TDateTime <-> QDateTime ------------------------------------------------
// A TDateTime counts days since 30 December 1899 00:00 in its integral part
// (truncated toward zero) and holds the time of day in the magnitude of its
// fraction; both are taken as local time. So 36529.75 is 4 January 2000,
// 18:00, and -1.25 is 29 December 1899, 06:00.

// The local date and time of value, to the millisecond (rounded; a fraction
// that rounds up to a whole day gives 23:59:59.999 of the same date).
// NaN, infinities and dates outside the years 1 to 9999 give an invalid
// QDateTime. Values between -1 and 0 share their date with 0 (30 December
// 1899), so they do not round-trip.
VCL50QT_EXPORT QDateTime ToQDateTime(vcl::TDateTime value);

// The TDateTime of value, taken in local time (a QDateTime in another time
// zone or in UTC is converted first). For dates before 30 December 1899 the time of day
// is subtracted, as TDateTime stores it. Raises vcl::EConvertError for an
// invalid QDateTime or a date outside the years 1 to 9999.
VCL50QT_EXPORT vcl::TDateTime ToTDateTime(const QDateTime& value);

// ---- TColor <-> QColor ------------------------------------------------------
// The plain colour 0x00BBGGRR of a QColor (alpha is dropped). Raises
// vcl::EConvertError for an invalid QColor.
VCL50QT_EXPORT vcl::TColor ToTColor(const QColor& color);

// The QColor of a colour of the class library, opaque: a plain 0x00BBGGRR
// value maps to QColor(r, g, b), a system colour (top bit set) to a role of
// `palette`.
VCL50QT_EXPORT QColor ResolveColor(vcl::TColor color, const QPalette& palette);
// The same against the application palette (QGuiApplication::palette()), or
// classic system colours while there is no application.
VCL50QT_EXPORT QColor ResolveColor(vcl::TColor color);

}  // namespace vclqt
