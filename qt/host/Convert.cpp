// SPDX-License-Identifier: MIT
#include "hebdora/qt/host/Convert.h"

#include <QGuiApplication>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "vcl50/SysUtils.h"

namespace vclqt {

namespace {

constexpr vcl::Int64 kMsPerDay = 86400000;
// 1 January 0001 and 31 December 9999 as day counts from 30 December 1899.
constexpr vcl::Int64 kFirstDay = -693593;
constexpr vcl::Int64 kLastDay = 2958465;

QDate Epoch() { return QDate(1899, 12, 30); }

}  // namespace

QDateTime ToQDateTime(vcl::TDateTime value) {
  if (!std::isfinite(value)) return {};
  const vcl::Extended whole = std::trunc(static_cast<vcl::Extended>(value));
  if (whole < kFirstDay || whole > kLastDay) return {};
  const auto days = static_cast<vcl::Int64>(whole);
  const vcl::Extended fraction = std::fabs(static_cast<vcl::Extended>(value) - whole);
  vcl::Int64 ms = std::llround(fraction * kMsPerDay);
  if (ms >= kMsPerDay) ms = kMsPerDay - 1;
  return QDateTime(Epoch().addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)),
                   Qt::LocalTime);
}

vcl::TDateTime ToTDateTime(const QDateTime& value) {
  if (!value.isValid()) throw vcl::EConvertError("Invalid date and time");
  const QDateTime local = value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
  const vcl::Int64 days = Epoch().daysTo(local.date());
  if (days < kFirstDay || days > kLastDay) {
    // Written by hand: Qt's ISO form has no text for a year beyond 0 to 9999.
    const QDate date = local.date();
    const QString given =
        QString::asprintf("%d-%02d-%02dT", date.year(), date.month(), date.day()) +
        local.time().toString(QStringLiteral("HH:mm:ss.zzz"));
    throw vcl::EConvertError("'" + given.toStdString() + "' is outside the years 1 to 9999");
  }
  const vcl::Extended fraction =
      static_cast<vcl::Extended>(local.time().msecsSinceStartOfDay()) / kMsPerDay;
  const vcl::Extended result = days >= 0 ? static_cast<vcl::Extended>(days) + fraction
                                         : static_cast<vcl::Extended>(days) - fraction;
  return static_cast<vcl::TDateTime>(result);
}

vcl::TColor ToTColor(const QColor& color) {
  if (!color.isValid()) throw vcl::EConvertError("Invalid colour");
  const QColor rgb = color.toRgb();
  return static_cast<vcl::TColor>(rgb.blue()) << 16 | static_cast<vcl::TColor>(rgb.green()) << 8 |
         static_cast<vcl::TColor>(rgb.red());
}

// ---- Colours -----------------------------------------------------------------

namespace {

// Classic colours for system colours when no application (and so no palette) exists.
QColor FallbackSystemColor(std::uint32_t index) {
  switch (index) {
    case 0x05:
      return QColor(255, 255, 255);  // clWindow
    case 0x0D:
      return QColor(0, 120, 215);  // clHighlight
    case 0x0E:
      return QColor(255, 255, 255);  // clHighlightText
    case 0x0F:
      return QColor(240, 240, 240);  // clBtnFace
    case 0x10:
      return QColor(160, 160, 160);  // clBtnShadow
    case 0x11:
      return QColor(109, 109, 109);  // clGrayText
    case 0x18:
      return QColor(255, 255, 225);  // clInfoBk
    default:
      return QColor(0, 0, 0);
  }
}

}  // namespace

QColor ResolveColor(vcl::TColor color, const QPalette& palette) {
  if (!vcl::IsSystemColor(color)) {
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
  }
  // The palette role of each system colour, by its index in the low bits,
  // taken from the palette's current group unless it names the disabled one.
  struct Role {
    bool disabled;
    QPalette::ColorRole role;
  };
  static constexpr Role kRoles[] = {
      {false, QPalette::Button},           // clScrollBar
      {false, QPalette::Window},           // clBackground
      {false, QPalette::Highlight},        // clActiveCaption
      {false, QPalette::Mid},              // clInactiveCaption
      {false, QPalette::Window},           // clMenu
      {false, QPalette::Base},             // clWindow
      {false, QPalette::WindowText},       // clWindowFrame
      {false, QPalette::WindowText},       // clMenuText
      {false, QPalette::Text},             // clWindowText
      {false, QPalette::HighlightedText},  // clCaptionText
      {false, QPalette::Button},           // clActiveBorder
      {false, QPalette::Button},           // clInactiveBorder
      {false, QPalette::Dark},             // clAppWorkSpace
      {false, QPalette::Highlight},        // clHighlight
      {false, QPalette::HighlightedText},  // clHighlightText
      {false, QPalette::Button},           // clBtnFace
      {false, QPalette::Dark},             // clBtnShadow
      {true, QPalette::Text},              // clGrayText
      {false, QPalette::ButtonText},       // clBtnText
      {true, QPalette::WindowText},        // clInactiveCaptionText
      {false, QPalette::Light},            // clBtnHighlight
      {false, QPalette::Shadow},           // cl3DDkShadow
      {false, QPalette::Midlight},         // cl3DLight
      {false, QPalette::ToolTipText},      // clInfoText
      {false, QPalette::ToolTipBase},      // clInfoBk
  };
  const std::uint32_t index = color & 0x00FFFFFFu;
  QColor c = palette.color(QPalette::Text);
  if (index < std::size(kRoles)) {
    const Role& r = kRoles[index];
    c = r.disabled ? palette.color(QPalette::Disabled, r.role) : palette.color(r.role);
  }
  // The image has no alpha channel; a translucent palette entry is shown opaque.
  c.setAlpha(255);
  return c;
}

QColor ResolveColor(vcl::TColor color) {
  if (vcl::IsSystemColor(color) && QGuiApplication::instance() == nullptr) {
    return FallbackSystemColor(color & 0x00FFFFFFu);
  }
  if (!vcl::IsSystemColor(color)) return ResolveColor(color, QPalette());
  return ResolveColor(color, QGuiApplication::palette());
}

}  // namespace vclqt
