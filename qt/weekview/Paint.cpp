// SPDX-License-Identifier: MIT
// WeekView's picture: the grid and its shading, events through the delegate,
// the now line and the marks for events out of view, then the fixed parts
// (day headings, the all-day lane, the time labels) over it.
#include <QAbstractItemDelegate>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QRegularExpression>
#include <QStaticText>
#include <QTime>
#include <algorithm>

#include "WeekViewPrivate.h"
#include "hebdora/qt/EventDelegate.h"

namespace hebdora {

namespace {

QColor mix(const QColor& a, const QColor& b, qreal amount) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * amount,
                          a.greenF() + (b.greenF() - a.greenF()) * amount,
                          a.blueF() + (b.blueF() - a.blueF()) * amount);
}

// The colour between background and foreground nearest the background that
// still has the contrast asked for (the foreground itself if none has).
QColor withContrast(const QColor& background, const QColor& foreground, qreal ratio) {
  for (int step = 1; step <= 20; ++step) {
    const QColor candidate = mix(background, foreground, step / 20.0);
    if (EventDelegate::contrastRatio(candidate, background) >= ratio) return candidate;
  }
  return foreground;
}

// "d.M.", "M/d": the locale's short date without the year.
QString dayMonthFormat(const QLocale& locale) {
  QString format = locale.dateFormat(QLocale::ShortFormat);
  static const QRegularExpression atEnd(QStringLiteral("[^dM]*y+[^dMy]*$"));
  static const QRegularExpression atStart(QStringLiteral("^[^dM]*y+[^dM]*"));
  static const QRegularExpression inside(QStringLiteral("y+[^dM]*"));
  if (format.contains(atEnd))
    format.remove(atEnd);
  else if (format.contains(atStart))
    format.remove(atStart);
  else
    format.remove(inside);
  return format;
}

}  // namespace

const QStaticText& WeekViewPrivate::label(const QString& text, const QFont& font) const {
  const QString key = font.key() + QChar(0x1f) + text;
  auto it = labels.find(key);
  if (it != labels.end()) return *it;
  if (labels.size() >= 512) labels.clear();
  QStaticText laidOut(text);
  laidOut.setTextFormat(Qt::PlainText);
  laidOut.prepare(QTransform(), font);
  return *labels.insert(key, laidOut);
}

QRect WeekViewPrivate::slotRect(const Geometry& g, const Cursor& cursor) const {
  const int left = g.dayLeft(cursor.day);
  const int right = g.dayRight(cursor.day);
  const int top = g.minuteToY(cursor.minute);
  const int bottom = g.minuteToY(std::min(cursor.minute + 15, Geometry::kMinutesPerDay));
  return QRect(left + 1, top, std::max(1, right - left - 2), std::max(1, bottom - top));
}

void WeekViewPrivate::paintPiece(QPainter& painter, const QRect& rect, int event, bool bar,
                                 bool continuesBefore, bool continuesAfter, bool focused) const {
  const QModelIndex index = indexOf(event);
  const agenda::Event& data = events[static_cast<std::size_t>(event)];
  EventStyleOption option;
  q->initViewItemOption(&option);
  option.version = EventStyleOption::Version;
  option.direction = rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  option.rect = rect;
  option.index = index;
  option.features |= QStyleOptionViewItem::HasDisplay;
  option.text = QString::fromStdString(data.title);
  if (q->selectionModel() != nullptr && q->selectionModel()->isSelected(index))
    option.state |= QStyle::State_Selected;
  if (focused) option.state |= QStyle::State_HasFocus;
  if (!(q->model()->flags(index) & Qt::ItemIsEnabled)) option.state &= ~QStyle::State_Enabled;
  option.kind = bar ? EventStyleOption::Kind::Bar : EventStyleOption::Kind::TimedPiece;
  option.continuesBefore = continuesBefore;
  option.continuesAfter = continuesAfter;
  option.timeText = timeText(data);
  option.color = data.color ? QColor::fromRgb(*data.color)
                            : EventDelegate::calendarColor(QString::fromStdString(data.calendar));
  q->itemDelegateForIndex(index)->paint(&painter, option, index);
}

void WeekViewPrivate::paint(QPainter& painter, const QRect& exposed) const {
  const Geometry g = geometry();
  const QPalette& palette = q->palette();
  const QColor base = palette.color(QPalette::Base);
  const QColor text = palette.color(QPalette::Text);
  const QColor highlight = palette.color(QPalette::Highlight);
  const QColor line = withContrast(base, text, 3.0);
  const QColor faint = mix(base, text, 0.10);
  const QColor offHours = mix(base, text, 0.05);
  const QColor secondaryText = withContrast(base, text, 4.5);
  const bool dark = base.lightnessF() < 0.5;
  const QLocale locale = q->locale();
  const QFontMetrics metrics = q->fontMetrics();
  const QDate todayDate = today();
  const int todayColumn = dayOf(todayDate);
  const QModelIndex current = q->currentIndex();
  const bool focus = q->hasFocus();
  const int currentEvent = [&] {
    if (!current.isValid()) return -1;
    const auto found = eventOfRow.find(current.row());
    return found == eventOfRow.end() ? -1 : found->second;
  }();

  // Every pixel is filled once, with opaque colours: the fixed parts with the
  // base colour, the grid band by band (large fills and blends are what a
  // paint spends most on).
  const QRect grid = g.gridArea();
  const QRegion fixedParts = QRegion(exposed).subtracted(grid);
  for (const QRect& rect : fixedParts) painter.fillRect(rect, base);

  // ---- The timed grid ----
  painter.save();
  painter.setClipRect(grid);
  const QColor todayTint = mix(base, highlight, 0.07);
  const QColor todayOffHours = mix(offHours, highlight, 0.07);
  auto band = [&](int fromMinute, int toMinute, const QColor& color, const QColor& today) {
    const int top = std::max(grid.top(), g.minuteToY(fromMinute));
    const int bottom = std::min(grid.bottom() + 1, g.minuteToY(toMinute));
    if (bottom <= top) return;
    const QRect rect(grid.left(), top, grid.width(), bottom - top);
    if (todayColumn < 0) {
      painter.fillRect(rect, color);
      return;
    }
    const int left = g.dayLeft(todayColumn);
    const int right = g.dayRight(todayColumn);
    painter.fillRect(QRect(rect.left(), top, left - rect.left(), rect.height()), color);
    painter.fillRect(QRect(left, top, right - left, rect.height()), today);
    painter.fillRect(QRect(right, top, rect.right() + 1 - right, rect.height()), color);
  };
  const int workStart = workdayStart.msecsSinceStartOfDay() / 60000;
  const int workEnd = workdayEnd.msecsSinceStartOfDay() / 60000;
  if (workEnd > workStart) {
    band(0, workStart, offHours, todayOffHours);
    band(workStart, workEnd, base, todayTint);
    band(workEnd, Geometry::kMinutesPerDay, offHours, todayOffHours);
  } else {
    band(0, Geometry::kMinutesPerDay, offHours, todayOffHours);
  }
  // Below the day's end when the scale is shorter than the viewport.
  band(Geometry::kMinutesPerDay, Geometry::kMinutesPerDay + 24 * 60, base, base);
  const int firstHour = g.firstVisibleMinute() / 60;
  const int endHour = std::min(24, g.endVisibleMinute() / 60 + 1);
  for (int hour = firstHour; hour <= endHour; ++hour) {
    const int y = g.minuteToY(hour * 60);
    painter.fillRect(QRect(grid.left(), y, grid.width(), 1), line);
    const int half = g.minuteToY(hour * 60 + 30);
    if (hour < 24 && g.hourHeight >= 32)
      painter.fillRect(QRect(grid.left(), half, grid.width(), 1), faint);
  }
  for (int day = 1; day < days; ++day) {
    const int x = g.rightToLeft ? g.dayRight(day) - 1 : g.dayLeft(day);
    painter.fillRect(QRect(x, 0, 1, g.size.height()), line);
  }

  // Events, each cut to the part of the grid it lies on.
  const int firstMinute = g.firstVisibleMinute();
  const int endMinute = g.endVisibleMinute();
  std::vector<int> above(static_cast<std::size_t>(days), 0), below(above);
  for (int day = 0; day < days; ++day) {
    for (const auto& piece : dayPieces[static_cast<std::size_t>(day)]) {
      const int pieceEnd = std::max(piece.endMinute, piece.startMinute + options.minimumMinutes);
      if (pieceEnd <= firstMinute) {
        ++above[static_cast<std::size_t>(day)];
        continue;
      }
      if (piece.startMinute >= endMinute) {
        ++below[static_cast<std::size_t>(day)];
        continue;
      }
      const QRect rect = pieceRect(g, piece);
      if (!rect.intersects(exposed)) continue;
      const bool focused =
          focus && !slot && static_cast<int>(piece.event) == currentEvent && day == cursorDay;
      paintPiece(painter, rect, static_cast<int>(piece.event), false, piece.continuesBefore,
                 piece.continuesAfter, focused);
    }
  }

  // The current time.
  if (showNowLine && todayColumn >= 0) {
    const QTime now = QDateTime::currentDateTime().toTimeZone(zone).time();
    const int y = g.minuteToY(now.msecsSinceStartOfDay() / 60000);
    const QColor red = dark ? QColor(255, 107, 94) : QColor(204, 34, 34);
    const int left = g.dayLeft(todayColumn);
    const int right = g.dayRight(todayColumn);
    painter.fillRect(QRect(left, y - 1, right - left, 2), red);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    const int dotX = g.rightToLeft ? right - 1 : left;
    painter.drawEllipse(QPointF(dotX, y), 4.5, 4.5);
  }

  // Marks for events above and below the part in view.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(secondaryText);
  for (int day = 0; day < days; ++day) {
    const qreal centre = (g.dayLeft(day) + g.dayRight(day)) / 2.0;
    constexpr qreal w = weekview::kMarkHalfWidth;
    constexpr qreal h = weekview::kMarkHeight;
    if (above[static_cast<std::size_t>(day)] > 0) {
      const qreal top = grid.top() + 3;
      const QPointF arrow[] = {{centre - w, top + h}, {centre + w, top + h}, {centre, top}};
      painter.drawPolygon(arrow, 3);
    }
    if (below[static_cast<std::size_t>(day)] > 0) {
      const qreal bottom = grid.bottom() - 3;
      const QPointF arrow[] = {
          {centre - w, bottom - h}, {centre + w, bottom - h}, {centre, bottom}};
      painter.drawPolygon(arrow, 3);
    }
  }
  painter.setRenderHint(QPainter::Antialiasing, false);

  // The keyboard cursor on free grid.
  if (slot && focus) {
    const QRect rect = slotRect(g, *slot);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(highlight, 2));
    painter.drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
  }
  painter.restore();

  // ---- The fixed parts ----
  const QRect header(0, 0, g.size.width(), g.gridTop());
  if (header.intersects(exposed)) {
    for (int day = 1; day < days; ++day) {
      const int x = g.rightToLeft ? g.dayRight(day) - 1 : g.dayLeft(day);
      painter.fillRect(QRect(x, 0, 1, g.gridTop()), line);
    }
    // Day headings in the longest form that fits every column (today's in bold).
    const QString dayMonth = dayMonthFormat(locale);
    QFont bold = q->font();
    bold.setBold(true);
    auto form = [&](int day, int which) {
      const QDate date = dateOf(day);
      if (which == 2)
        return WeekView::tr("%1 %2").arg(locale.dayName(date.dayOfWeek(), QLocale::NarrowFormat),
                                         locale.toString(date.day()));
      return WeekView::tr("%1 %2").arg(
          locale.dayName(date.dayOfWeek(), which == 0 ? QLocale::LongFormat : QLocale::ShortFormat),
          locale.toString(date, dayMonth));
    };
    int chosen = 2;
    for (int which = 0; which < 2 && chosen == 2; ++which) {
      bool fits = true;
      for (int day = 0; day < days && fits; ++day)
        fits =
            label(form(day, which), bold).size().width() <= g.dayRight(day) - g.dayLeft(day) - 12;
      if (fits) chosen = which;
    }
    for (int day = 0; day < days; ++day) {
      const QDate date = dateOf(day);
      const QRect cell(g.dayLeft(day), 0, g.dayRight(day) - g.dayLeft(day), g.headerHeight);
      const bool isToday = date == todayDate;
      const QFont font = isToday ? bold : q->font();
      const QFontMetrics headingMetrics(font);
      QString heading = form(day, chosen);
      if (label(heading, font).size().width() > cell.width() - 8)
        heading = headingMetrics.elidedText(heading, Qt::ElideRight, std::max(0, cell.width() - 8));
      const QStaticText& laidOut = label(heading, font);
      painter.setFont(font);
      if (isToday) {
        const int width = static_cast<int>(laidOut.size().width()) + 12;
        const QRectF mark(cell.center().x() - width / 2.0, cell.top() + 3, width,
                          cell.height() - 6);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(highlight);
        painter.drawRoundedRect(mark, mark.height() / 2, mark.height() / 2);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(EventDelegate::textColorOn(highlight));
      } else {
        painter.setPen(text);
      }
      painter.drawStaticText(QPointF(cell.center().x() + 0.5 - laidOut.size().width() / 2,
                                     cell.center().y() + 0.5 - laidOut.size().height() / 2),
                             laidOut);
      painter.setFont(q->font());
    }
    // The week number in the corner.
    if (showWeekNumbers) {
      const QDate middle = dateOf(std::min(3, days - 1));
      const QRect corner(g.cornerArea().left(), 0, g.timeColumnWidth, g.headerHeight);
      painter.setPen(secondaryText);
      painter.drawText(corner, Qt::AlignCenter,
                       WeekView::tr("W%1").arg(locale.toString(middle.weekNumber())));
    }
    // The all-day lane.
    painter.save();
    painter.setClipRect(g.laneArea());
    for (const auto& bar : bars) {
      const QRect rect = barRect(g, bar);
      if (rect.isEmpty()) continue;
      paintPiece(painter, rect, static_cast<int>(bar.event), true, bar.continuesBefore,
                 bar.continuesAfter, focus && !slot && static_cast<int>(bar.event) == currentEvent);
    }
    if (lanes > shownLaneRows()) {
      painter.setPen(secondaryText);
      const int row = shownLaneRows() - 1;
      for (int day = 0; day < days; ++day) {
        const int hidden = hiddenBars(day);
        if (hidden == 0) continue;
        const QRect cell(g.dayLeft(day) + 4, g.laneRowTop(row),
                         g.dayRight(day) - g.dayLeft(day) - 8, g.laneRowHeight);
        painter.drawText(cell, Qt::AlignVCenter | Qt::AlignLeading,
                         WeekView::tr("+%1").arg(locale.toString(hidden)));
      }
    }
    painter.restore();
    painter.fillRect(QRect(0, g.gridTop() - 1, g.size.width(), 1), line);
  }

  // ---- The time labels ----
  const QRect labels = g.timeColumnArea();
  if (labels.intersects(exposed)) {
    painter.save();
    painter.setClipRect(labels);
    painter.setPen(secondaryText);
    for (int hour = std::max(1, firstHour); hour < std::min(24, endHour + 1); ++hour) {
      const int y = g.minuteToY(hour * 60);
      const QRect cell(labels.left() + 6, y - metrics.height() / 2, labels.width() - 12,
                       metrics.height());
      if (cell.top() < labels.top()) continue;  // half under the headings
      const QStaticText& laidOut = label(timeLabel(hour), q->font());
      const qreal x = g.rightToLeft ? cell.left() : cell.right() + 1 - laidOut.size().width();
      painter.drawStaticText(QPointF(x, y - laidOut.size().height() / 2), laidOut);
    }
    painter.restore();
  }
  const int edge = g.rightToLeft ? g.daysRight() : g.daysLeft() - 1;
  painter.fillRect(QRect(edge, 0, 1, g.size.height()), line);
}

}  // namespace hebdora
