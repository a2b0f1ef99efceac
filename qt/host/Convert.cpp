#include "hebdora/qt/host/Convert.h"

#include <cmath>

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

}  // namespace vclqt
