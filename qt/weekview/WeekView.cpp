// SPDX-License-Identifier: MIT
// WeekView: properties, the model's events and their layout, hit testing.
#include "hebdora/qt/WeekView.h"

#include <QApplication>
#include <QColor>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Accessible.h"
#include "TimeFormat.h"
#include "WeekViewPrivate.h"
#include "hebdora/qt/EventDelegate.h"
#include "hebdora/qt/EventRoles.h"

namespace hebdora {

namespace {

constexpr int kMinimumHourHeight = 16;
constexpr int kMaximumHourHeight = 400;
// Julian day of 1970-01-01, the epoch of std::chrono's clocks.
constexpr qint64 kJulianDayOfEpoch = 2440588;

}  // namespace

// ---- WeekViewPrivate: days and time -------------------------------------------------------

WeekViewPrivate::WeekViewPrivate(WeekView* view) : q(view) {}

Qt::DayOfWeek WeekViewPrivate::effectiveFirstDay() const {
  return firstDay ? *firstDay : q->locale().firstDayOfWeek();
}

agenda::LocalDate WeekViewPrivate::fromDate(QDate date) {
  return agenda::LocalDate{std::chrono::days{date.toJulianDay() - kJulianDayOfEpoch}};
}

QDate WeekViewPrivate::toDate(agenda::LocalDate date) {
  return QDate::fromJulianDay(date.time_since_epoch().count() + kJulianDayOfEpoch);
}

agenda::LocalTime WeekViewPrivate::toLocal(const QDateTime& dateTime) const {
  // Already the wall clock of the zone shown: local time under the system's
  // zone, or the same zone. (A conversion of local time asks the C library,
  // which reads the zone file again each time.)
  const bool same = dateTime.timeSpec() == Qt::TimeZone
                        ? dateTime.timeZone() == zone
                        : dateTime.timeSpec() == Qt::LocalTime && zoneIsSystem;
  const QDateTime shown = same ? dateTime : dateTime.toTimeZone(zone);
  return fromDate(shown.date()) + std::chrono::seconds{shown.time().msecsSinceStartOfDay() / 1000};
}

agenda::DayRange WeekViewPrivate::range() const { return {fromDate(week), days}; }

int WeekViewPrivate::dayOf(QDate date) const {
  const qint64 day = week.daysTo(date);
  return day >= 0 && day < days ? static_cast<int>(day) : -1;
}

QDate WeekViewPrivate::today() const {
  return QDateTime::currentDateTime().toTimeZone(zone).date();
}

bool WeekViewPrivate::rightToLeft() const {
  return q->layoutDirection() == Qt::RightToLeft || q->locale().textDirection() == Qt::RightToLeft;
}

void WeekViewPrivate::applyWeek(QDate date, bool emitSignal) {
  // The shown days stay within the years 1 to 9999 that events and the
  // layout know: a week beyond is the first or last one inside.
  static const QDate kFirstDay(1, 1, 1);
  static const QDate kLastDay(9999, 12, 31);
  date = std::clamp(date, kFirstDay, kLastDay);
  const int back = (date.dayOfWeek() - effectiveFirstDay() + 7) % 7;
  QDate first = date.addDays(-back);
  if (first < kFirstDay) first = first.addDays(7);
  while (first.addDays(days - 1) > kLastDay) first = first.addDays(-7);
  anchor = first.addDays(back);
  if (first == week) return;
  week = first;
  slot.reset();
  rebuild();
  updateScrollBars();
  updateNowTimer();
  q->viewport()->update();
  if (emitSignal) emit q->weekChanged(week);
}

// ---- WeekViewPrivate: model -> events -> layout -------------------------------------------

QModelIndex WeekViewPrivate::indexOf(int event) const {
  if (event < 0 || event >= static_cast<int>(rows.size()) || q->model() == nullptr) return {};
  return q->model()->index(rows[static_cast<std::size_t>(event)], 0, q->rootIndex());
}

std::optional<agenda::Event> WeekViewPrivate::readEvent(int row) const {
  const QAbstractItemModel* model = q->model();
  const QModelIndex index = model->index(row, 0, q->rootIndex());
  const QDateTime start = index.data(StartRole).toDateTime();
  if (!start.isValid()) return std::nullopt;
  const QDateTime end = index.data(EndRole).toDateTime();

  agenda::Event event;
  event.allDay = index.data(AllDayRole).toBool();
  if (event.allDay) {
    // Dates as given: an all-day event is on the same days in every zone.
    const QDate first = start.date();
    const QDate after = end.isValid() && end.date() > first ? end.date() : first.addDays(1);
    event.start = fromDate(first);
    event.end = fromDate(after);
  } else {
    event.start = toLocal(start);
    event.end = end.isValid() ? std::max(event.start, toLocal(end)) : event.start;
  }
  const agenda::LocalTime rangeStart = fromDate(week);
  const agenda::LocalTime rangeEnd = fromDate(week.addDays(days));
  const bool touches = event.start == event.end
                           ? event.start >= rangeStart && event.start < rangeEnd
                           : event.start < rangeEnd && event.end > rangeStart;
  if (!touches) return std::nullopt;

  event.id = index.data(UidRole).toString().toStdString();
  event.title = index.data(Qt::DisplayRole).toString().toStdString();
  event.location = index.data(LocationRole).toString().toStdString();
  event.calendar = index.data(CalendarRole).toString().toStdString();
  const QColor color = index.data(ColorRole).value<QColor>();
  if (color.isValid()) event.color = color.rgb() & 0xFFFFFFu;
  event.readOnly = !(model->flags(index) & Qt::ItemIsEditable);
  return event;
}

bool WeekViewPrivate::isBar(const agenda::Event& event) const {
  return event.allDay || event.end - event.start >= std::chrono::minutes{options.barMinutes};
}

std::vector<int> WeekViewPrivate::timedDays(const agenda::Event& event) const {
  std::vector<int> result;
  if (isBar(event)) return result;
  const agenda::LocalDate first = std::chrono::floor<std::chrono::days>(event.start);
  const agenda::LocalTime lastMoment =
      event.end > event.start ? event.end - std::chrono::seconds{1} : event.start;
  const agenda::LocalDate last = std::chrono::floor<std::chrono::days>(lastMoment);
  const agenda::DayRange shown = range();
  for (agenda::LocalDate date = std::max(first, shown.first); date <= last && shown.contains(date);
       date += std::chrono::days{1})
    result.push_back(static_cast<int>((date - shown.first).count()));
  return result;
}

void WeekViewPrivate::rebuildRowIndex() {
  eventOfRow.clear();
  eventOfRow.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) eventOfRow[rows[i]] = static_cast<int>(i);
}

void WeekViewPrivate::rebuild() {
  events.clear();
  rows.clear();
  if (q->model() != nullptr) {
    const int count = q->model()->rowCount(q->rootIndex());
    for (int row = 0; row < count; ++row) {
      if (auto event = readEvent(row)) {
        events.push_back(std::move(*event));
        rows.push_back(row);
      }
    }
  }
  rebuildRowIndex();
  dayPieces.assign(static_cast<std::size_t>(days), {});
  layDays(std::vector<bool>(static_cast<std::size_t>(days), true));
  layBars();
}

void WeekViewPrivate::layDays(const std::vector<bool>& dirty) {
  for (int day = 0; day < days; ++day) {
    if (!dirty[static_cast<std::size_t>(day)]) continue;
    auto& pieces = dayPieces[static_cast<std::size_t>(day)];
    pieces = agenda::layoutDay(events, fromDate(dateOf(day)), options);
    for (auto& piece : pieces) piece.day = day;
    ++statistics.days;
  }
}

void WeekViewPrivate::layBars() {
  bars = agenda::layoutBars(events, range(), lanes, options);
  ++statistics.lanes;
}

void WeekViewPrivate::eraseEvents(const std::vector<bool>& erase) {
  std::vector<int> moved(events.size(), -1);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (erase[i]) continue;
    moved[i] = static_cast<int>(kept);
    if (kept != i) {
      events[kept] = std::move(events[i]);
      rows[kept] = rows[i];
    }
    ++kept;
  }
  events.resize(kept);
  rows.resize(kept);
  for (auto& pieces : dayPieces) {
    std::erase_if(pieces, [&](const agenda::TimedPiece& piece) { return moved[piece.event] < 0; });
    for (auto& piece : pieces) piece.event = static_cast<std::size_t>(moved[piece.event]);
  }
  std::erase_if(bars, [&](const agenda::Bar& bar) { return moved[bar.event] < 0; });
  for (auto& bar : bars) bar.event = static_cast<std::size_t>(moved[bar.event]);
  rebuildRowIndex();
}

// ---- WeekViewPrivate: geometry ------------------------------------------------------------

namespace {
constexpr int kMaximumLaneRows = 3;  // then the last row counts the rest: "+N"
constexpr int kDayGap = 6;           // free grid at the trailing side of each day, for clicks
}  // namespace

int WeekViewPrivate::shownLaneRows() const { return std::min(lanes, kMaximumLaneRows); }

// Lanes whose bars are drawn; with more than kMaximumLaneRows the last row
// holds the counts instead.
static int drawnLanes(int lanes) {
  return lanes <= kMaximumLaneRows ? lanes : kMaximumLaneRows - 1;
}

Geometry WeekViewPrivate::geometry() const {
  Geometry g;
  g.size = q->viewport()->size();
  g.days = days;
  g.rightToLeft = rightToLeft();
  g.timeColumnWidth = timeColumnWidth();
  const int line = q->fontMetrics().height();
  g.headerHeight = line + 12;
  g.laneRowHeight = line + 6;
  g.laneRows = shownLaneRows();
  g.hourHeight = hourHeight;
  g.scroll = q->verticalScrollBar()->value();
  return g;
}

QRect WeekViewPrivate::pieceRect(const Geometry& g, const agenda::TimedPiece& piece) const {
  const int left = g.dayLeft(piece.day);
  const int right = g.dayRight(piece.day);
  const int width = std::max(0, right - left - kDayGap);
  const int columns = std::max(1, piece.columns);
  auto columnEdge = [&](int column) {
    return static_cast<int>(static_cast<long long>(width) * column / columns);
  };
  int x1 = columnEdge(piece.column);
  int x2 = columnEdge(std::min(columns, piece.column + piece.span));
  if (g.rightToLeft) {
    // Mirrored within the day; the gap stays at the trailing (left) side.
    const int mirroredX1 = width - x2;
    x2 = width - x1;
    x1 = mirroredX1;
    x1 += kDayGap;
    x2 += kDayGap;
  }
  const int end = std::max(piece.endMinute, piece.startMinute + options.minimumMinutes);
  const int y1 = g.minuteToY(piece.startMinute);
  const int y2 = g.minuteToY(std::min(end, Geometry::kMinutesPerDay));
  return QRect(left + x1, y1, std::max(1, x2 - x1), std::max(1, y2 - y1));
}

QRect WeekViewPrivate::barRect(const Geometry& g, const agenda::Bar& bar) const {
  if (bar.lane >= drawnLanes(lanes)) return {};
  const int left = g.spanLeft(bar.firstDay, bar.lastDay);
  const int right = g.spanRight(bar.firstDay, bar.lastDay);
  return QRect(left, g.laneRowTop(bar.lane), std::max(1, right - left), g.laneRowHeight);
}

int WeekViewPrivate::hiddenBars(int day) const {
  const int drawn = drawnLanes(lanes);
  return static_cast<int>(std::count_if(bars.begin(), bars.end(), [&](const agenda::Bar& bar) {
    return bar.lane >= drawn && bar.firstDay <= day && day <= bar.lastDay;
  }));
}

QStringList WeekViewPrivate::hiddenBarsAt(const QPoint& point) const {
  QStringList result;
  const Geometry g = geometry();
  const int day = g.dayAt(point.x());
  if (day < 0 || lanes <= shownLaneRows() || g.laneRowAt(point.y()) != shownLaneRows() - 1)
    return result;
  const int drawn = drawnLanes(lanes);
  for (const auto& bar : bars) {
    if (bar.lane < drawn || bar.firstDay > day || day > bar.lastDay) continue;
    const agenda::Event& event = events[bar.event];
    result << WeekView::tr("%1 (%2)").arg(QString::fromStdString(event.title), timeText(event));
  }
  return result;
}

const agenda::TimedPiece* WeekViewPrivate::firstPiece(int event) const {
  for (const auto& pieces : dayPieces)
    for (const auto& piece : pieces)
      if (static_cast<int>(piece.event) == event) return &piece;
  return nullptr;
}

const agenda::Bar* WeekViewPrivate::barOf(int event) const {
  for (const auto& bar : bars)
    if (static_cast<int>(bar.event) == event) return &bar;
  return nullptr;
}

int WeekViewPrivate::eventAt(const QPoint& point, int* dayOut) const {
  const Geometry g = geometry();
  const int day = g.dayAt(point.x());
  if (dayOut != nullptr) *dayOut = day;
  if (day < 0) return -1;
  if (point.y() >= g.laneTop() && point.y() < g.gridTop()) {
    for (const auto& bar : bars)
      if (bar.firstDay <= day && day <= bar.lastDay && barRect(g, bar).contains(point))
        return static_cast<int>(bar.event);
    return -1;
  }
  if (point.y() < g.gridTop() || point.y() >= g.size.height()) return -1;
  const auto& pieces = dayPieces[static_cast<std::size_t>(day)];
  // Painted in order, so the last one that contains the point is on top.
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
    if (pieceRect(g, *it).contains(point)) return static_cast<int>(it->event);
  return -1;
}

std::optional<int> WeekViewPrivate::markAt(const QPoint& point) const {
  const Geometry g = geometry();
  const int day = g.dayAt(point.x());
  if (day < 0) return std::nullopt;
  const QRect grid = g.gridArea();
  const int centre = (g.dayLeft(day) + g.dayRight(day)) / 2;
  if (std::abs(point.x() - centre) > weekview::kMarkHalfWidth + 3) return std::nullopt;
  const bool top = point.y() >= grid.top() && point.y() < grid.top() + weekview::kMarkHeight + 6;
  const bool bottom =
      point.y() <= grid.bottom() && point.y() > grid.bottom() - weekview::kMarkHeight - 6;
  if (!top && !bottom) return std::nullopt;
  const int firstMinute = g.firstVisibleMinute();
  const int endMinute = g.endVisibleMinute();
  std::optional<int> nearest;
  for (const auto& piece : dayPieces[static_cast<std::size_t>(day)]) {
    const int end = std::max(piece.endMinute, piece.startMinute + options.minimumMinutes);
    if (top && end <= firstMinute && (!nearest || piece.startMinute > *nearest))
      nearest = piece.startMinute;
    if (bottom && piece.startMinute >= endMinute && (!nearest || piece.startMinute < *nearest))
      nearest = piece.startMinute;
  }
  return nearest;
}

void WeekViewPrivate::updateScrollBars() {
  const Geometry g = geometry();
  QScrollBar* bar = q->verticalScrollBar();
  bar->setRange(0, g.maximumScroll());
  bar->setPageStep(std::max(1, g.visibleGridHeight()));
  bar->setSingleStep(std::max(1, hourHeight / 4));
}

void WeekViewPrivate::setScroll(int pixels) { q->verticalScrollBar()->setValue(pixels); }

// ---- WeekViewPrivate: texts ---------------------------------------------------------------

QString WeekViewPrivate::timeText(const agenda::Event& event) const {
  if (event.allDay) return WeekView::tr("all day");
  const TimeTextKey key{event.start.time_since_epoch().count(),
                        event.end.time_since_epoch().count()};
  const auto known = timeTexts.constFind(key);
  if (known != timeTexts.constEnd()) return *known;
  if (timeTexts.size() >= 4096) timeTexts.clear();
  return *timeTexts.insert(key, formatTimeText(event));
}

QString WeekViewPrivate::formatTimeText(const agenda::Event& event) const {
  const QLocale locale = q->locale();
  auto moment = [&](agenda::LocalTime time) {
    const auto date = std::chrono::floor<std::chrono::days>(time);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time - date).count();
    return std::pair{toDate(date),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(seconds) * 1000)};
  };
  const auto [startDate, startTime] = moment(event.start);
  const auto [endDate, endTime] = moment(event.end);
  const QString format = weekview::shortTimeFormat(locale);
  const QString from = locale.toString(startTime, format);
  const QString to = locale.toString(endTime, format);
  // An event past midnight names the days; its end at midnight is the day before's 24:00.
  const bool endsAtMidnight = endTime == QTime(0, 0) && endDate == startDate.addDays(1);
  if (startDate == endDate || endsAtMidnight || event.start == event.end)
    return WeekView::tr("%1–%2").arg(from, to);
  return WeekView::tr("%1 %2–%3 %4")
      .arg(locale.dayName(startDate.dayOfWeek(), QLocale::ShortFormat), from,
           locale.dayName(endDate.dayOfWeek(), QLocale::ShortFormat), to);
}

QString WeekViewPrivate::timeLabel(int hour) const {
  const QLocale locale = q->locale();
  QString format = weekview::shortTimeFormat(locale);
  // Whole hours need no minutes where a day half says which hour it is ("9 AM").
  if (format.contains(QLatin1Char('a'), Qt::CaseInsensitive)) {
    static const QRegularExpression minutes(QStringLiteral("[:.]mm"));
    format.remove(minutes);
  }
  return locale.toString(QTime(hour, 0), format);
}

int WeekViewPrivate::timeColumnWidth() const {
  if (timeColumnCache < 0) {
    const QFontMetrics metrics = q->fontMetrics();
    int widest = 0;
    for (int hour = 0; hour < 24; ++hour)
      widest = std::max(widest, metrics.horizontalAdvance(timeLabel(hour)));
    timeColumnCache = widest + 14;
  }
  return timeColumnCache;
}

// ---- WeekViewPrivate: now line --------------------------------------------------------------

void WeekViewPrivate::updateNowTimer() {
  const bool wanted = showNowLine && q->isVisible() && dayOf(today()) >= 0;
  if (!wanted) {
    nowTimer->stop();
    return;
  }
  // Woken just after each full minute, when the line moves.
  const int intoMinute = QTime::currentTime().msecsSinceStartOfDay() % 60000;
  nowTimer->start(60000 - intoMinute + 20);
}

// ---- WeekView -------------------------------------------------------------------------------

WeekView::WeekView(QWidget* parent)
    : QAbstractItemView(parent), d(std::make_unique<WeekViewPrivate>(this)) {
  d->nowTimer = new QTimer(this);
  d->nowTimer->setObjectName(QStringLiteral("hebdora_nowLineTimer"));
  d->nowTimer->setSingleShot(true);
  connect(d->nowTimer, &QTimer::timeout, this, [this] {
    viewport()->update();
    d->updateNowTimer();
  });
  setItemDelegate(new EventDelegate(this));
  setEditTriggers(NoEditTriggers);
  setSelectionMode(SingleSelection);
  setSelectionBehavior(SelectItems);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(ScrollPerPixel);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  d->applyWeek(d->today(), false);
  d->dayPieces.assign(static_cast<std::size_t>(d->days), {});
  d->updateScrollBars();
}

WeekView::~WeekView() = default;

QDate WeekView::week() const { return d->week; }

void WeekView::setWeek(QDate date) {
  if (!date.isValid()) {
    qWarning("hebdora::WeekView::setWeek: an invalid date is ignored");
    return;
  }
  d->applyWeek(date, true);
}

void WeekView::showNextWeek() { setWeek(d->anchor.addDays(7)); }
void WeekView::showPreviousWeek() { setWeek(d->anchor.addDays(-7)); }
void WeekView::showToday() { setWeek(d->today()); }

int WeekView::days() const { return d->days; }

void WeekView::setDays(int days) {
  days = std::clamp(days, 1, 7);
  if (days == d->days) return;
  d->days = days;
  d->slot.reset();
  d->applyWeek(d->anchor, true);  // more days may not fit before the calendar's end
  d->rebuild();
  d->updateScrollBars();
  d->updateNowTimer();
  viewport()->update();
  emit daysChanged(days);
}

Qt::DayOfWeek WeekView::firstDayOfWeek() const { return d->effectiveFirstDay(); }

void WeekView::setFirstDayOfWeek(Qt::DayOfWeek day) {
  const Qt::DayOfWeek before = d->effectiveFirstDay();
  d->firstDay = day;
  if (day == before) return;
  d->applyWeek(d->anchor, true);
  emit firstDayOfWeekChanged(day);
}

void WeekView::resetFirstDayOfWeek() {
  const Qt::DayOfWeek before = d->effectiveFirstDay();
  d->firstDay.reset();
  if (d->effectiveFirstDay() == before) return;
  d->applyWeek(d->anchor, true);
  emit firstDayOfWeekChanged(d->effectiveFirstDay());
}

QTimeZone WeekView::timeZone() const { return d->zone; }

void WeekView::setTimeZone(const QTimeZone& zone) {
  if (!zone.isValid()) {
    qWarning("hebdora::WeekView::setTimeZone: an invalid zone is ignored");
    return;
  }
  if (zone == d->zone) return;
  d->zone = zone;
  d->zoneIsSystem = zone == QTimeZone::systemTimeZone();
  d->rebuild();
  d->updateScrollBars();
  d->updateNowTimer();
  viewport()->update();
  emit timeZoneChanged(zone);
}

QTime WeekView::scrollTime() const {
  return d->scrollTime.isValid() ? d->scrollTime : d->workdayStart;
}

void WeekView::setScrollTime(const QTime& time) {
  if (!time.isValid()) {
    qWarning("hebdora::WeekView::setScrollTime: an invalid time is ignored");
    return;
  }
  const QTime before = scrollTime();
  d->scrollTime = time;
  scrollToTime(time);
  if (time != before) emit scrollTimeChanged(time);
}

void WeekView::scrollToTime(const QTime& time) {
  if (!time.isValid()) return;
  const int minute = time.msecsSinceStartOfDay() / 60000;
  d->updateScrollBars();
  d->setScroll(static_cast<int>(std::lround(minute * d->hourHeight / 60.0)));
}

int WeekView::hourHeight() const { return d->hourHeight; }

void WeekView::setHourHeight(int pixels) {
  pixels = std::clamp(pixels, kMinimumHourHeight, kMaximumHourHeight);
  if (pixels == d->hourHeight) return;
  // The time at the top of the grid stays there.
  const double topMinute = verticalScrollBar()->value() * 60.0 / d->hourHeight;
  d->hourHeight = pixels;
  d->updateScrollBars();
  d->setScroll(static_cast<int>(std::lround(topMinute * pixels / 60.0)));
  viewport()->update();
  emit hourHeightChanged(pixels);
}

QTime WeekView::workdayStart() const { return d->workdayStart; }

void WeekView::setWorkdayStart(const QTime& time) {
  if (!time.isValid()) {
    qWarning("hebdora::WeekView::setWorkdayStart: an invalid time is ignored");
    return;
  }
  if (time == d->workdayStart) return;
  const QTime shownFirst = scrollTime();
  d->workdayStart = time;
  viewport()->update();
  emit workdayStartChanged(time);
  if (!d->scrollTime.isValid() && shownFirst != time) emit scrollTimeChanged(time);
}

QTime WeekView::workdayEnd() const { return d->workdayEnd; }

void WeekView::setWorkdayEnd(const QTime& time) {
  if (!time.isValid()) {
    qWarning("hebdora::WeekView::setWorkdayEnd: an invalid time is ignored");
    return;
  }
  if (time == d->workdayEnd) return;
  d->workdayEnd = time;
  viewport()->update();
  emit workdayEndChanged(time);
}

bool WeekView::showWeekNumbers() const { return d->showWeekNumbers; }

void WeekView::setShowWeekNumbers(bool show) {
  if (show == d->showWeekNumbers) return;
  d->showWeekNumbers = show;
  viewport()->update();
  emit showWeekNumbersChanged(show);
}

bool WeekView::showNowLine() const { return d->showNowLine; }

void WeekView::setShowNowLine(bool show) {
  if (show == d->showNowLine) return;
  d->showNowLine = show;
  d->updateNowTimer();
  viewport()->update();
  emit showNowLineChanged(show);
}

QDateTime WeekView::dateTimeAt(const QPoint& point) const {
  const Geometry g = d->geometry();
  const int day = g.dayAt(point.x());
  if (day < 0 || point.y() < g.laneTop() || point.y() >= g.size.height()) return {};
  const QDate date = d->dateOf(day);
  if (point.y() < g.gridTop()) return QDateTime(date, QTime(0, 0), d->zone);
  const int minute = g.minuteAt(point.y());
  if (minute < 0) return {};
  return QDateTime(date, QTime(minute / 60, minute % 60), d->zone);
}

WeekView::LayoutStatistics WeekView::layoutStatistics() const { return d->statistics; }

// ---- QAbstractItemView ----------------------------------------------------------------------

void WeekView::setModel(QAbstractItemModel* model) {
  if (model == this->model()) return;
  for (const QMetaObject::Connection& connection : d->modelConnections) disconnect(connection);
  d->modelConnections.clear();
  QAbstractItemView::setModel(model);
  if (model != nullptr) {
    d->modelConnections << connect(
        model, &QAbstractItemModel::rowsMoved, this,
        [this](const QModelIndex& from, int start, int end, const QModelIndex& to, int row) {
          if (from != rootIndex() || to != rootIndex()) {
            d->rebuild();
          } else {
            // Rows renumber; the layout does not depend on their order.
            const int count = end - start + 1;
            for (int& r : d->rows) {
              if (r >= start && r <= end)
                r = (row > end ? row - count : row) + (r - start);
              else if (row > end && r > end && r < row)
                r -= count;
              else if (row < start && r >= row && r < start)
                r += count;
            }
            d->rebuildRowIndex();
          }
          viewport()->update();
        });
    d->modelConnections << connect(model, &QAbstractItemModel::layoutChanged, this, [this] {
      d->rebuild();
      d->updateScrollBars();
      viewport()->update();
    });
  }
  d->slot.reset();
  d->rebuild();
  d->updateScrollBars();
  viewport()->update();
}

void WeekView::setRootIndex(const QModelIndex& index) {
  // reset() sets the root again; it lays out by itself.
  const bool changed = index != rootIndex();
  QAbstractItemView::setRootIndex(index);
  if (!changed) return;
  d->slot.reset();
  d->rebuild();
  d->updateScrollBars();
  viewport()->update();
}

void WeekView::reset() {
  QAbstractItemView::reset();
  d->slot.reset();
  d->rebuild();
  d->updateScrollBars();
  viewport()->update();
}

void WeekView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles) {
  QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
  if (model() == nullptr || !topLeft.isValid() || topLeft.parent() != rootIndex() ||
      topLeft.column() > 0)
    return;
  std::vector<bool> dirty(static_cast<std::size_t>(d->days), false);
  bool barsDirty = false;
  auto touch = [&](const agenda::Event& event) {
    for (int day : d->timedDays(event)) dirty[static_cast<std::size_t>(day)] = true;
    barsDirty = barsDirty || d->isBar(event);
  };
  std::vector<bool> erase(d->events.size(), false);
  bool erasing = false;
  for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
    std::optional<agenda::Event> event = d->readEvent(row);
    const auto found = d->eventOfRow.find(row);
    if (found != d->eventOfRow.end()) {
      agenda::Event& old = d->events[static_cast<std::size_t>(found->second)];
      // The layout depends on the times and on the id (which orders events of
      // the same times); a new title or colour only repaints.
      const bool moved = !event || event->start != old.start || event->end != old.end ||
                         event->allDay != old.allDay || event->id != old.id;
      if (moved) touch(old);
      if (!event) {
        erase[static_cast<std::size_t>(found->second)] = true;
        erasing = true;
        continue;
      }
      if (moved) touch(*event);
      old = std::move(*event);
    } else if (event) {
      touch(*event);
      d->events.push_back(std::move(*event));
      d->rows.push_back(row);
      d->eventOfRow[row] = static_cast<int>(d->events.size() - 1);
    }
  }
  if (erasing) {
    erase.resize(d->events.size(), false);
    d->eraseEvents(erase);
  }
  d->layDays(dirty);
  if (barsDirty) d->layBars();
  d->updateScrollBars();
  viewport()->update();
}

void WeekView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  if (parent != rootIndex()) return;
  const int count = end - start + 1;
  for (int& row : d->rows)
    if (row >= start) row += count;
  std::vector<bool> dirty(static_cast<std::size_t>(d->days), false);
  bool barsDirty = false;
  for (int row = start; row <= end; ++row) {
    std::optional<agenda::Event> event = d->readEvent(row);
    if (!event) continue;
    for (int day : d->timedDays(*event)) dirty[static_cast<std::size_t>(day)] = true;
    barsDirty = barsDirty || d->isBar(*event);
    d->events.push_back(std::move(*event));
    d->rows.push_back(row);
  }
  d->rebuildRowIndex();
  d->layDays(dirty);
  if (barsDirty) d->layBars();
  d->updateScrollBars();
  viewport()->update();
}

void WeekView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
  if (parent != rootIndex()) return;
  const int count = end - start + 1;
  std::vector<bool> dirty(static_cast<std::size_t>(d->days), false);
  std::vector<bool> erase(d->events.size(), false);
  bool barsDirty = false;
  for (std::size_t i = 0; i < d->events.size(); ++i) {
    int& row = d->rows[i];
    if (row >= start && row <= end) {
      erase[i] = true;
      for (int day : d->timedDays(d->events[i])) dirty[static_cast<std::size_t>(day)] = true;
      barsDirty = barsDirty || d->isBar(d->events[i]);
    } else if (row > end) {
      row -= count;
    }
  }
  d->eraseEvents(erase);
  d->layDays(dirty);
  if (barsDirty) d->layBars();
  d->updateScrollBars();
  viewport()->update();
}

void WeekView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (current.isValid()) {
    d->slot.reset();
    const auto found = d->eventOfRow.find(current.row());
    if (found != d->eventOfRow.end()) {
      const int event = found->second;
      bool onCursorDay = false;
      if (const agenda::Bar* bar = d->barOf(event))
        onCursorDay = bar->firstDay <= d->cursorDay && d->cursorDay <= bar->lastDay;
      for (const auto& piece :
           d->dayPieces[static_cast<std::size_t>(std::clamp(d->cursorDay, 0, d->days - 1))])
        onCursorDay = onCursorDay || static_cast<int>(piece.event) == event;
      if (!onCursorDay) {
        if (const agenda::Bar* bar = d->barOf(event))
          d->cursorDay = bar->firstDay;
        else if (const agenda::TimedPiece* piece = d->firstPiece(event))
          d->cursorDay = piece->day;
      }
    }
  }
  QAbstractItemView::currentChanged(current, previous);
  viewport()->update();
  weekview::AccessibleCurrentChanged(*this);
}

QRect WeekView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()) return {};
  const auto found = d->eventOfRow.find(index.row());
  if (found == d->eventOfRow.end()) return {};
  const int event = found->second;
  const Geometry g = d->geometry();
  if (const agenda::Bar* bar = d->barOf(event)) return d->barRect(g, *bar);
  // The current event's piece on the cursor's day, else its first.
  if (index == currentIndex() && d->cursorDay >= 0 && d->cursorDay < d->days)
    for (const auto& piece : d->dayPieces[static_cast<std::size_t>(d->cursorDay)])
      if (static_cast<int>(piece.event) == event) return d->pieceRect(g, piece);
  if (const agenda::TimedPiece* piece = d->firstPiece(event)) return d->pieceRect(g, *piece);
  return {};
}

void WeekView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  const QRect rect = visualRect(index);
  if (rect.isEmpty()) return;
  const auto found = d->eventOfRow.find(index.row());
  if (found != d->eventOfRow.end() && d->barOf(found->second) != nullptr)
    return;  // a bar of the lane, always in view
  const Geometry g = d->geometry();
  const int top = rect.top() - g.gridTop() + g.scroll;  // in grid pixels
  const int height = rect.height();
  const int visible = g.visibleGridHeight();
  int scroll = g.scroll;
  switch (hint) {
    case PositionAtTop:
      scroll = top;
      break;
    case PositionAtBottom:
      scroll = top + height - visible;
      break;
    case PositionAtCenter:
      scroll = top + height / 2 - visible / 2;
      break;
    case EnsureVisible:
      if (top < g.scroll)
        scroll = top;
      else if (top + height > g.scroll + visible)
        scroll = std::min(top, top + height - visible);
      break;
  }
  d->setScroll(scroll);
}

QModelIndex WeekView::indexAt(const QPoint& point) const { return d->indexOf(d->eventAt(point)); }

int WeekView::horizontalOffset() const { return 0; }

int WeekView::verticalOffset() const { return verticalScrollBar()->value(); }

bool WeekView::isIndexHidden(const QModelIndex& index) const {
  return !index.isValid() || index.parent() != rootIndex() ||
         d->eventOfRow.find(index.row()) == d->eventOfRow.end();
}

void WeekView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  const QRect area = rect.normalized();
  const Geometry g = d->geometry();
  std::vector<bool> hit(d->events.size(), false);
  for (const auto& bar : d->bars)
    if (d->barRect(g, bar).intersects(area)) hit[bar.event] = true;
  for (const auto& pieces : d->dayPieces)
    for (const auto& piece : pieces)
      if (d->pieceRect(g, piece).intersects(area)) hit[piece.event] = true;
  QItemSelection selection;
  for (std::size_t i = 0; i < hit.size(); ++i) {
    if (!hit[i]) continue;
    const QModelIndex index = d->indexOf(static_cast<int>(i));
    selection.select(index, index);
  }
  selectionModel()->select(selection, command);
}

QRegion WeekView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  const Geometry g = d->geometry();
  for (const QModelIndex& index : selection.indexes()) {
    const auto found = d->eventOfRow.find(index.row());
    if (index.parent() != rootIndex() || found == d->eventOfRow.end()) continue;
    const auto event = static_cast<std::size_t>(found->second);
    for (const auto& bar : d->bars)
      if (bar.event == event) region += d->barRect(g, bar);
    for (const auto& pieces : d->dayPieces)
      for (const auto& piece : pieces)
        if (piece.event == event) region += d->pieceRect(g, piece);
  }
  return region;
}

void WeekView::updateGeometries() {
  d->updateScrollBars();
  QAbstractItemView::updateGeometries();
}

void WeekView::scrollContentsBy(int, int) {
  // Headings and time labels stay put: the grid is painted again from the
  // layout it has, which a scroll does not change.
  viewport()->update();
}

void WeekView::resizeEvent(QResizeEvent* event) {
  QAbstractItemView::resizeEvent(event);
  d->updateScrollBars();
  if (!d->scrolledOnce) scrollToTime(scrollTime());
}

void WeekView::showEvent(QShowEvent* event) {
  QAbstractItemView::showEvent(event);
  if (!d->scrolledOnce) {
    scrollToTime(scrollTime());
    d->scrolledOnce = true;
  }
  d->updateNowTimer();
}

void WeekView::hideEvent(QHideEvent* event) {
  QAbstractItemView::hideEvent(event);
  d->nowTimer->stop();
}

void WeekView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    QAbstractItemView::wheelEvent(event);
    return;
  }
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) {
    event->accept();
    return;
  }
  const Geometry g = d->geometry();
  const int pointerY = std::max(0, static_cast<int>(event->position().y()) - g.gridTop());
  const double minute = (pointerY + g.scroll) * 60.0 / d->hourHeight;
  const int before = d->hourHeight;
  int wanted = static_cast<int>(std::lround(before * std::pow(1.15, steps)));
  if (wanted == before) wanted += steps > 0 ? 1 : -1;
  setHourHeight(wanted);
  // The time under the pointer stays under it.
  d->setScroll(static_cast<int>(std::lround(minute * d->hourHeight / 60.0)) - pointerY);
  event->accept();
}

void WeekView::mouseReleaseEvent(QMouseEvent* event) {
  if (d->finishEdit(event)) return;
  const QPoint point = event->position().toPoint();
  int day = -1;
  const int hit = d->eventAt(point, &day);
  if (hit >= 0 && day >= 0) d->cursorDay = day;
  // A release away from its press ends a drag, which is no click.
  const bool dragged =
      (point - d->pressedAt).manhattanLength() >= QApplication::startDragDistance();
  QAbstractItemView::mouseReleaseEvent(event);
  if (hit < 0 && event->button() == Qt::LeftButton && !dragged) {
    if (const std::optional<int> minute = d->markAt(point)) {
      // A click on the mark of events out of view scrolls to the nearest.
      scrollToTime(QTime(*minute / 60, *minute % 60));
      return;
    }
    const QDateTime dateTime = dateTimeAt(point);
    if (dateTime.isValid()) {
      const Geometry g = d->geometry();
      if (point.y() >= g.gridTop()) {
        const int minute = g.minuteAt(point.y());
        d->cursorDay = day;
        d->slot = WeekViewPrivate::Cursor{day, -1, false, minute / 15 * 15};
        viewport()->update();
      }
      emit dateTimeClicked(dateTime);
    }
  }
}

void WeekView::contextMenuEvent(QContextMenuEvent* event) {
  QPoint point = event->pos();
  if (event->reason() == QContextMenuEvent::Keyboard) {
    if (currentIndex().isValid() && !visualRect(currentIndex()).isEmpty())
      point = visualRect(currentIndex()).center();
    else if (d->slot)
      point = d->slotRect(d->geometry(), *d->slot).center();
  }
  emit contextMenuRequested(indexAt(point), dateTimeAt(point), viewport()->mapToGlobal(point));
  event->accept();
}

void WeekView::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::LocaleChange:
      d->timeColumnCache = -1;
      d->timeTexts.clear();
      if (!d->firstDay) {
        const QDate before = d->week;
        d->applyWeek(d->anchor, true);
        if (d->week != before) emit firstDayOfWeekChanged(d->effectiveFirstDay());
      }
      d->updateScrollBars();
      viewport()->update();
      break;
    case QEvent::FontChange:
      d->timeColumnCache = -1;
      d->updateScrollBars();
      viewport()->update();
      break;
    case QEvent::LanguageChange:
      d->timeTexts.clear();
      viewport()->update();
      break;
    case QEvent::LayoutDirectionChange:
    case QEvent::PaletteChange:
      viewport()->update();
      break;
    default:
      break;
  }
  QAbstractItemView::changeEvent(event);
}

bool WeekView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (!index.isValid()) {
      // On a day's "+N": the bars that do not fit.
      const QStringList hidden = d->hiddenBarsAt(help->pos());
      if (!hidden.isEmpty()) {
        QToolTip::showText(help->globalPos(), hidden.join(QLatin1Char('\n')), viewport());
        return true;
      }
      QToolTip::hideText();
      event->ignore();
      return true;
    }
    QString tip = index.data(Qt::ToolTipRole).toString();
    if (tip.isEmpty()) {
      const auto found = d->eventOfRow.find(index.row());
      QStringList lines{index.data(Qt::DisplayRole).toString()};
      if (found != d->eventOfRow.end())
        lines << d->timeText(d->events[static_cast<std::size_t>(found->second)]);
      for (int role : {int(LocationRole), int(CalendarRole)}) {
        const QString text = index.data(role).toString();
        if (!text.isEmpty()) lines << text;
      }
      tip = lines.join(QLatin1Char('\n'));
    }
    QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
    return true;
  }
  return QAbstractItemView::viewportEvent(event);
}

void WeekView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  d->paint(painter, event->rect());
  d->paintEditPreview(painter);
}

}  // namespace hebdora
