// SPDX-License-Identifier: MIT
// Editing in the week view: moves and resizes by pointer and keyboard, new
// ranges on free grid, drops of text/calendar data, and the undo commands.
// The model is changed only here, through setData of the time roles.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "Accessible.h"
#include "TimeFormat.h"
#include "WeekViewPrivate.h"
#include "hebdora/qt/EventRoles.h"
#include "hebdora/qt/WeekView.h"

namespace hebdora {

namespace weekview {

EventTimes timesOf(const QModelIndex& index) {
  EventTimes times;
  times.start = index.data(StartRole).toDateTime();
  times.end = index.data(EndRole).toDateTime();
  times.allDay = index.data(AllDayRole).toBool();
  return times;
}

QModelIndex findEvent(const QAbstractItemModel* model, const QModelIndex& root, const QString& uid,
                      const QPersistentModelIndex& index) {
  if (model == nullptr) return {};
  if (index.isValid() && index.model() == model &&
      (uid.isEmpty() || index.data(UidRole).toString() == uid))
    return index;
  if (uid.isEmpty()) return {};
  const int rows = model->rowCount(root);
  for (int row = 0; row < rows; ++row) {
    const QModelIndex candidate = model->index(row, 0, root);
    if (candidate.data(UidRole).toString() == uid) return candidate;
  }
  return {};
}

namespace {

// Sets role to value unless it holds it already; false when the model refuses.
bool setRole(QAbstractItemModel* model, const QModelIndex& root, const QString& uid,
             QPersistentModelIndex& index, int role, const QVariant& value) {
  QModelIndex target = findEvent(model, root, uid, index);
  if (!target.isValid()) return false;
  if (target.data(role) == value) return true;
  if (!model->setData(target, value, role)) return false;
  // A model that refreshes its rows after an edit may have let the index go.
  index = findEvent(model, root, uid, index);
  return index.isValid();
}

bool applyOnce(QAbstractItemModel* model, const QModelIndex& root, const QString& uid,
               QPersistentModelIndex& index, const EventTimes& wanted, int* done) {
  const std::pair<int, QVariant> steps[] = {
      {AllDayRole, wanted.allDay}, {StartRole, wanted.start}, {EndRole, wanted.end}};
  for (const auto& [role, value] : steps) {
    if (!setRole(model, root, uid, index, role, value)) return false;
    ++*done;
  }
  return true;
}

}  // namespace

bool applyTimes(QAbstractItemModel* model, const QModelIndex& root, const QString& uid,
                QPersistentModelIndex& index, const EventTimes& wanted) {
  const QModelIndex target = findEvent(model, root, uid, index);
  if (!target.isValid()) return false;
  index = target;
  const EventTimes before = timesOf(target);
  int done = 0;
  if (applyOnce(model, root, uid, index, wanted, &done)) return true;
  // Nothing half done: what was set goes back.
  if (done > 0) {
    int undone = 0;
    applyOnce(model, root, uid, index, before, &undone);
  }
  return false;
}

namespace {

// A date-time with the same wall clock in the zone (or spec) of like.
QDateTime wallClock(QDate date, QTime time, const QDateTime& like) {
  switch (like.timeSpec()) {
    case Qt::TimeZone:
      return QDateTime(date, time, like.timeZone());
    case Qt::OffsetFromUTC:
      return QDateTime(date, time, Qt::OffsetFromUTC, like.offsetFromUtc());
    default:
      return QDateTime(date, time, like.timeSpec());
  }
}

// The same moment in the zone (or spec) of like.
QDateTime sameZone(const QDateTime& moment, const QDateTime& like) {
  switch (like.timeSpec()) {
    case Qt::TimeZone:
      return moment.toTimeZone(like.timeZone());
    case Qt::OffsetFromUTC:
      return moment.toOffsetFromUtc(like.offsetFromUtc());
    case Qt::UTC:
      return moment.toUTC();
    default:
      return moment.toLocalTime();
  }
}

class EditCommand : public QUndoCommand {
 public:
  EditCommand(QAbstractItemModel* model, const QModelIndex& root, QString uid,
              const QModelIndex& index, EventTimes before, EventTimes after, const QString& text)
      : QUndoCommand(text),
        m_model(model),
        m_root(root),
        m_uid(std::move(uid)),
        m_index(index),
        m_before(std::move(before)),
        m_after(std::move(after)) {}

  void undo() override { apply(m_before); }
  void redo() override {
    // Pushed after the view made the edit.
    if (m_first) {
      m_first = false;
      return;
    }
    apply(m_after);
  }

 private:
  void apply(const EventTimes& times) {
    if (m_model.isNull()) return;
    applyTimes(m_model.data(), m_root, m_uid, m_index, times);
  }

  QPointer<QAbstractItemModel> m_model;
  QPersistentModelIndex m_root;
  QString m_uid;
  QPersistentModelIndex m_index;
  EventTimes m_before;
  EventTimes m_after;
  bool m_first = true;
};

int roundToStep(int minutes, int step) {
  return static_cast<int>(std::lround(static_cast<double>(minutes) / step)) * step;
}
int floorToStep(int minutes, int step) {
  return static_cast<int>(std::floor(static_cast<double>(minutes) / step)) * step;
}

constexpr int kEdgePixels = 4;  // the band of an event's edge that resizes

// One VEVENT per calendar of its own, with the VTIMEZONEs of the source.
QStringList splitEvents(const QString& text) {
  QStringList timeZones;
  QStringList events;
  QString block;
  QString kind;  // the component being collected
  int depth = 0;
  const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
  for (const QString& raw : lines) {
    const QString line = raw.trimmed().toUpper();
    if (kind.isEmpty()) {
      if (line == QLatin1String("BEGIN:VEVENT") || line == QLatin1String("BEGIN:VTIMEZONE")) {
        kind = line.mid(6);
        depth = 1;
        block = raw + QStringLiteral("\r\n");
      }
      continue;
    }
    block += raw + QStringLiteral("\r\n");
    if (line.startsWith(QLatin1String("BEGIN:")))
      ++depth;
    else if (line.startsWith(QLatin1String("END:")) && --depth == 0) {
      (kind == QLatin1String("VEVENT") ? events : timeZones) << block;
      kind.clear();
      block.clear();
    }
  }
  QStringList result;
  for (const QString& event : events) {
    result << QStringLiteral(
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Hebdora//Week view//EN\r\n") +
                  timeZones.join(QString()) + event + QStringLiteral("END:VCALENDAR\r\n");
  }
  return result;
}

const QString kCalendarMime = QStringLiteral("text/calendar");

// A TEXT value with its backslashes, semicolons, commas and line breaks escaped.
QString escapeText(QString text) {
  text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  text.replace(QLatin1Char(';'), QStringLiteral("\\;"));
  text.replace(QLatin1Char(','), QStringLiteral("\\,"));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
  text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  text.remove(QLatin1Char('\r'));
  return text;
}

// A content line folded so that no line has more than 75 octets, never
// inside a UTF-8 sequence.
QByteArray contentLine(const QString& line) {
  const QByteArray utf8 = line.toUtf8();
  QByteArray out;
  int width = 0;
  for (qsizetype i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (width + length > 75) {
      out += "\r\n ";
      width = 1;
    }
    out += utf8.mid(i, length);
    width += length;
    i += length;
  }
  return out + "\r\n";
}

}  // namespace

}  // namespace weekview

using weekview::EditState;
using weekview::EventTimes;

// ---- WeekViewPrivate ------------------------------------------------------------------------

WeekViewPrivate::Place WeekViewPrivate::placeAt(const QPoint& point) const {
  const Geometry g = geometry();
  Place place;
  int x = std::clamp(point.x(), g.daysLeft(), std::max(g.daysLeft(), g.daysRight() - 1));
  place.day = std::max(0, g.dayAt(x));
  place.lane = point.y() < g.gridTop();
  if (!place.lane) {
    const int y = std::clamp(point.y(), g.gridTop(), std::max(g.gridTop(), g.size.height() - 1));
    const int minute = g.minuteAt(y);
    place.minute = minute < 0 ? Geometry::kMinutesPerDay - 1 : minute;
  }
  return place;
}

void WeekViewPrivate::dragScroll() {
  constexpr int kBand = 12;  // pixels at the grid's top and bottom edges
  const Geometry g = geometry();
  int step = 0;
  if (edit.dragging && edit.mode != EditState::Mode::None) {
    const int y = dragPoint.y();
    if (y >= g.gridTop() && y < g.gridTop() + kBand) step = -1;
    if (y >= g.size.height() - kBand) step = 1;
  }
  if (step == 0 || (step < 0 && g.scroll == 0) || (step > 0 && g.scroll >= g.maximumScroll())) {
    if (dragScrollTimer != nullptr) dragScrollTimer->stop();
    return;
  }
  if (dragScrollTimer == nullptr) {
    dragScrollTimer = new QTimer(q);
    dragScrollTimer->setInterval(30);
    QObject::connect(dragScrollTimer, &QTimer::timeout, q, [this] {
      if (!edit.dragging || edit.mode == EditState::Mode::None) {
        dragScrollTimer->stop();  // the drag ended or was cancelled
        return;
      }
      const Geometry now = geometry();
      const int by = std::max(1, hourHeight / 8);
      const int before = now.scroll;
      const bool down = dragPoint.y() >= now.size.height() - 12;
      setScroll(before + (down ? by : -by));
      edit.preview = dragTimes(dragPoint);
      q->viewport()->update();
      dragScroll();
    });
  }
  if (!dragScrollTimer->isActive()) dragScrollTimer->start();
}

bool WeekViewPrivate::canEdit(const QModelIndex& index) const {
  return editable && index.isValid() && q->model() != nullptr &&
         (q->model()->flags(index) & Qt::ItemIsEditable);
}

EditState::Mode WeekViewPrivate::modeAt(const QPoint& point, int event) const {
  const Geometry g = geometry();
  const int day = g.dayAt(point.x());
  if (day < 0) return EditState::Mode::Move;
  if (point.y() < g.gridTop()) {
    for (const auto& bar : bars) {
      if (static_cast<int>(bar.event) != event) continue;
      const QRect rect = barRect(g, bar);
      if (!rect.contains(point) || rect.width() < 3 * weekview::kEdgePixels) continue;
      const bool nearLeft = point.x() - rect.left() < weekview::kEdgePixels;
      const bool nearRight = rect.right() - point.x() < weekview::kEdgePixels;
      const bool startEdge = g.rightToLeft ? nearRight : nearLeft;
      const bool endEdge = g.rightToLeft ? nearLeft : nearRight;
      if (startEdge && !bar.continuesBefore) return EditState::Mode::ResizeStart;
      if (endEdge && !bar.continuesAfter) return EditState::Mode::ResizeEnd;
    }
    return EditState::Mode::Move;
  }
  for (const auto& piece : dayPieces[static_cast<std::size_t>(day)]) {
    if (static_cast<int>(piece.event) != event) continue;
    const QRect rect = pieceRect(g, piece);
    if (!rect.contains(point)) continue;
    // A short piece keeps its middle for moving: only its bottom edge resizes.
    if (!piece.continuesBefore && rect.height() >= 3 * weekview::kEdgePixels &&
        point.y() - rect.top() < weekview::kEdgePixels)
      return EditState::Mode::ResizeStart;
    if (!piece.continuesAfter && rect.bottom() - point.y() < weekview::kEdgePixels)
      return EditState::Mode::ResizeEnd;
  }
  return EditState::Mode::Move;
}

EventTimes WeekViewPrivate::dragTimes(const QPoint& point) const {
  const EditState& e = edit;
  const Place place = placeAt(point);
  const int step = snapMinutes;
  const int days = place.day - e.pressDay;
  const QDate date = dateOf(place.day);

  if (e.mode == EditState::Mode::Create) {
    EventTimes range;
    if (e.pressInLane) {
      const int first = std::min(e.pressDay, place.day);
      const int last = std::max(e.pressDay, place.day);
      range.allDay = true;
      range.start = QDateTime(dateOf(first), QTime(0, 0), zone);
      range.end = QDateTime(dateOf(last + 1), QTime(0, 0), zone);
      return range;
    }
    const int pressed =
        e.pressDay * Geometry::kMinutesPerDay + weekview::floorToStep(e.pressMinute, step);
    const int here =
        place.day * Geometry::kMinutesPerDay + weekview::floorToStep(place.minute, step);
    const int from = std::min(pressed, here);
    const int to = std::min(std::max(pressed, here) + step, this->days * Geometry::kMinutesPerDay);
    auto at = [&](int linear) {
      return QDateTime(dateOf(linear / Geometry::kMinutesPerDay),
                       QTime(0, 0).addSecs(linear % Geometry::kMinutesPerDay * 60), zone);
    };
    range.start = at(from);
    range.end = at(to);
    return range;
  }

  // Back within the drag distance of the press: no change.
  const EventTimes& o = e.original;
  if ((point - e.pressPoint).manhattanLength() < QApplication::startDragDistance()) return o;
  const int minutes =
      e.pressInLane || place.lane ? 0 : weekview::roundToStep(place.minute - e.pressMinute, step);
  const QDateTime start = o.start.toTimeZone(zone);
  const QDateTime end = o.end.toTimeZone(zone);
  const qint64 length = o.start.secsTo(o.end);
  EventTimes t = o;

  if (o.allDay) {
    const int lengthDays = std::max<qint64>(1, o.start.date().daysTo(o.end.date()));
    switch (e.mode) {
      case EditState::Mode::Move:
        if (place.lane) {
          t.start = o.start.addDays(days);
          t.end = o.end.addDays(days);
        } else {
          // Out of the lane: an hour from the slot under the pointer.
          t.allDay = false;
          t.start = QDateTime(
              date, QTime(0, 0).addSecs(weekview::floorToStep(place.minute, step) * 60), zone);
          t.end = t.start.addSecs(3600);
        }
        break;
      case EditState::Mode::ResizeStart:
        t.start = o.start.addDays(std::min(days, lengthDays - 1));
        break;
      case EditState::Mode::ResizeEnd:
        t.end = o.end.addDays(std::max(days, 1 - lengthDays));
        break;
      default:
        break;
    }
    return t;
  }

  const qint64 minimum = static_cast<qint64>(step) * 60;
  switch (e.mode) {
    case EditState::Mode::Move:
      if (!e.pressInLane && place.lane) {
        // Into the lane: all-day on the day under the pointer.
        t.allDay = true;
        t.start = weekview::wallClock(date, QTime(0, 0), o.start);
        t.end = weekview::wallClock(date.addDays(1), QTime(0, 0), o.start);
        return t;
      }
      t.start = weekview::sameZone(start.addDays(days).addSecs(minutes * 60), o.start);
      t.end = t.start.addSecs(length);
      break;
    case EditState::Mode::ResizeStart: {
      QDateTime moved = start.addDays(days).addSecs(minutes * 60);
      if (moved.secsTo(o.end) < minimum) moved = o.end.addSecs(-minimum);
      t.start = weekview::sameZone(moved, o.start);
      break;
    }
    case EditState::Mode::ResizeEnd: {
      QDateTime moved = end.addDays(days).addSecs(minutes * 60);
      if (o.start.secsTo(moved) < minimum) moved = o.start.addSecs(minimum);
      t.end = weekview::sameZone(moved, o.end.isValid() ? o.end : o.start);
      break;
    }
    default:
      break;
  }
  return t;
}

bool WeekViewPrivate::commitEdit(const QModelIndex& index, const EventTimes& wanted, bool move) {
  QAbstractItemModel* model = q->model();
  const QModelIndex root = q->rootIndex();
  const QString uid = index.data(UidRole).toString();
  const QString title = index.data(Qt::DisplayRole).toString();
  const EventTimes before = weekview::timesOf(index);
  QPersistentModelIndex event(index);
  if (!weekview::applyTimes(model, root, uid, event, wanted)) {
    q->viewport()->update();
    const QModelIndex now = weekview::findEvent(model, root, uid, event);
    emit q->editRefused(now.isValid() ? now : index);
    return false;
  }
  const QModelIndex now = weekview::findEvent(model, root, uid, event);
  const EventTimes after = now.isValid() ? weekview::timesOf(now) : wanted;

  const QLocale locale = q->locale();
  auto when = [&](const QDateTime& moment) {
    const QDateTime shown = after.allDay ? moment : moment.toTimeZone(zone);
    const QString day = locale.dayName(shown.date().dayOfWeek(), QLocale::ShortFormat);
    return after.allDay
               ? day + QLatin1Char(' ') + locale.toString(shown.date(), QLocale::ShortFormat)
               : day + QLatin1Char(' ') + weekview::shortTime(locale, shown.time());
  };
  QString text;
  if (move) {
    text = WeekView::tr("Move %1 to %2").arg(title, when(after.start));
  } else {
    const QDateTime last = after.allDay ? after.end.addDays(-1) : after.end;
    text = WeekView::tr("Resize %1 to %2 – %3").arg(title, when(after.start), when(last));
  }
  if (!undoStack.isNull())
    undoStack->push(new weekview::EditCommand(model, root, uid, now, before, after, text));

  weekview::AccessibleEventChanged(*q, now);
  q->viewport()->update();
  emit q->editCommitted(now, before.start, before.end, after.start, after.end);
  return true;
}

bool WeekViewPrivate::finishEdit(QMouseEvent* event) {
  if (edit.mode == EditState::Mode::None || event->button() != Qt::LeftButton) return false;
  const EditState e = edit;
  edit = {};
  if (!e.dragging) return false;  // a click
  q->setState(QAbstractItemView::NoState);
  q->viewport()->update();
  const EventTimes wanted = [&] {
    edit = e;
    const EventTimes times = dragTimes(event->position().toPoint());
    edit = {};
    return times;
  }();
  if (e.mode == EditState::Mode::Create) {
    emit q->createRequested(wanted.start, wanted.end, wanted.allDay);
  } else if (!(wanted == e.original) && e.index.isValid()) {
    commitEdit(e.index, wanted, e.mode == EditState::Mode::Move);
  }
  event->accept();
  return true;
}

bool WeekViewPrivate::editKey(QKeyEvent* event) {
  if (edit.mode != EditState::Mode::None && event->key() == Qt::Key_Escape) {
    edit = {};
    q->setState(QAbstractItemView::NoState);
    q->viewport()->update();
    event->accept();
    return true;
  }
  if (!editable) return false;
  const QModelIndex current = q->currentIndex();
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (event->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
    if (!canEdit(current)) return false;
    emit q->deleteRequested(current);
    event->accept();
    return true;
  }
  const bool move = modifiers == Qt::ControlModifier;
  const bool resize = modifiers == Qt::ShiftModifier;
  if ((!move && !resize) || !canEdit(current)) return false;
  int days = 0;
  int minutes = 0;
  switch (event->key()) {
    case Qt::Key_Up:
      minutes = -snapMinutes;
      break;
    case Qt::Key_Down:
      minutes = snapMinutes;
      break;
    case Qt::Key_Left:
      days = rightToLeft() ? 1 : -1;
      break;
    case Qt::Key_Right:
      days = rightToLeft() ? -1 : 1;
      break;
    default:
      return false;
  }
  if (resize && days != 0) return false;
  const EventTimes o = weekview::timesOf(current);
  if (!o.start.isValid()) return false;
  EventTimes wanted = o;
  const QDateTime end = o.end.isValid() ? o.end : o.start;
  if (move) {
    if (o.allDay) {
      // Days only; a step of minutes means nothing to an all-day event.
      wanted.start = o.start.addDays(days);
      wanted.end = end.addDays(days);
    } else {
      wanted.start =
          weekview::sameZone(o.start.toTimeZone(zone).addDays(days).addSecs(minutes * 60), o.start);
      wanted.end = wanted.start.addSecs(o.start.secsTo(end));
    }
  } else if (o.allDay) {
    wanted.end = end.addDays(minutes > 0 ? 1 : -1);
    if (wanted.end.date() <= o.start.date()) wanted.end = end;
  } else {
    wanted.end = end.addSecs(minutes * 60);
    if (o.start.secsTo(wanted.end) < snapMinutes * 60) wanted.end = end;
  }
  if (!(wanted == o)) commitEdit(current, wanted, move);
  event->accept();
  return true;
}

void WeekViewPrivate::paintEditPreview(QPainter& painter) const {
  if (edit.mode == EditState::Mode::None || !edit.dragging) return;
  const Geometry g = geometry();
  const EventTimes& t = edit.preview;
  if (!t.start.isValid()) return;
  const QPalette& palette = q->palette();
  QColor colour = palette.color(QPalette::Highlight);
  QString title;
  if (edit.mode != EditState::Mode::Create) {
    const QColor own = edit.index.data(ColorRole).value<QColor>();
    if (own.isValid()) colour = own;
    title = edit.index.data(Qt::DisplayRole).toString();
  }
  QColor fill = colour;
  fill.setAlpha(150);
  painter.save();
  painter.setPen(QPen(colour.darker(130), 1));
  painter.setBrush(fill);
  const QLocale locale = q->locale();
  auto drawText = [&](const QRect& rect, const QString& text) {
    // Black or white, whichever reads on the fill over the base colour.
    const QColor base = palette.color(QPalette::Base);
    const double alpha = fill.alphaF();
    const double lightness = fill.lightnessF() * alpha + base.lightnessF() * (1 - alpha);
    painter.setPen(lightness > 0.55 ? QColor(Qt::black) : QColor(Qt::white));
    painter.drawText(rect.adjusted(4, 2, -4, -2),
                     Qt::AlignLeading | Qt::AlignTop | Qt::TextWordWrap, text);
    painter.setPen(QPen(colour.darker(130), 1));
  };

  const bool inLane = t.allDay || (edit.pressInLane && edit.mode != EditState::Mode::Create) ||
                      (edit.mode == EditState::Mode::Create && edit.pressInLane);
  if (inLane) {
    const QDate firstDate = t.allDay ? t.start.date() : t.start.toTimeZone(zone).date();
    const QDateTime lastMoment = t.end.addSecs(-1);
    const QDate lastDate = t.allDay ? t.end.date().addDays(-1) : lastMoment.toTimeZone(zone).date();
    const int first = std::clamp(static_cast<int>(week.daysTo(firstDate)), 0, days - 1);
    const int last = std::clamp(static_cast<int>(week.daysTo(lastDate)), first, days - 1);
    const int height = std::max(g.laneRowHeight, g.gridTop() - g.laneTop() - g.lanePadding);
    const QRect rect(g.spanLeft(first, last) + 1, g.laneTop(),
                     g.spanRight(first, last) - g.spanLeft(first, last) - 2, height - 1);
    painter.setClipRect(g.laneArea().united(QRect(rect.topLeft(), rect.size())));
    painter.drawRoundedRect(rect, 3, 3);
    drawText(rect, title);
  } else {
    const QDateTime start = t.start.toTimeZone(zone);
    const QDateTime end = (t.end.isValid() ? t.end : t.start).toTimeZone(zone);
    painter.setClipRect(g.gridArea());
    bool labelled = false;
    for (int day = 0; day < days; ++day) {
      const QDateTime dayStart(dateOf(day), QTime(0, 0), zone);
      const QDateTime dayEnd(dateOf(day + 1), QTime(0, 0), zone);
      if (end <= dayStart || start >= dayEnd) continue;
      const int from = start <= dayStart ? 0 : static_cast<int>(dayStart.secsTo(start) / 60);
      const int to =
          end >= dayEnd ? Geometry::kMinutesPerDay : static_cast<int>(dayStart.secsTo(end) / 60);
      const QRect rect(g.dayLeft(day) + 1, g.minuteToY(from), g.dayRight(day) - g.dayLeft(day) - 3,
                       std::max(4, g.minuteToY(to) - g.minuteToY(from) - 1));
      painter.drawRoundedRect(rect, 3, 3);
      if (!labelled) {
        const QString range = weekview::shortTime(locale, start.time()) + QStringLiteral(" – ") +
                              weekview::shortTime(locale, end.time());
        drawText(rect, title.isEmpty() ? range : range + QLatin1Char('\n') + title);
        labelled = true;
      }
    }
  }
  painter.restore();
}

// ---- WeekView -------------------------------------------------------------------------------

bool WeekView::isEditable() const { return d->editable; }

void WeekView::setEditable(bool editable) {
  if (editable == d->editable) return;
  d->editable = editable;
  d->edit = {};
  setAcceptDrops(editable);
  viewport()->setAcceptDrops(editable);
  if (!editable) viewport()->unsetCursor();
  viewport()->update();
  emit editableChanged(editable);
}

int WeekView::snapMinutes() const { return d->snapMinutes; }

void WeekView::setSnapMinutes(int minutes) {
  minutes = std::clamp(minutes, 1, weekview::Geometry::kMinutesPerDay);
  if (minutes == d->snapMinutes) return;
  d->snapMinutes = minutes;
  emit snapMinutesChanged(minutes);
}

QUndoStack* WeekView::undoStack() const { return d->undoStack.data(); }

QMimeData* WeekView::eventMimeData(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model()) return nullptr;
  if (model()->mimeTypes().contains(weekview::kCalendarMime)) {
    QMimeData* own = model()->mimeData({index});
    if (own != nullptr && own->hasFormat(weekview::kCalendarMime)) return own;
    delete own;
  }
  const EventTimes times = weekview::timesOf(index);
  if (!times.start.isValid()) return nullptr;
  const QDateTime end = times.end.isValid() ? times.end : times.start;
  auto stamp = [](const QDateTime& moment) {
    return moment.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
  };
  auto date = [](const QDate& day) { return day.toString(QStringLiteral("yyyyMMdd")); };
  QString uid = index.data(UidRole).toString();
  if (uid.isEmpty()) uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
  QByteArray text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Hebdora//Week view//EN\r\n"
      "BEGIN:VEVENT\r\n";
  text += weekview::contentLine(QStringLiteral("UID:") + weekview::escapeText(uid));
  text +=
      weekview::contentLine(QStringLiteral("DTSTAMP:") + stamp(QDateTime::currentDateTimeUtc()));
  if (times.allDay) {
    const QDate first = times.start.date();
    const QDate after = end.date() > first ? end.date() : first.addDays(1);
    text += weekview::contentLine(QStringLiteral("DTSTART;VALUE=DATE:") + date(first));
    text += weekview::contentLine(QStringLiteral("DTEND;VALUE=DATE:") + date(after));
  } else {
    text += weekview::contentLine(QStringLiteral("DTSTART:") + stamp(times.start));
    text += weekview::contentLine(QStringLiteral("DTEND:") + stamp(std::max(end, times.start)));
  }
  const QString title = index.data(Qt::DisplayRole).toString();
  if (!title.isEmpty())
    text += weekview::contentLine(QStringLiteral("SUMMARY:") + weekview::escapeText(title));
  const QString location = index.data(LocationRole).toString();
  if (!location.isEmpty())
    text += weekview::contentLine(QStringLiteral("LOCATION:") + weekview::escapeText(location));
  text += "END:VEVENT\r\nEND:VCALENDAR\r\n";
  auto* data = new QMimeData;
  data->setData(weekview::kCalendarMime, text);
  data->setText(title);
  return data;
}

void WeekView::setUndoStack(QUndoStack* stack) { d->undoStack = stack; }

void WeekView::mousePressEvent(QMouseEvent* event) {
  d->edit = {};
  if (event->button() == Qt::LeftButton) d->pressedAt = event->position().toPoint();
  QAbstractItemView::mousePressEvent(event);
  if (!d->editable || event->button() != Qt::LeftButton || model() == nullptr) return;
  const QPoint point = event->position().toPoint();
  const weekview::Geometry g = d->geometry();
  int day = -1;
  const int hit = d->eventAt(point, &day);
  if (day < 0 || point.y() < g.laneTop() || point.y() >= g.size.height()) return;
  EditState e;
  e.pressPoint = point;
  e.pressDay = day;
  e.pressInLane = point.y() < g.gridTop();
  e.pressMinute = e.pressInLane ? 0 : std::max(0, g.minuteAt(point.y()));
  if (hit >= 0) {
    const QModelIndex index = d->indexOf(hit);
    if (!d->canEdit(index)) return;
    e.index = index;
    e.original = weekview::timesOf(index);
    if (!e.original.start.isValid()) return;
    if (!e.original.end.isValid()) e.original.end = e.original.start;
    e.mode = d->modeAt(point, hit);
  } else {
    // The marks of events out of view and the "+N" of the lane are clicked.
    if (d->markAt(point) || !d->hiddenBarsAt(point).isEmpty()) return;
    e.mode = EditState::Mode::Create;
  }
  e.preview = e.original;
  d->edit = e;
}

void WeekView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (d->edit.mode == EditState::Mode::None || !(event->buttons() & Qt::LeftButton)) {
    d->edit = {};
    if (d->editable && event->buttons() == Qt::NoButton) {
      // The resize cursor over an editable event's edges.
      const int hit = d->eventAt(point);
      const EditState::Mode mode =
          hit >= 0 && d->canEdit(d->indexOf(hit)) ? d->modeAt(point, hit) : EditState::Mode::Move;
      const bool vertical = point.y() >= d->geometry().gridTop();
      if (mode == EditState::Mode::ResizeStart || mode == EditState::Mode::ResizeEnd)
        viewport()->setCursor(vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
      else
        viewport()->unsetCursor();
    }
    QAbstractItemView::mouseMoveEvent(event);
    return;
  }
  if (!d->edit.dragging &&
      (point - d->edit.pressPoint).manhattanLength() < QApplication::startDragDistance())
    return;
  d->edit.dragging = true;
  if (d->edit.mode == EditState::Mode::Move && !viewport()->rect().contains(point)) {
    // Out of the view: the event is copied elsewhere as text/calendar, and
    // stays here as it was.
    const QPersistentModelIndex index = d->edit.index;
    d->edit = {};
    setState(NoState);
    viewport()->update();
    if (QMimeData* data = eventMimeData(index)) {
      auto* drag = new QDrag(this);
      drag->setMimeData(data);
      drag->exec(Qt::CopyAction);
    }
    return;
  }
  d->edit.preview = d->dragTimes(point);
  d->dragPoint = point;
  d->dragScroll();
  viewport()->update();
  event->accept();
}

void WeekView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (d->editable && event->button() == Qt::LeftButton && d->eventAt(point) < 0 &&
      !d->markAt(point) && d->hiddenBarsAt(point).isEmpty()) {
    const QDateTime at = dateTimeAt(point);
    if (at.isValid()) {
      const weekview::Geometry g = d->geometry();
      if (point.y() < g.gridTop()) {
        emit createRequested(at, at.addDays(1), true);
      } else {
        const int minute = at.time().hour() * 60 + at.time().minute();
        const int slot = minute / d->snapMinutes * d->snapMinutes;
        const QDateTime start(at.date(), QTime(0, 0).addSecs(slot * 60), d->zone);
        emit createRequested(start, start.addSecs(3600), false);
      }
      event->accept();
      return;
    }
  }
  QAbstractItemView::mouseDoubleClickEvent(event);
}

void WeekView::dragEnterEvent(QDragEnterEvent* event) {
  if (d->editable && event->mimeData()->hasFormat(weekview::kCalendarMime))
    event->acceptProposedAction();
  else
    event->ignore();
}

void WeekView::dragMoveEvent(QDragMoveEvent* event) {
  if (d->editable && event->mimeData()->hasFormat(weekview::kCalendarMime) &&
      dateTimeAt(event->position().toPoint()).isValid())
    event->acceptProposedAction();
  else
    event->ignore();
}

void WeekView::dropEvent(QDropEvent* event) {
  const QDateTime at = dateTimeAt(event->position().toPoint());
  if (!d->editable || !at.isValid() || !event->mimeData()->hasFormat(weekview::kCalendarMime)) {
    event->ignore();
    return;
  }
  const QStringList events =
      weekview::splitEvents(QString::fromUtf8(event->mimeData()->data(weekview::kCalendarMime)));
  if (events.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit dropRequested(events, at);
}

}  // namespace hebdora
