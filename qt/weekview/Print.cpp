// SPDX-License-Identifier: MIT
// WeekView::print: the shown days laid out anew for a page, not a picture of
// the screen. Everything is measured on the paint device itself, at its
// resolution, and drawn as vectors: text stays text in a PDF.
#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include "TimeFormat.h"
#include "hebdora/agenda/Layout.h"
#include "hebdora/qt/EventDelegate.h"
#include "hebdora/qt/EventRoles.h"
#include "hebdora/qt/WeekView.h"

namespace hebdora {

namespace {

constexpr int kMinutesPerDay = 24 * 60;
// 1970-01-01, the epoch of std::chrono's local clock, as a Julian day.
constexpr qint64 kEpochJulianDay = 2440588;

agenda::LocalDate ToLocalDate(const QDate& date) {
  return agenda::LocalDate{std::chrono::days{date.toJulianDay() - kEpochJulianDay}};
}

agenda::LocalTime ToLocalTime(const QDateTime& dateTime, const QTimeZone& zone) {
  const QDateTime local = dateTime.toTimeZone(zone);
  const QTime t = local.time();
  return agenda::LocalTime{ToLocalDate(local.date())} +
         std::chrono::seconds{t.hour() * 3600 + t.minute() * 60 + t.second()};
}

// One event of the model as the page shows it.
struct PrintedEvent {
  QString title, location, calendar;
  QColor color;
  QDateTime start, end;  // in the view's zone
  bool allDay = false;
};

// The model's events that touch the days shown, with the layout's form of
// each in the same order.
void ReadEvents(const QAbstractItemModel& model, const QTimeZone& zone,
                const agenda::DayRange& range, std::vector<PrintedEvent>& printed,
                std::vector<agenda::Event>& events) {
  const auto rangeStart = agenda::LocalTime{range.first};
  const auto rangeEnd = agenda::LocalTime{range.last() + std::chrono::days{1}};
  for (int row = 0; row < model.rowCount(); ++row) {
    const QModelIndex index = model.index(row, 0);
    const QDateTime start = index.data(StartRole).toDateTime();
    QDateTime end = index.data(EndRole).toDateTime();
    if (!start.isValid()) continue;
    if (!end.isValid() || end < start) end = start;
    PrintedEvent p;
    p.title = index.data(Qt::DisplayRole).toString();
    p.location = index.data(LocationRole).toString();
    p.calendar = index.data(CalendarRole).toString();
    p.color = index.data(ColorRole).value<QColor>();
    if (!p.color.isValid()) p.color = EventDelegate::calendarColor(p.calendar);
    p.allDay = index.data(AllDayRole).toBool();
    agenda::Event e;
    e.allDay = p.allDay;
    if (p.allDay) {
      // Dates of their own: midnight of the first day, midnight after the last.
      e.start = agenda::LocalTime{ToLocalDate(start.date())};
      e.end = agenda::LocalTime{ToLocalDate(std::max(end.date(), start.date().addDays(1)))};
    } else {
      e.start = ToLocalTime(start, zone);
      e.end = ToLocalTime(end, zone);
    }
    if (e.end <= rangeStart || e.start >= rangeEnd) {
      if (!(e.start == e.end && e.start >= rangeStart && e.start < rangeEnd)) continue;
    }
    p.start = start.toTimeZone(zone);
    p.end = end.toTimeZone(zone);
    e.id = std::to_string(row);
    e.title = p.title.toStdString();
    printed.push_back(std::move(p));
    events.push_back(std::move(e));
  }
}

// The point size, from font's down to minimumPoints, at which text fits
// rect word-wrapped, measured on device; none when it does not fit even so.
std::optional<qreal> FittingSize(QPaintDevice* device, const QRectF& rect, const QString& text,
                                 QFont font, qreal minimumPoints, int flags) {
  if (rect.width() <= 0 || rect.height() <= 0) return std::nullopt;
  for (qreal points = font.pointSizeF();; points = std::max(minimumPoints, points * 0.9)) {
    font.setPointSizeF(points);
    const QRectF needed =
        QFontMetricsF(font, device).boundingRect(rect, flags | Qt::TextWordWrap, text);
    if (needed.width() <= rect.width() + 0.5 && needed.height() <= rect.height() + 0.5)
      return points;
    if (points <= minimumPoints) return std::nullopt;
  }
}

// Draws text word-wrapped in rect at the largest size from font's down to
// minimumPoints that fits; a text that does not fit even so is drawn at
// that size, broken anywhere and clipped to the box (its whole text is then
// in the notes).
void DrawFittedText(QPainter& painter, const QRectF& rect, const QString& text, QFont font,
                    qreal minimumPoints, int flags) {
  if (rect.width() <= 0 || rect.height() <= 0 || text.isEmpty()) return;
  const auto points = FittingSize(painter.device(), rect, text, font, minimumPoints, flags);
  font.setPointSizeF(points.value_or(minimumPoints));
  painter.save();
  painter.setFont(font);
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.drawText(rect, flags | (points ? Qt::TextWordWrap : Qt::TextWrapAnywhere), text);
  painter.restore();
}

QString TimeRange(const QLocale& locale, const QDateTime& start, const QDateTime& end) {
  return weekview::shortTime(locale, start.time()) + QStringLiteral("\u2013") +
         weekview::shortTime(locale, end.time());
}

}  // namespace

bool WeekView::print(QPagedPaintDevice* device) const {
  if (device == nullptr) return false;
  const QLocale locale = this->locale();
  const QTimeZone zone = timeZone();
  const agenda::DayRange range{ToLocalDate(week()), days()};
  std::vector<PrintedEvent> printed;
  std::vector<agenda::Event> events;
  if (model() != nullptr) ReadEvents(*model(), zone, range, printed, events);
  agenda::Layout layout;
  try {
    layout = agenda::layoutRange(events, range);
  } catch (const std::exception&) {
    return false;  // days the layout cannot place (beyond its calendar): nothing printed
  }
  QPainter painter;
  if (!painter.begin(device)) return false;

  // The hours shown: from the first timed piece to the last, and at least the
  // working hours, in whole hours.
  int firstMinute =
      workdayStart().isValid() ? workdayStart().msecsSinceStartOfDay() / 60000 : 8 * 60;
  int endMinute = workdayEnd().isValid() ? workdayEnd().msecsSinceStartOfDay() / 60000 : 17 * 60;
  if (endMinute <= firstMinute) endMinute = kMinutesPerDay;
  for (const agenda::TimedPiece& piece : layout.pieces) {
    firstMinute = std::min(firstMinute, piece.startMinute);
    endMinute = std::max(endMinute, std::max(piece.endMinute, piece.startMinute + 20));
  }
  firstMinute = firstMinute / 60 * 60;
  endMinute = std::min(kMinutesPerDay, (endMinute + 59) / 60 * 60);

  // The page in device pixels; fonts are in points, so they come out at
  // their size whatever the resolution.
  const qreal dpi = device->logicalDpiY();
  const auto mm = [dpi](qreal millimetres) { return millimetres * dpi / 25.4; };
  const QRectF page(0, 0, device->width(), device->height());
  QFont base = font();
  base.setPointSizeF(9);
  QFont small = base;
  small.setPointSizeF(7.5);
  QFont titleFont = base;
  titleFont.setPointSizeF(14);
  titleFont.setBold(true);
  const QFontMetricsF baseMetrics(base, device);
  const QFontMetricsF smallMetrics(small, device);
  const QFontMetricsF titleMetrics(titleFont, device);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int textDirection = rtl ? Qt::AlignRight : Qt::AlignLeft;
  painter.setLayoutDirection(layoutDirection());

  const QPen rule(QColor(0x70, 0x70, 0x70), std::max<qreal>(1, mm(0.2)));
  const QPen faint(QColor(0xB0, 0xB0, 0xB0), std::max<qreal>(1, mm(0.1)));

  // Title: the date range.
  const QDate first = week();
  const QDate last = first.addDays(days() - 1);
  const QString title = days() == 1 ? locale.toString(first, QLocale::LongFormat)
                                    : locale.toString(first, QLocale::LongFormat) +
                                          QStringLiteral(" \u2013 ") +
                                          locale.toString(last, QLocale::LongFormat);
  qreal y = page.top();
  painter.setFont(titleFont);
  painter.setPen(Qt::black);
  const QRectF titleRect(page.left(), y, page.width(), titleMetrics.height() * 1.3);
  DrawFittedText(painter, titleRect, title, titleFont, 7, textDirection | Qt::AlignVCenter);
  y = titleRect.bottom() + mm(2);

  // Columns: the time labels at the leading side, then the days.
  qreal labelWidth = 0;
  for (int m = firstMinute; m <= endMinute; m += 60) {
    const QString label = weekview::shortTime(locale, QTime(m / 60 % 24, 0));
    labelWidth = std::max(labelWidth, smallMetrics.horizontalAdvance(label));
  }
  labelWidth += mm(2);
  const qreal daysLeft = rtl ? page.left() : page.left() + labelWidth;
  const qreal daysWidth = page.width() - labelWidth;
  const int dayCount = days();
  const auto dayLeft = [&](int day) {
    const int visual = rtl ? dayCount - 1 - day : day;
    return daysLeft + daysWidth * visual / dayCount;
  };
  const qreal dayWidth = daysWidth / dayCount;

  // Day headings.
  const qreal headingHeight = baseMetrics.height() * 1.6;
  painter.setPen(Qt::black);
  for (int day = 0; day < dayCount; ++day) {
    const QDate date = first.addDays(day);
    const QString heading = locale.dayName(date.dayOfWeek(), QLocale::ShortFormat) +
                            QLatin1Char(' ') + locale.toString(date, QStringLiteral("d MMM"));
    DrawFittedText(painter,
                   QRectF(dayLeft(day), y, dayWidth, headingHeight).adjusted(mm(1), 0, -mm(1), 0),
                   heading, base, 5, Qt::AlignCenter);
  }
  y += headingHeight;

  // The all-day lane: its bars do not depend on the grid's height.
  const qreal laneRow = baseMetrics.height() * 1.5;
  const qreal laneTop = y;
  const qreal gridTop = laneTop + layout.lanes * laneRow + mm(1);
  const qreal labelLeft = rtl ? page.right() - labelWidth : page.left();
  constexpr qreal kMinimumPoints = 4.5;

  // A box and its text; texts that do not fit are numbered and given whole
  // in the notes below the grid.
  struct Box {
    QRectF rect;
    QColor color;
    QString text;
    QString note;  // the whole event, for the notes
    QFont font;
    int noteNumber = 0;
  };
  const auto barBoxes = [&] {
    std::vector<Box> boxes;
    for (const agenda::Bar& bar : layout.bars) {
      const PrintedEvent& e = printed[bar.event];
      const qreal left = std::min(dayLeft(bar.firstDay), dayLeft(bar.lastDay));
      const qreal right = std::max(dayLeft(bar.firstDay), dayLeft(bar.lastDay)) + dayWidth;
      QString text = e.title;
      if (bar.continuesBefore)
        text.prepend(rtl ? QStringLiteral("\u25B8 ") : QStringLiteral("\u25C2 "));
      if (bar.continuesAfter)
        text.append(rtl ? QStringLiteral(" \u25C2") : QStringLiteral(" \u25B8"));
      boxes.push_back({QRectF(left, laneTop + bar.lane * laneRow, right - left, laneRow)
                           .adjusted(mm(0.4), mm(0.3), -mm(0.4), -mm(0.3)),
                       e.color, text, e.title, base});
    }
    return boxes;
  }();
  // The timed boxes over the grid from gridTop to gridBottom.
  const auto pieceBoxes = [&](qreal gridBottom) {
    const qreal perMinute = (gridBottom - gridTop) / std::max(1, endMinute - firstMinute);
    std::vector<Box> boxes;
    for (const agenda::TimedPiece& piece : layout.pieces) {
      const PrintedEvent& e = printed[piece.event];
      const qreal column = dayWidth / std::max(1, piece.columns);
      const int visualColumn = rtl ? piece.columns - piece.column - piece.span : piece.column;
      const int end = std::min(endMinute, std::max(piece.endMinute, piece.startMinute + 20));
      const QRectF rect(dayLeft(piece.day) + column * visualColumn,
                        gridTop + (piece.startMinute - firstMinute) * perMinute,
                        column * piece.span, (end - piece.startMinute) * perMinute);
      const QString range = TimeRange(locale, e.start, e.end);
      QString text = range + QLatin1Char('\n') + e.title;
      if (!e.location.isEmpty()) text += QLatin1Char('\n') + e.location;
      QString note = range + QLatin1Char(' ') + e.title;
      if (!e.location.isEmpty()) note += QStringLiteral(", ") + e.location;
      boxes.push_back(
          {rect.adjusted(mm(0.4), mm(0.2), -mm(0.4), -mm(0.2)), e.color, text, note, small});
    }
    return boxes;
  };
  const auto textRect = [&](const Box& box) {
    return box.rect.adjusted(mm(0.8), mm(0.3), -mm(0.8), -mm(0.3));
  };
  const auto numberNotes = [&](std::vector<Box>& boxes, QStringList& notes) {
    for (Box& box : boxes) {
      if (!FittingSize(device, textRect(box), box.text, box.font, kMinimumPoints, textDirection)) {
        notes << QStringLiteral("%1 %2").arg(notes.size() + 1).arg(box.note);
        box.noteNumber = static_cast<int>(notes.size());
      }
    }
  };
  const auto notesHeight = [&](const QStringList& notes) {
    if (notes.isEmpty()) return qreal(0);
    const QRectF area(page.left(), 0, page.width(), page.height());
    return mm(2) + smallMetrics.boundingRect(area, Qt::TextWordWrap, notes.join(QLatin1Char('\n')))
                       .height();
  };
  // The notes take room from the grid, which may make more boxes too small:
  // a few rounds settle it.
  std::vector<Box> bars = barBoxes;
  std::vector<Box> pieces;
  QStringList notes;
  qreal notesRoom = 0;
  for (int round = 0; round < 4; ++round) {
    bars = barBoxes;
    pieces = pieceBoxes(page.bottom() - notesRoom);
    notes.clear();
    numberNotes(bars, notes);
    numberNotes(pieces, notes);
    const qreal needed = notesHeight(notes);
    if (needed <= notesRoom) break;
    notesRoom = std::min(needed, (page.bottom() - gridTop) / 2);
  }
  const qreal gridBottom = page.bottom() - notesRoom;
  const qreal perMinute = (gridBottom - gridTop) / std::max(1, endMinute - firstMinute);
  const auto minuteY = [&](int minute) { return gridTop + (minute - firstMinute) * perMinute; };

  // The rules, the hours and the days.
  painter.setPen(rule);
  painter.drawLine(QPointF(page.left(), gridTop), QPointF(page.right(), gridTop));
  painter.setFont(small);
  for (int m = firstMinute; m <= endMinute; m += 60) {
    painter.setPen(faint);
    painter.drawLine(QPointF(daysLeft, minuteY(m)), QPointF(daysLeft + daysWidth, minuteY(m)));
    if (m == endMinute) break;
    painter.setPen(Qt::black);
    const QString label = weekview::shortTime(locale, QTime(m / 60, 0));
    painter.drawText(QRectF(labelLeft, minuteY(m), labelWidth - mm(1), smallMetrics.height()),
                     Qt::AlignRight | Qt::AlignTop, label);
  }
  painter.setPen(rule);
  for (int day = 0; day <= dayCount; ++day) {
    const qreal x = daysLeft + daysWidth * day / dayCount;
    painter.drawLine(QPointF(x, laneTop), QPointF(x, gridBottom));
  }
  painter.drawRect(QRectF(daysLeft, laneTop, daysWidth, gridBottom - laneTop));

  // The boxes, each in its event's colour with the text that reads best on it.
  for (const std::vector<Box>* list : {&bars, &pieces}) {
    for (const Box& box : *list) {
      QPainterPath path;
      const qreal radius = std::min({mm(1), box.rect.width() / 3, box.rect.height() / 3});
      path.addRoundedRect(box.rect, radius, radius);
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.fillPath(path, box.color);
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.setPen(EventDelegate::textColorOn(box.color));
      const QString text =
          box.noteNumber > 0 ? QStringLiteral("(%1) ").arg(box.noteNumber) + box.text : box.text;
      DrawFittedText(painter, textRect(box), text, box.font, kMinimumPoints,
                     textDirection | (list == &bars ? Qt::AlignVCenter : Qt::AlignTop));
    }
  }

  // The notes: the whole of every text that did not fit its box, under the
  // grid and, when there are more than room, on the pages after it.
  painter.setPen(Qt::black);
  painter.setFont(small);
  qreal noteY = gridBottom + mm(2);
  for (const QString& note : notes) {
    const int flags = textDirection | Qt::AlignTop | Qt::TextWordWrap;
    const qreal height =
        smallMetrics.boundingRect(QRectF(0, 0, page.width(), page.height()), flags, note).height();
    if (noteY + height > page.bottom() + 0.5 && noteY > page.top()) {
      if (!device->newPage()) return false;
      painter.setPen(Qt::black);
      painter.setFont(small);
      noteY = page.top();
    }
    painter.drawText(QRectF(page.left(), noteY, page.width(), height), flags, note);
    noteY += height;
  }
  return painter.end();
}

}  // namespace hebdora
