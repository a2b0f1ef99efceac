#include "hebdora/qt/host/Convert.h"

#include <QGuiApplication>
#include <cmath>
#include <cstdint>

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
  QColor c;
  switch (color & 0x00FFFFFFu) {
    case 0x00:
      c = palette.color(QPalette::Button);
      break;  // clScrollBar
    case 0x01:
      c = palette.color(QPalette::Window);
      break;  // clBackground
    case 0x02:
      c = palette.color(QPalette::Highlight);
      break;  // clActiveCaption
    case 0x03:
      c = palette.color(QPalette::Mid);
      break;  // clInactiveCaption
    case 0x04:
      c = palette.color(QPalette::Window);
      break;  // clMenu
    case 0x05:
      c = palette.color(QPalette::Base);
      break;  // clWindow
    case 0x06:
      c = palette.color(QPalette::WindowText);
      break;  // clWindowFrame
    case 0x07:
      c = palette.color(QPalette::WindowText);
      break;  // clMenuText
    case 0x08:
      c = palette.color(QPalette::Text);
      break;  // clWindowText
    case 0x09:
      c = palette.color(QPalette::HighlightedText);
      break;  // clCaptionText
    case 0x0A:
      c = palette.color(QPalette::Button);
      break;  // clActiveBorder
    case 0x0B:
      c = palette.color(QPalette::Button);
      break;  // clInactiveBorder
    case 0x0C:
      c = palette.color(QPalette::Dark);
      break;  // clAppWorkSpace
    case 0x0D:
      c = palette.color(QPalette::Highlight);
      break;  // clHighlight
    case 0x0E:
      c = palette.color(QPalette::HighlightedText);
      break;  // clHighlightText
    case 0x0F:
      c = palette.color(QPalette::Button);
      break;  // clBtnFace
    case 0x10:
      c = palette.color(QPalette::Dark);
      break;  // clBtnShadow
    case 0x11:
      c = palette.color(QPalette::Disabled, QPalette::Text);
      break;  // clGrayText
    case 0x12:
      c = palette.color(QPalette::ButtonText);
      break;  // clBtnText
    case 0x13:
      c = palette.color(QPalette::Disabled, QPalette::WindowText);
      break;  // clInactiveCaptionText
    case 0x14:
      c = palette.color(QPalette::Light);
      break;  // clBtnHighlight
    case 0x15:
      c = palette.color(QPalette::Shadow);
      break;  // cl3DDkShadow
    case 0x16:
      c = palette.color(QPalette::Midlight);
      break;  // cl3DLight
    case 0x17:
      c = palette.color(QPalette::ToolTipText);
      break;  // clInfoText
    case 0x18:
      c = palette.color(QPalette::ToolTipBase);
      break;  // clInfoBk
    default:
      c = palette.color(QPalette::Text);
      break;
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
