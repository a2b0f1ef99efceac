// SPDX-License-Identifier: MIT
#include "WeekModel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "hebdora/control/DayScale.h"
#include "vcl50/SysUtils.h"
#include "vcl50/System.h"

namespace hebdora::detail {

namespace {

using scale::kBoxInset;
using scale::kScaleTop;

// The time of day of a time text, or nothing when the text is not a time.
std::optional<double> TimeOfDay(const String& text) {
  try {
    const long double value = vcl::StrToDateTime(text);
    // Only the fraction of the day is kept, so a date in the text has no effect: 45000.75 gives
    // 0.75, which is 18:00.
    return static_cast<double>(std::fabs(value - std::trunc(value)));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The day span in whole minutes, as the painter computes it.
std::optional<Integer> DaySpan(const THebdora& control, double& s) {
  // The start is written to s only when both texts are times. A caller must test the result before
  // it uses s.
  const auto start = TimeOfDay(control.DayStart());
  const auto end = TimeOfDay(control.DayEnd());
  if (!start || !end) return std::nullopt;
  s = *start;
  // From 06:00 to 18:00 this is 1080 - 360 = 720. An end before the start gives a negative span,
  // which is kept; zero is refused because Row divides by the span.
  const long double span = std::trunc(1440.0L * *end - 1440.0L * *start);
  if (span == 0) return std::nullopt;
  return static_cast<Integer>(span);
}

int Row(int height, double t, double s, Integer span) {
  // The share of the span that has passed at t. With s at 06:00, a span of 720 and t at 12:00 it
  // is 360 / 720 = 0.5, so a height of 480 gives row 240 below kScaleTop.
  const double f = static_cast<double>((1440.0L * t - 1440.0L * s) / span);
  const long double offset = std::trunc(static_cast<long double>(height) * f);
  // A short span can put a far-off time beyond the range of int, so the offset is clamped before
  // the cast.
  return static_cast<int>(std::clamp<long double>(offset, -1e9L, 1e9L)) + kScaleTop;
}

QString Text(const String& s) { return QString::fromStdString(s); }

QString TimeText(const String& time) {
  try {
    return Text(THebdora::ConvTime(time));
  } catch (const std::exception&) {
    // A text that ConvTime rejects is shown as it was entered.
    return Text(time);
  }
}

}  // namespace

QString WeekModel::dayName(int day) const {
  if (day < 0 || day > 6) return {};
  QString date;
  try {
    date = Text(vcl::DateToStr(dates[static_cast<std::size_t>(day)]));
  } catch (const std::exception&) {
    // A date outside the years the layer writes: the name alone.
  }
  const QString name = Text(sdays[static_cast<std::size_t>(day)]);
  return date.isEmpty() ? name : name + QLatin1Char(' ') + date;
}

bool WeekModel::find(int index, int& day, int& position) const {
  // The index is the entry's place in the control's Times, not in a day's list, hence the search.
  // Day and position are written only on success.
  if (index < 0) return false;
  for (int d = 0; d < 7; ++d) {
    const auto& list = days[static_cast<std::size_t>(d)];
    for (std::size_t p = 0; p < list.size(); ++p) {
      if (list[p].index == index) {
        day = d;
        position = static_cast<int>(p);
        return true;
      }
    }
  }
  return false;
}

int WeekModel::boxAt(int day, const QPoint& point) const {
  if (day < 0 || day > 6) return -1;
  int found = -1;
  // The paint draws in list order, so the highest index is on top.
  for (const ShownAppointment& a : days[static_cast<std::size_t>(day)]) {
    // The lists are sorted by start, not in paint order, so the indices are compared. If entry 5
    // starts at 09:00 and entry 2 at 10:00 and both cover the point, 5 wins.
    if (a.box.contains(point) && a.index > found) found = a.index;
  }
  return found;
}

WeekModel ReadWeek(const THebdora& control) {
  WeekModel model;
  // With a date that is not finite, the model's dates keep their initial values.
  if (std::isfinite(control.WeekDate())) {
    const long double first = WeekStart(control.WeekDate());
    for (int i = 0; i < 7; ++i) {
      model.dates[static_cast<std::size_t>(i)] = static_cast<TDateTime>(first + i);
    }
  }

  double s = 0;
  const auto span = DaySpan(control, s);
  // Without a usable day span the model carries its dates but no appointments.
  if (!span) return model;
  const int width = control.Width();
  const int column = scale::ColumnWidth(width);
  const auto& entries = control.Times()->Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto* r = dynamic_cast<const TApptTimes*>(entries[i].Object.get());
    if (r == nullptr) continue;
    if (!control.ShowAllUsers() && r->sUser != control.ShowUser()) continue;
    Integer day = -1;
    try {
      day = vcl::StrToInt(entries[i].Text);
    } catch (const std::exception&) {
      continue;
    }
    if (day < 0 || day > 6) continue;
    const auto a = TimeOfDay(r->sStart);
    const auto b = TimeOfDay(r->sEnd);
    if (!a || !b) continue;
    // The box is drawn when its top lies above its bottom on the scale.
    if (!(*span > 0 ? *a < *b : *a > *b)) continue;
    ShownAppointment shown;
    // Skipped entries still count, so the index leads back to the same entry in Times.
    shown.index = static_cast<int>(i);
    shown.start = *a;
    shown.range = TimeText(r->sStart) + QLatin1Char('-') + TimeText(r->sEnd);
    shown.text = Text(r->sText);
    shown.user = Text(r->sUser);
    shown.misc = Text(r->sMisc);
    // The rows come from the record and only the columns are worked out here. QRect includes its
    // bottom right corner, hence the - 1 on both edges. In a column too narrow for the insets, max
    // leaves a box of width zero.
    const int left = day * column + kBoxInset;
    shown.box =
        QRect(QPoint(left, r->iTop),
              QPoint(std::max(left, day * column + column - kBoxInset) - 1, r->iBottom - 1));
    model.days[static_cast<std::size_t>(day)].push_back(std::move(shown));
  }
  for (auto& list : model.days) {
    // Appointments with the same start keep their order in Times.
    std::stable_sort(
        list.begin(), list.end(),
        [](const ShownAppointment& x, const ShownAppointment& y) { return x.start < y.start; });
  }
  return model;
}

TDateTime WeekStart(TDateTime weekDate) {
  // DayOfWeek counts from 1 for Sunday, so a Thursday, 5, goes back four days: 45001.5 becomes
  // 44997. If it throws, the 1 stays and the week starts on the given day itself.
  int weekday = 1;
  try {
    weekday = vcl::DayOfWeek(weekDate);
  } catch (const std::exception&) {
  }
  return static_cast<TDateTime>(std::trunc(static_cast<long double>(weekDate)) - (weekday - 1));
}

QRect DayColumn(int day, int width, int height) {
  const int column = scale::ColumnWidth(width);
  const int left = scale::DayX(day, column);
  const int right = scale::ColumnRight(day, column, width);
  return QRect(left, 0, std::max(right - left, 0), height);
}

int DayAt(int x, int width) { return scale::DayAtX(x, scale::ColumnWidth(width)); }

std::vector<int> QuarterSlots(const THebdora& control) {
  double s = 0;
  const auto span = DaySpan(control, s);
  std::vector<int> quarters;
  if (!span || *span < 0) return quarters;
  // Rounds up to the first quarter at or after the start: 08:10 is minute 490 and gives 495. The
  // small subtraction stops a rounding error from pushing an exact quarter on to the next one.
  const int first = static_cast<int>(std::ceil(s * 1440.0 / 15.0 - 1e-9)) * 15;
  const int end = static_cast<int>(std::lround(s * 1440.0)) + *span;
  // The end is exclusive, and no slot reaches past midnight.
  for (int m = first; m < end && m < 24 * 60; m += 15) quarters.push_back(m);
  return quarters;
}

int SlotRow(const THebdora& control, int minutes) {
  double s = 0;
  const auto span = DaySpan(control, s);
  // With no usable span there is no scale to place the minutes on, so the top row is returned.
  if (!span) return kScaleTop;
  return Row(control.Height(), minutes / 1440.0, s, *span);
}

}  // namespace hebdora::detail
