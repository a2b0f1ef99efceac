// SPDX-License-Identifier: MIT
// What a THebdora shows, read for keyboard navigation, accessibility and
// tooltips: the seven dates and, for each day, the appointments that the
// control's paint draws, in time order.
#pragma once

#include <QRect>
#include <QString>
#include <array>
#include <vector>

#include "hebdora/Hebdora.h"

namespace hebdora::detail {

struct ShownAppointment {
  int index = -1;      // in the control's Times list
  double start = 0.0;  // time of day, for ordering
  QString range;       // "9:00-10:30", the time text of the box
  QString text;
  QString user;
  QString misc;
  QRect box;  // where the last paint drew it, in the control's pixels
};

struct WeekModel {
  // The column dates of the week that contains WeekDate (whole days).
  std::array<TDateTime, 7> dates{};
  // Each day's shown appointments, by start time (then by list order).
  std::array<std::vector<ShownAppointment>, 7> days;

  // "Tue 12/23/2026": the day name and the date as the heading writes it.
  QString dayName(int day) const;
  // The day and the position in days[day] of appointment `index`; false when
  // it is not shown.
  bool find(int index, int& day, int& position) const;
  // The appointment whose box lies under point on day, the one drawn last
  // where boxes overlap; -1 for none.
  int boxAt(int day, const QPoint& point) const;
};

// Reads the control; never throws. An appointment is shown when the control's
// paint would draw its box: it carries a record, its day key is a day of the
// week, it passes the user filter and its times can be read and run forward on
// the day's scale. When DayStart or DayEnd cannot be read, or span no minute,
// the paint fails and no appointment is shown.
WeekModel ReadWeek(const THebdora& control);

// The Sunday of the week that contains weekDate, as the control's paint finds
// it (the whole-day part, less the weekday; Sunday for a date the class
// library cannot name a weekday of). weekDate must be finite.
TDateTime WeekStart(TDateTime weekDate);

// The column of day (0..6) in a control `width` pixels wide: the left edge
// and the width, the last column taking the remainder.
QRect DayColumn(int day, int width, int height);
// The column under x, as the control's pointer tracking finds it.
int DayAt(int x, int width);

// Quarter-hour slots of the shown day, for moving on a day without
// appointments: minutes since midnight from the first quarter at or after
// DayStart to the last one before DayEnd (empty when they cannot be read or
// the day runs backwards).
std::vector<int> QuarterSlots(const THebdora& control);
// The row at which the control's scale puts a time of day given in minutes.
int SlotRow(const THebdora& control, int minutes);

}  // namespace hebdora::detail
