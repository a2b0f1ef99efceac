// SPDX-License-Identifier: MIT
// WeekView's keyboard cursor: on an event (the current index) or on a free
// quarter-hour slot of the grid (no current index).
//
//   Up/Down        the day's places in order: its bars, then its timed
//                  events and free quarter-hour slots by time
//   Left/Right     the same time on the day before/after (mirrored in a
//                  right-to-left layout)
//   Home/End       the day's first/last event (with Ctrl: the first/last day)
//   PageUp/Down    the previous/next week, at the same place
//   Enter          activated() of the current event
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

#include "WeekViewPrivate.h"

namespace hebdora {

namespace {
constexpr int kSlotMinutes = 15;
}

std::vector<WeekViewPrivate::Cursor> WeekViewPrivate::stops(int day) const {
  std::vector<Cursor> result;
  if (day < 0 || day >= days) return result;
  std::vector<const agenda::Bar*> dayBars;
  for (const auto& bar : bars)
    if (bar.firstDay <= day && day <= bar.lastDay && !barRect(geometry(), bar).isEmpty())
      dayBars.push_back(&bar);
  std::sort(dayBars.begin(), dayBars.end(),
            [](const agenda::Bar* a, const agenda::Bar* b) { return a->lane < b->lane; });
  for (const agenda::Bar* bar : dayBars)
    result.push_back({day, static_cast<int>(bar->event), true, 0});

  // Minutes that some piece covers; the rest is offered in quarter hours.
  std::vector<bool> covered(Geometry::kMinutesPerDay / kSlotMinutes, false);
  std::vector<Cursor> timed;
  for (const auto& piece : dayPieces[static_cast<std::size_t>(day)]) {
    timed.push_back({day, static_cast<int>(piece.event), false, piece.startMinute});
    const int end = std::min(Geometry::kMinutesPerDay,
                             std::max(piece.endMinute, piece.startMinute + options.minimumMinutes));
    for (int slot = piece.startMinute / kSlotMinutes; slot * kSlotMinutes < end; ++slot)
      covered[static_cast<std::size_t>(slot)] = true;
  }
  for (std::size_t slot = 0; slot < covered.size(); ++slot)
    if (!covered[slot]) timed.push_back({day, -1, false, static_cast<int>(slot) * kSlotMinutes});
  std::stable_sort(timed.begin(), timed.end(),
                   [](const Cursor& a, const Cursor& b) { return a.minute < b.minute; });
  result.insert(result.end(), timed.begin(), timed.end());
  return result;
}

std::optional<WeekViewPrivate::Cursor> WeekViewPrivate::cursor() const {
  if (slot) return slot;
  const QModelIndex current = q->currentIndex();
  if (!current.isValid()) return std::nullopt;
  const auto found = eventOfRow.find(current.row());
  if (found == eventOfRow.end()) return std::nullopt;
  const int event = found->second;
  const int day = std::clamp(cursorDay, 0, days - 1);
  if (const agenda::Bar* bar = barOf(event)) {
    const int onDay = std::clamp(day, bar->firstDay, bar->lastDay);
    return Cursor{onDay, event, true, 0};
  }
  for (const auto& piece : dayPieces[static_cast<std::size_t>(day)])
    if (static_cast<int>(piece.event) == event) return Cursor{day, event, false, piece.startMinute};
  if (const agenda::TimedPiece* piece = firstPiece(event))
    return Cursor{piece->day, event, false, piece->startMinute};
  return std::nullopt;
}

QModelIndex WeekViewPrivate::moveTo(const Cursor& target) {
  cursorDay = target.day;
  movedToSlot = true;
  if (target.event >= 0) {
    slot.reset();
    q->viewport()->update();
    return indexOf(target.event);
  }
  slot = target;
  if (q->selectionModel() != nullptr) {
    q->selectionModel()->clearSelection();
    q->selectionModel()->clearCurrentIndex();
  }
  // Bring the slot into view.
  const Geometry g = geometry();
  const int top = target.minute * g.hourHeight / 60;
  const int bottom = (target.minute + kSlotMinutes) * g.hourHeight / 60;
  if (top < g.scroll)
    setScroll(top);
  else if (bottom > g.scroll + g.visibleGridHeight())
    setScroll(bottom - g.visibleGridHeight());
  q->viewport()->update();
  return {};
}

QModelIndex WeekView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  std::optional<WeekViewPrivate::Cursor> from = d->cursor();
  const Geometry g = d->geometry();
  if (!from) {
    // Start where the user looks: today if shown, at the top of the grid.
    const int day = std::max(0, d->dayOf(d->today()));
    const int minute = g.firstVisibleMinute() / kSlotMinutes * kSlotMinutes;
    if (action == MoveNext || action == MovePrevious) {
      // Tab into the view: its first event in time order, else a slot.
      for (int each = 0; each < d->days; ++each)
        for (const auto& stop : d->stops(each))
          if (stop.event >= 0) return d->moveTo(stop);
    }
    const auto stops = d->stops(day);
    for (const auto& stop : stops)
      if (!stop.bar && stop.minute >= minute) return d->moveTo(stop);
    if (!stops.empty()) return d->moveTo(stops.front());
    return {};
  }

  // The stop of a day at a time: the one covering it, else the nearest.
  auto atTime = [&](int day, const WeekViewPrivate::Cursor& like) {
    const auto stops = d->stops(day);
    if (like.bar) {
      for (const auto& stop : stops)
        if (stop.bar && stop.event == like.event) return stop;
    }
    const WeekViewPrivate::Cursor* best = nullptr;
    for (const auto& stop : stops) {
      if (stop.bar) continue;
      if (stop.minute <= like.minute) best = &stop;
    }
    if (best == nullptr && !stops.empty()) best = &stops.front();
    return best != nullptr ? *best : WeekViewPrivate::Cursor{day, -1, false, like.minute};
  };
  auto same = [](const WeekViewPrivate::Cursor& a, const WeekViewPrivate::Cursor& b) {
    return a.day == b.day && a.event == b.event && a.bar == b.bar &&
           (a.event >= 0 || a.minute == b.minute);
  };

  const WeekViewPrivate::Cursor at = *from;
  switch (action) {
    case MoveUp:
    case MoveDown: {
      const auto stops = d->stops(at.day);
      auto it = std::find_if(stops.begin(), stops.end(),
                             [&](const WeekViewPrivate::Cursor& stop) { return same(stop, at); });
      if (it == stops.end()) return d->moveTo(atTime(at.day, at));
      if (action == MoveUp && it != stops.begin()) return d->moveTo(*(it - 1));
      if (action == MoveDown && it + 1 != stops.end()) return d->moveTo(*(it + 1));
      return d->moveTo(at);
    }
    case MoveLeft:
    case MoveRight: {
      const bool towardsLater = (action == MoveRight) != d->rightToLeft();
      const int day = std::clamp(at.day + (towardsLater ? 1 : -1), 0, d->days - 1);
      return d->moveTo(atTime(day, at));
    }
    case MoveHome:
    case MoveEnd: {
      const int day =
          modifiers & Qt::ControlModifier ? (action == MoveHome ? 0 : d->days - 1) : at.day;
      const auto stops = d->stops(day);
      const auto isEvent = [](const WeekViewPrivate::Cursor& stop) { return stop.event >= 0; };
      if (action == MoveHome) {
        const auto it = std::find_if(stops.begin(), stops.end(), isEvent);
        if (it != stops.end()) return d->moveTo(*it);
        return d->moveTo(
            {day, -1, false,
             d->workdayStart.msecsSinceStartOfDay() / 60000 / kSlotMinutes * kSlotMinutes});
      }
      const auto it = std::find_if(stops.rbegin(), stops.rend(), isEvent);
      if (it != stops.rend()) return d->moveTo(*it);
      const int end = d->workdayEnd.msecsSinceStartOfDay() / 60000;
      return d->moveTo({day, -1, false, std::max(0, (end - 1) / kSlotMinutes * kSlotMinutes)});
    }
    case MovePageUp:
    case MovePageDown: {
      setWeek(d->anchor.addDays(action == MovePageUp ? -7 : 7));
      return d->moveTo(atTime(at.day, WeekViewPrivate::Cursor{at.day, -1, false, at.minute}));
    }
    case MoveNext:
    case MovePrevious: {
      // Events only, in the order of days and then of their places.
      std::vector<WeekViewPrivate::Cursor> all;
      for (int day = 0; day < d->days; ++day)
        for (const auto& stop : d->stops(day))
          if (stop.event >= 0 || same(stop, at)) all.push_back(stop);
      auto it = std::find_if(all.begin(), all.end(),
                             [&](const WeekViewPrivate::Cursor& stop) { return same(stop, at); });
      if (it == all.end()) return {};
      if (action == MoveNext && it + 1 != all.end()) return d->moveTo(*(it + 1));
      if (action == MovePrevious && it != all.begin()) return d->moveTo(*(it - 1));
      return {};
    }
  }
  return {};
}

void WeekView::keyPressEvent(QKeyEvent* event) {
  if (d->editKey(event)) return;
  d->movedToSlot = false;
  QAbstractItemView::keyPressEvent(event);
  // A move onto free grid, or to another day of the same event, has no new
  // index for the base class to take; it was handled all the same.
  if (d->movedToSlot) event->accept();
  d->movedToSlot = false;
}

}  // namespace hebdora
