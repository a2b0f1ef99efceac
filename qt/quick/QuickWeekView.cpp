// SPDX-License-Identifier: MIT
// WeekView for QML: properties, the model's events and their layout, the
// scene graph, pointer and keyboard.
#include "QuickWeekView.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <QSGRectangleNode>
#include <QSGTexture>
#include <QStyleHints>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include "../weekview/Geometry.h"
#include "hebdora/qt/EventDelegate.h"
#include "hebdora/qt/EventRoles.h"

namespace hebdora {

namespace {

using weekview::Geometry;

constexpr int kMinimumHourHeight = 16;
constexpr int kMaximumHourHeight = 400;
constexpr int kMaximumLaneRows = 3;  // then the last row counts the rest: "+N"
constexpr int kDayGap = 6;           // free grid at the trailing side of each day
constexpr int kFocusWidth = 2;
constexpr qint64 kJulianDayOfEpoch = 2440588;

agenda::LocalDate fromDate(QDate date) {
  return agenda::LocalDate{std::chrono::days{date.toJulianDay() - kJulianDayOfEpoch}};
}

QDate toDate(agenda::LocalDate date) {
  return QDate::fromJulianDay(date.time_since_epoch().count() + kJulianDayOfEpoch);
}

// A date-time as a model gives it: a QDateTime, a QDate (its midnight) or an
// ISO 8601 text (a date alone is its midnight).
QDateTime toDateTime(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::QDateTime:
      return value.toDateTime();
    case QMetaType::QDate:
      return value.toDate().startOfDay();
    case QMetaType::QString: {
      const QString text = value.toString().trimmed();
      QDateTime dateTime = QDateTime::fromString(text, Qt::ISODateWithMs);
      if (!dateTime.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid()) dateTime = date.startOfDay();
      }
      return dateTime;
    }
    default:
      return value.toDateTime();
  }
}

QColor toColor(const QVariant& value) {
  if (value.metaType().id() == QMetaType::QColor) return value.value<QColor>();
  if (value.metaType().id() == QMetaType::QString) {
    const QString text = value.toString().trimmed();
    return QColor::isValidColorName(text) ? QColor::fromString(text) : QColor();
  }
  return value.value<QColor>();
}

bool toBool(const QVariant& value) {
  if (value.metaType().id() == QMetaType::QString)
    return value.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  return value.toBool();
}

QString dayMonthFormat(const QLocale& locale) {
  QString format = locale.dateFormat(QLocale::ShortFormat);
  format.remove(QRegularExpression(QStringLiteral("[^dM]*y+[^dMy]*$")));
  format.remove(QRegularExpression(QStringLiteral("^[^dM]*y+[^dM]*")));
  return format;
}

// The root of the item's scene graph: it owns the textures painted for
// events and labels, kept between frames while they are asked for again.
class RootNode : public QSGNode {
 public:
  ~RootNode() override { qDeleteAll(textures); }
  QHash<QString, QSGTexture*> textures;
  QSet<QString> used;
};

}  // namespace

struct QuickWeekView::Private {
  explicit Private(QuickWeekView* view) : q(view) {}

  QuickWeekView* const q;

  QPointer<QAbstractItemModel> model;
  QList<QMetaObject::Connection> connections;
  struct Roles {
    int title = Qt::DisplayRole, start = StartRole, end = EndRole, allDay = AllDayRole,
        calendar = CalendarRole, color = ColorRole, location = LocationRole, uid = UidRole,
        readOnly = -1;
  } roles;

  QDate week;
  QDate anchor;
  int days = 7;
  std::optional<Qt::DayOfWeek> firstDay;
  QTimeZone zone = QTimeZone::systemTimeZone();
  QTime scrollTime;  // invalid: follow workdayStart
  int hourHeight = 48;
  QTime workdayStart{8, 0};
  QTime workdayEnd{17, 0};
  bool showWeekNumbers = false;
  bool showNowLine = true;
  std::optional<QLocale> locale;  // none: the application's
  bool editable = false;
  int snapMinutes = 15;
  QPointer<QQmlComponent> delegate;

  agenda::LayoutOptions options;
  std::vector<agenda::Event> events;
  std::vector<int> rows;
  std::vector<QColor> colors;
  agenda::Layout layout;
  int currentRow = -1;
  qreal scroll = 0;
  bool scrolledOnce = false;

  // Pointer: a press that moved more than the drag distance scrolls.
  std::optional<QPointF> pressAt;
  qreal pressScroll = 0;
  bool dragging = false;
  // A drag let go while moving goes on and slows down (pixels per second).
  QElapsedTimer moveClock;
  qreal lastY = 0;
  qreal velocity = 0;
  QTimer flickTimer;
  QElapsedTimer flickClock;
  void stopFlick() {
    flickTimer.stop();
    velocity = 0;
  }
  void flickStep() {
    const qreal seconds = std::max<qint64>(1, flickClock.restart()) / 1000.0;
    const qreal before = scroll;
    setScroll(scroll + velocity * seconds);
    velocity *= std::exp(-4.0 * seconds);
    if (std::abs(velocity) < 30 || scroll == before) stopFlick();
  }

  QTimer nowTimer;
  QQuickItem* gridClip = nullptr;  // the delegates' items over the grid and the lane
  QQuickItem* laneClip = nullptr;
  std::vector<QQuickItem*> delegateItems;
  // Accessibility: a table item over the view, a column item per day and a
  // cell item per shown event near the part scrolled to, carrying Qt Quick's
  // Accessible properties.
  std::unique_ptr<QQmlComponent> accessibleTable, accessibleDay;
  QQuickItem* table = nullptr;
  QQuickItem* gestures = nullptr;  // a PinchHandler's item over the view: pinch zoom
  std::vector<QQuickItem*> accessibleDays;
  // A day's event in keyboard order, with its item while it has one.
  struct AccessibleCell {
    QQuickItem* item;
    int event;
    int day;  // -1: a bar
    std::size_t place;
    int column;  // the day it is listed under
  };
  std::vector<AccessibleCell> accessibleCells;
  // How Qt Quick makes an item's Accessible properties (taken from the
  // table's): the cells are plain items given them directly, far cheaper than
  // an object made from QML each.
  QQmlAttachedPropertiesFunc accessibleAttached = nullptr;

  // ---- days and time ----
  Qt::DayOfWeek effectiveFirstDay() const {
    return firstDay ? *firstDay : q->locale().firstDayOfWeek();
  }
  QDate today() const { return QDateTime::currentDateTime().toTimeZone(zone).date(); }
  int dayOf(QDate date) const {
    const qint64 day = week.daysTo(date);
    return day >= 0 && day < days ? static_cast<int>(day) : -1;
  }
  bool rightToLeft() const {
    return q->locale().textDirection() == Qt::RightToLeft ||
           QGuiApplication::layoutDirection() == Qt::RightToLeft;
  }
  agenda::LocalTime toLocal(const QDateTime& dateTime) const {
    const QDateTime shown = dateTime.toTimeZone(zone);
    return fromDate(shown.date()) +
           std::chrono::seconds{shown.time().msecsSinceStartOfDay() / 1000};
  }

  void applyWeek(QDate date, bool emitSignal) {
    anchor = date;
    const int back = (date.dayOfWeek() - effectiveFirstDay() + 7) % 7;
    const QDate first = date.addDays(-back);
    if (first == week) return;
    week = first;
    relayout();
    updateNowTimer();
    if (emitSignal) emit q->weekChanged(week);
  }

  // ---- model -> events -> layout ----
  void findRoles() {
    roles = Roles{};
    if (!model) return;
    const QHash<int, QByteArray> names = model->roleNames();
    auto pick = [&](const char* name, int& role) {
      for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (it.value() == name) {
          role = it.key();
          return;
        }
    };
    pick("title", roles.title);
    pick("start", roles.start);
    pick("end", roles.end);
    pick("allDay", roles.allDay);
    pick("calendar", roles.calendar);
    pick("color", roles.color);
    pick("location", roles.location);
    pick("uid", roles.uid);
    pick("readOnly", roles.readOnly);
  }

  std::optional<agenda::Event> readEvent(int row, QColor& color) const {
    const QModelIndex index = model->index(row, 0);
    const QDateTime start = toDateTime(index.data(roles.start));
    if (!start.isValid()) return std::nullopt;
    const QDateTime end = toDateTime(index.data(roles.end));
    agenda::Event event;
    event.allDay = toBool(index.data(roles.allDay));
    if (event.allDay) {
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
    event.id = index.data(roles.uid).toString().toStdString();
    event.title = index.data(roles.title).toString().toStdString();
    event.location = index.data(roles.location).toString().toStdString();
    event.calendar = index.data(roles.calendar).toString().toStdString();
    color = toColor(index.data(roles.color));
    if (color.isValid())
      event.color = color.rgb() & 0xFFFFFFu;
    else
      color = EventDelegate::calendarColor(QString::fromStdString(event.calendar));
    event.readOnly = isReadOnly(index);
    return event;
  }

  bool dirty = false;  // the model changed since the last layout
  void schedule() {
    dirty = true;
    q->polish();
    q->update();
  }
  // For a getter: the layout brought up to date, its signals sent from the
  // event loop (not inside a binding that is reading the view).
  void ensureLayout() const {
    if (dirty) const_cast<Private*>(this)->relayout(true);
  }

  void relayout(bool notifyLater = false) {
    dirty = false;
    events.clear();
    rows.clear();
    colors.clear();
    // A ListModel learns its roles from its first element: look again each time.
    findRoles();
    if (model && week.isValid()) {
      const int count = model->rowCount();
      for (int row = 0; row < count; ++row) {
        QColor color;
        if (auto event = readEvent(row, color)) {
          events.push_back(std::move(*event));
          rows.push_back(row);
          colors.push_back(color);
        }
      }
    }
    layout = week.isValid() ? agenda::layoutRange(events, {fromDate(week), days}, options)
                            : agenda::Layout{};
    const bool currentGone = currentRow >= 0 && eventOfRow(currentRow) < 0;
    if (currentGone) currentRow = -1;
    clampScroll();
    rebuildDelegates();
    rebuildAccessible();
    q->update();
    if (notifyLater) {
      QMetaObject::invokeMethod(
          q,
          [view = q, currentGone] {
            if (currentGone) emit view->currentRowChanged(-1);
            emit view->layoutChanged();
          },
          Qt::QueuedConnection);
      return;
    }
    if (currentGone) emit q->currentRowChanged(-1);
    emit q->layoutChanged();
  }

  int eventOfRow(int row) const {
    const auto found = std::find(rows.begin(), rows.end(), row);
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
  }

  // ---- geometry ----
  QFont font() const { return QGuiApplication::font(); }

  int timeColumnWidth() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int hour = 0; hour < 24; ++hour)
      widest = std::max(widest, metrics.horizontalAdvance(timeLabel(hour)));
    return widest + 14;
  }

  int shownLaneRows() const { return std::min(layout.lanes, kMaximumLaneRows); }
  int drawnLanes() const {
    return layout.lanes <= kMaximumLaneRows ? layout.lanes : kMaximumLaneRows - 1;
  }

  Geometry geometry() const {
    Geometry g;
    g.size = QSize(static_cast<int>(q->width()), static_cast<int>(q->height()));
    g.days = days;
    g.rightToLeft = rightToLeft();
    g.timeColumnWidth = timeColumnWidth();
    const int line = QFontMetrics(font()).height();
    g.headerHeight = line + 12;
    g.laneRowHeight = line + 6;
    g.laneRows = shownLaneRows();
    g.hourHeight = hourHeight;
    g.scroll = static_cast<int>(std::lround(scroll));
    return g;
  }

  QRect pieceRect(const Geometry& g, const agenda::TimedPiece& piece) const {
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
      const int mirroredX1 = width - x2;
      x2 = width - x1 + kDayGap;
      x1 = mirroredX1 + kDayGap;
    }
    const int end = std::max(piece.endMinute, piece.startMinute + options.minimumMinutes);
    const int y1 = g.minuteToY(piece.startMinute);
    const int y2 = g.minuteToY(std::min(end, Geometry::kMinutesPerDay));
    return QRect(left + x1, y1, std::max(1, x2 - x1), std::max(1, y2 - y1));
  }

  QRect barRect(const Geometry& g, const agenda::Bar& bar) const {
    if (bar.lane >= drawnLanes()) return {};
    const int left = g.spanLeft(bar.firstDay, bar.lastDay);
    const int right = g.spanRight(bar.firstDay, bar.lastDay);
    return QRect(left, g.laneRowTop(bar.lane), std::max(1, right - left), g.laneRowHeight);
  }

  int hiddenBars(int day) const {
    const int drawn = drawnLanes();
    return static_cast<int>(
        std::count_if(layout.bars.begin(), layout.bars.end(), [&](const agenda::Bar& bar) {
          return bar.lane >= drawn && bar.firstDay <= day && day <= bar.lastDay;
        }));
  }

  // The event under a point (an index into events), or -1.
  int eventAt(const QPointF& point) const {
    const Geometry g = geometry();
    const QPoint p = point.toPoint();
    const int day = g.dayAt(p.x());
    if (day < 0) return -1;
    if (p.y() >= g.laneTop() && p.y() < g.gridTop()) {
      for (const auto& bar : layout.bars)
        if (barRect(g, bar).contains(p)) return static_cast<int>(bar.event);
      return -1;
    }
    if (p.y() < g.gridTop() || p.y() >= g.size.height()) return -1;
    for (auto it = layout.pieces.rbegin(); it != layout.pieces.rend(); ++it)
      if (it->day == day && pieceRect(g, *it).contains(p)) return static_cast<int>(it->event);
    return -1;
  }

  qreal maximumScroll() const { return geometry().maximumScroll(); }
  void clampScroll() {
    const qreal clamped = std::clamp(scroll, 0.0, std::max(0.0, maximumScroll()));
    if (clamped != scroll) {
      scroll = clamped;
      emit q->contentYChanged();
    }
  }
  void setScroll(qreal pixels) {
    const qreal clamped = std::clamp(pixels, 0.0, std::max(0.0, maximumScroll()));
    if (clamped == scroll) return;
    scroll = clamped;
    positionDelegates();
    q->update();
    emit q->contentYChanged();
  }

  // ---- texts ----
  QString timeLabel(int hour) const {
    const QLocale locale = q->locale();
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (format.contains(QLatin1Char('a'), Qt::CaseInsensitive))
      format.remove(QRegularExpression(QStringLiteral("[:.]mm")));
    return locale.toString(QTime(hour, 0), format);
  }

  QString timeText(const agenda::Event& event) const {
    if (event.allDay) return QuickWeekView::tr("all day");
    const QLocale locale = q->locale();
    auto moment = [&](agenda::LocalTime time) {
      const auto date = std::chrono::floor<std::chrono::days>(time);
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time - date).count();
      return std::pair{toDate(date),
                       QTime::fromMSecsSinceStartOfDay(static_cast<int>(seconds) * 1000)};
    };
    const auto [startDate, startTime] = moment(event.start);
    const auto [endDate, endTime] = moment(event.end);
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    const QString from = locale.toString(startTime, format);
    const QString to = locale.toString(endTime, format);
    const bool endsAtMidnight = endTime == QTime(0, 0) && endDate == startDate.addDays(1);
    if (startDate == endDate || endsAtMidnight || event.start == event.end)
      return QuickWeekView::tr("%1–%2").arg(from, to);
    return QuickWeekView::tr("%1 %2–%3 %4")
        .arg(locale.dayName(startDate.dayOfWeek(), QLocale::ShortFormat), from,
             locale.dayName(endDate.dayOfWeek(), QLocale::ShortFormat), to);
  }

  // ---- delegates ----
  void clearDelegates() {
    for (QQuickItem* item : delegateItems) {
      item->setParentItem(nullptr);
      item->deleteLater();
    }
    delegateItems.clear();
  }

  QQuickItem* createDelegate(int event, bool inLane) {
    QQmlContext* parentContext = qmlContext(q);
    if (!delegate || parentContext == nullptr) return nullptr;
    auto* context = new QQmlContext(parentContext);
    const int row = rows[static_cast<std::size_t>(event)];
    const QModelIndex index = model->index(row, 0);
    const agenda::Event& data = events[static_cast<std::size_t>(event)];
    context->setContextProperty(QStringLiteral("index"), row);
    context->setContextProperty(QStringLiteral("title"), QString::fromStdString(data.title));
    context->setContextProperty(QStringLiteral("start"), toDateTime(index.data(roles.start)));
    context->setContextProperty(QStringLiteral("end"), toDateTime(index.data(roles.end)));
    context->setContextProperty(QStringLiteral("allDay"), data.allDay);
    context->setContextProperty(QStringLiteral("calendar"), QString::fromStdString(data.calendar));
    context->setContextProperty(QStringLiteral("color"), colors[static_cast<std::size_t>(event)]);
    context->setContextProperty(QStringLiteral("location"), QString::fromStdString(data.location));
    context->setContextProperty(QStringLiteral("uid"), QString::fromStdString(data.id));
    context->setContextProperty(QStringLiteral("timeText"), timeText(data));
    context->setContextProperty(QStringLiteral("isCurrent"), row == currentRow);
    QObject* object = delegate->beginCreate(context);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) {
      if (object != nullptr) {
        qWarning("Hebdora.WeekView: eventDelegate must make an Item");
        delegate->completeCreate();
        delete object;
      }
      delete context;
      return nullptr;
    }
    context->setParent(item);
    item->setParent(inLane ? laneClip : gridClip);
    item->setParentItem(inLane ? laneClip : gridClip);
    item->setProperty("hebdoraEvent", event);
    item->setProperty("hebdoraLane", inLane);
    delegate->completeCreate();
    return item;
  }

  void rebuildDelegates() {
    clearDelegates();
    if (!delegate || gridClip == nullptr) return;
    for (const auto& bar : layout.bars)
      if (bar.lane < drawnLanes())
        if (QQuickItem* item = createDelegate(static_cast<int>(bar.event), true)) {
          item->setProperty("hebdoraBar", QVariant::fromValue(&bar - layout.bars.data()));
          delegateItems.push_back(item);
        }
    for (const auto& piece : layout.pieces)
      if (QQuickItem* item = createDelegate(static_cast<int>(piece.event), false)) {
        item->setProperty("hebdoraPiece", QVariant::fromValue(&piece - layout.pieces.data()));
        delegateItems.push_back(item);
      }
    positionDelegates();
  }

  void positionDelegates() {
    positionAccessible();
    if (gridClip == nullptr) return;
    const Geometry g = geometry();
    const QRect grid = g.gridArea();
    const QRect lane = g.laneArea();
    gridClip->setPosition(grid.topLeft());
    gridClip->setSize(grid.size());
    laneClip->setPosition(lane.topLeft());
    laneClip->setSize(lane.size());
    for (QQuickItem* item : delegateItems) {
      QRect rect;
      QPoint origin;
      const QVariant piece = item->property("hebdoraPiece");
      if (piece.isValid()) {
        rect = pieceRect(g, layout.pieces[piece.toULongLong()]);
        origin = grid.topLeft();
      } else {
        rect = barRect(g, layout.bars[item->property("hebdoraBar").toULongLong()]);
        origin = lane.topLeft();
      }
      rect.adjust(1, 1, -1, -1);
      item->setPosition(rect.topLeft() - origin);
      item->setSize(rect.size());
    }
  }

  // ---- accessibility ----
  QQuickItem* makeAccessible(std::unique_ptr<QQmlComponent>& component, const char* role,
                             QQuickItem* parent) {
    QQmlEngine* engine = qmlEngine(q);
    if (engine == nullptr) return nullptr;
    if (!component) {
      component = std::make_unique<QQmlComponent>(engine);
      component->setData(QByteArrayLiteral("import QtQuick\nItem {\n"
                                           "  property string name\n"
                                           "  property string description\n"
                                           "  property bool current: false\n"
                                           "  property int row: -1\n"
                                           "  Accessible.role: Accessible.") +
                             role +
                             QByteArrayLiteral("\n  Accessible.name: name\n"
                                               "  Accessible.description: description\n"
                                               "  Accessible.focusable: true\n"
                                               "  Accessible.selected: current\n}\n"),
                         QUrl(QStringLiteral("qrc:/hebdora/quick/Accessible.qml")));
    }
    if (!component->isReady()) {
      qWarning("Hebdora.WeekView: %s", qPrintable(component->errorString()));
      return nullptr;
    }
    auto* item = qobject_cast<QQuickItem*>(component->create(qmlContext(q)));
    if (item == nullptr) return nullptr;
    item->setParent(parent);
    item->setParentItem(parent);
    return item;
  }

  QString accessibleName(int event) const {
    const agenda::Event& e = events[static_cast<std::size_t>(event)];
    QString name = timeText(e) + QLatin1Char(' ') + QString::fromStdString(e.title);
    if (!e.calendar.empty()) name += QStringLiteral(", ") + QString::fromStdString(e.calendar);
    return name;
  }

  void rebuildAccessible() {
    if (qmlEngine(q) == nullptr || !q->isComponentComplete()) return;
    if (table == nullptr) {
      table = makeAccessible(accessibleTable, "Table", q);
      if (table == nullptr) return;
      table->setObjectName(QStringLiteral("hebdora_accessibleTable"));
      table->setZ(-1);
      for (QObject* child : table->children())
        if (child->inherits("QQuickAccessibleAttached"))
          accessibleAttached = qmlAttachedPropertiesFunction(table, child->metaObject());
    }
    for (auto& cell : accessibleCells) delete cell.item;
    accessibleCells.clear();
    for (QQuickItem* day : accessibleDays) delete day;
    accessibleDays.clear();
    const QLocale locale = q->locale();
    table->setProperty("name", QuickWeekView::tr("Week"));
    table->setProperty("description",
                       QuickWeekView::tr("%1 to %2")
                           .arg(locale.toString(week, QLocale::LongFormat),
                                locale.toString(week.addDays(days - 1), QLocale::LongFormat)));
    for (int day = 0; day < days; ++day) {
      QQuickItem* item = makeAccessible(accessibleDay, "Column", table);
      if (item == nullptr) return;
      item->setObjectName(QStringLiteral("hebdora_accessibleDay"));
      item->setProperty("name", locale.toString(week.addDays(day), QLocale::LongFormat));
      accessibleDays.push_back(item);
      // The day's events in keyboard order (as stops() gives them): its bars
      // by lane, then its timed pieces.
      std::vector<std::size_t> dayBars;
      for (std::size_t i = 0; i < layout.bars.size(); ++i)
        if (layout.bars[i].firstDay <= day && day <= layout.bars[i].lastDay &&
            layout.bars[i].lane < drawnLanes())
          dayBars.push_back(i);
      std::stable_sort(dayBars.begin(), dayBars.end(), [this](std::size_t a, std::size_t b) {
        return layout.bars[a].lane < layout.bars[b].lane;
      });
      for (const std::size_t i : dayBars)
        accessibleCells.push_back({nullptr, static_cast<int>(layout.bars[i].event), -1, i, day});
      for (std::size_t i = 0; i < layout.pieces.size(); ++i)
        if (layout.pieces[i].day == day)
          accessibleCells.push_back(
              {nullptr, static_cast<int>(layout.pieces[i].event), day, i, day});
    }
    positionAccessible();
  }

  QQuickItem* makeAccessibleCell(const AccessibleCell& cell) {
    if (accessibleAttached == nullptr) return nullptr;
    auto* item = new QQuickItem(accessibleDays[static_cast<std::size_t>(cell.column)]);
    QObject* accessible = qmlAttachedPropertiesObject(item, accessibleAttached, true);
    if (accessible == nullptr) {
      delete item;
      return nullptr;
    }
    const auto event = static_cast<std::size_t>(cell.event);
    item->setObjectName(QStringLiteral("hebdora_accessibleEvent"));
    item->setProperty("row", rows[event]);
    accessible->setProperty("role", QVariant::fromValue(QAccessible::Cell));
    accessible->setProperty("name", accessibleName(cell.event));
    accessible->setProperty("description", QString::fromStdString(events[event].location));
    accessible->setProperty("focusable", true);
    return item;
  }

  // Makes the cell items of the events within a grid's height of the part
  // scrolled to, of the bars and of the current event, and removes the others'
  // (thousands of them made at once cost a first frame dearly).
  void positionAccessible() {
    if (table == nullptr) return;
    const Geometry g = geometry();
    table->setSize(QSizeF(g.size));
    const QRect grid = g.gridArea();
    for (int day = 0; day < static_cast<int>(accessibleDays.size()); ++day) {
      QQuickItem* item = accessibleDays[static_cast<std::size_t>(day)];
      item->setPosition(QPointF(g.dayLeft(day), 0));
      item->setSize(QSizeF(g.dayRight(day) - g.dayLeft(day), g.size.height()));
    }
    const QRect near = grid.adjusted(0, -grid.height(), 0, grid.height());
    bool made = false;
    for (auto& cell : accessibleCells) {
      const QRect rect = cell.day < 0 ? barRect(g, layout.bars[cell.place])
                                      : pieceRect(g, layout.pieces[cell.place]);
      const bool current = rows[static_cast<std::size_t>(cell.event)] == currentRow;
      if (!(cell.day < 0 || current || rect.intersects(near))) {
        delete cell.item;
        cell.item = nullptr;
        continue;
      }
      if (cell.item == nullptr) {
        cell.item = makeAccessibleCell(cell);
        if (cell.item == nullptr) continue;
        made = true;
      }
      const QPointF origin = cell.item->parentItem()->position();
      cell.item->setPosition(QPointF(rect.topLeft()) - origin);
      cell.item->setSize(QSizeF(rect.size()));
      // Only what is drawn in the part of the day scrolled to is visible.
      cell.item->setVisible(cell.day < 0 || rect.intersects(grid));
      if (QObject* accessible = qmlAttachedPropertiesObject(cell.item, accessibleAttached, false))
        accessible->setProperty("selected", current);
    }
    if (made) orderAccessibleCells();
  }

  // Keeps each day's cell items in keyboard order, new ones among the old.
  void orderAccessibleCells() {
    QQuickItem* previous = nullptr;
    int column = -1;
    for (const auto& cell : accessibleCells) {
      if (cell.item == nullptr) continue;
      if (cell.column != column) {
        column = cell.column;
        const QList<QQuickItem*> children = cell.item->parentItem()->childItems();
        if (children.front() != cell.item) cell.item->stackBefore(children.front());
      } else {
        cell.item->stackAfter(previous);
      }
      previous = cell.item;
    }
  }

  // ---- editing ----
  bool canEdit(int row) const {
    if (!editable || !model || row < 0 || row >= model->rowCount()) return false;
    return !isReadOnly(model->index(row, 0));
  }

  // flags() without Qt::ItemIsEditable mark an event read-only, but QML's
  // ListModel gives no flag to any element: there a role readOnly does.
  bool isReadOnly(const QModelIndex& index) const {
    // (A ListModel must not be asked for a role it lacks below 0: it reads out of bounds.)
    if (model->inherits("QQmlListModel"))
      return roles.readOnly >= 0 && toBool(index.data(roles.readOnly));
    return !(model->flags(index) & Qt::ItemIsEditable);
  }

  // Writes a date-time in the form the model holds the role in.
  bool write(const QModelIndex& index, int role, const QDateTime& value, bool allDay) {
    const QVariant old = index.data(role);
    if (old.metaType().id() == QMetaType::QString)
      return model->setData(
          index,
          allDay ? value.date().toString(Qt::ISODate)
                 : value.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
          role);
    return model->setData(index, value, role);
  }

  void commit(int row, const QDateTime& start, const QDateTime& end, bool allDay) {
    const QModelIndex index = model->index(row, 0);
    const QDateTime oldStart = toDateTime(index.data(roles.start));
    const QDateTime oldEnd = toDateTime(index.data(roles.end));
    QPersistentModelIndex kept(index);
    bool ok = true;
    if (start != oldStart) ok = write(index, roles.start, start, allDay);
    if (ok && kept.isValid() && end != oldEnd) ok = write(kept, roles.end, end, allDay);
    if (!ok) {
      emit q->editRefused(row);
      return;
    }
    emit q->editCommitted(row, oldStart, oldEnd, start, end);
  }

  // Ctrl+arrows and Shift+Up/Down on the current event; true when handled.
  bool editKey(QKeyEvent* event) {
    if (!editable) return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
      if (!canEdit(currentRow)) return false;
      emit q->deleteRequested(currentRow);
      return true;
    }
    const bool move = modifiers == Qt::ControlModifier;
    const bool resize = modifiers == Qt::ShiftModifier;
    if ((!move && !resize) || !canEdit(currentRow)) return false;
    int dayStep = 0;
    int minutes = 0;
    switch (event->key()) {
      case Qt::Key_Up:
        minutes = -snapMinutes;
        break;
      case Qt::Key_Down:
        minutes = snapMinutes;
        break;
      case Qt::Key_Left:
        dayStep = rightToLeft() ? 1 : -1;
        break;
      case Qt::Key_Right:
        dayStep = rightToLeft() ? -1 : 1;
        break;
      default:
        return false;
    }
    if (resize && dayStep != 0) return false;
    const QModelIndex index = model->index(currentRow, 0);
    const QDateTime start = toDateTime(index.data(roles.start));
    if (!start.isValid()) return false;
    const QDateTime end =
        toDateTime(index.data(roles.end)).isValid() ? toDateTime(index.data(roles.end)) : start;
    const bool allDay = toBool(index.data(roles.allDay));
    QDateTime newStart = start;
    QDateTime newEnd = end;
    if (move) {
      if (allDay) {
        newStart = start.addDays(dayStep);
        newEnd = end.addDays(dayStep);
      } else {
        newStart = start.addDays(dayStep).addSecs(minutes * 60);
        newEnd = newStart.addSecs(start.secsTo(end));
      }
    } else if (allDay) {
      newEnd = end.addDays(minutes > 0 ? 1 : -1);
      if (newEnd.date() <= start.date()) newEnd = end;
    } else {
      newEnd = end.addSecs(minutes * 60);
      if (start.secsTo(newEnd) < snapMinutes * 60) newEnd = end;
    }
    const int row = currentRow;
    if (newStart != start || newEnd != end) commit(row, newStart, newEnd, allDay);
    if (dayStep != 0)
      cursorDay = std::clamp(cursorDay + (rightToLeft() ? -dayStep : dayStep), 0, days - 1);
    q->setCurrentRow(row);
    return true;
  }

  // ---- pinch ----
  void makeGestures() {
    QQmlEngine* engine = qmlEngine(q);
    if (engine == nullptr || gestures != nullptr) return;
    QQmlComponent component(engine);
    component.setData(
        QByteArrayLiteral(
            "import QtQuick\n"
            "Item {\n"
            "  id: gestures\n"
            "  property Item view\n"
            "  anchors.fill: parent\n"
            "  PinchHandler {\n"
            "    target: null\n"
            "    property real startHeight: 48\n"
            "    property real startScale: 1\n"
            "    onActiveChanged: if (active) { startHeight = gestures.view.hourHeight;"
            " startScale = scale }\n"
            "    onScaleChanged: if (active && startScale > 0)"
            " gestures.view.hourHeight = Math.round(startHeight * scale / startScale)\n"
            "  }\n"
            "}\n"),
        QUrl(QStringLiteral("qrc:/hebdora/quick/Gestures.qml")));
    if (!component.isReady()) {
      qWarning("Hebdora.WeekView: %s", qPrintable(component.errorString()));
      return;
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("view"), QVariant::fromValue(static_cast<QQuickItem*>(q)));
    QObject* object = component.createWithInitialProperties(properties, qmlContext(q));
    gestures = qobject_cast<QQuickItem*>(object);
    if (gestures == nullptr) {
      delete object;
      return;
    }
    gestures->setObjectName(QStringLiteral("hebdora_gestures"));
    gestures->setParent(q);
    gestures->setParentItem(q);
  }

  // ---- now line ----
  void updateNowTimer() {
    if (!showNowLine || !q->isVisible() || dayOf(today()) < 0) {
      nowTimer.stop();
      return;
    }
    const int intoMinute = QTime::currentTime().msecsSinceStartOfDay() % 60000;
    nowTimer.start(60000 - intoMinute + 20);
  }

  // ---- keyboard ----
  // The events of a day in keyboard order: its bars by lane, then its timed
  // pieces by time.
  std::vector<int> stops(int day) const {
    std::vector<int> result;
    std::vector<const agenda::Bar*> dayBars;
    for (const auto& bar : layout.bars)
      if (bar.firstDay <= day && day <= bar.lastDay && bar.lane < drawnLanes())
        dayBars.push_back(&bar);
    std::sort(dayBars.begin(), dayBars.end(),
              [](const agenda::Bar* a, const agenda::Bar* b) { return a->lane < b->lane; });
    for (const agenda::Bar* bar : dayBars) result.push_back(static_cast<int>(bar->event));
    for (const auto& piece : layout.pieces)
      if (piece.day == day) result.push_back(static_cast<int>(piece.event));
    return result;
  }
  int cursorDay = 0;

  void moveTo(int event, int day) {
    cursorDay = day;
    if (event < 0) return;
    q->setCurrentRow(rows[static_cast<std::size_t>(event)]);
    // Into view.
    const Geometry g = geometry();
    for (const auto& piece : layout.pieces)
      if (static_cast<int>(piece.event) == event && piece.day == day) {
        const QRect rect = pieceRect(g, piece);
        if (rect.top() < g.gridTop())
          setScroll(scroll - (g.gridTop() - rect.top()));
        else if (rect.bottom() >= g.size.height())
          setScroll(scroll +
                    std::min(rect.bottom() - g.size.height() + 1, rect.top() - g.gridTop()));
      }
  }
};

// ---- QuickWeekView --------------------------------------------------------------------------

QuickWeekView::QuickWeekView(QQuickItem* parent)
    : QQuickItem(parent), d(std::make_unique<Private>(this)) {
  setFlag(ItemHasContents);
  setFlag(ItemIsFocusScope, false);
  setActiveFocusOnTab(true);
  setAcceptedMouseButtons(Qt::LeftButton);
  setImplicitSize(700, 500);
  d->flickTimer.setInterval(16);
  connect(&d->flickTimer, &QTimer::timeout, this, [this] { d->flickStep(); });
  d->nowTimer.setSingleShot(true);
  connect(&d->nowTimer, &QTimer::timeout, this, [this] {
    update();
    d->updateNowTimer();
  });
  d->gridClip = new QQuickItem(this);
  d->gridClip->setClip(true);
  d->laneClip = new QQuickItem(this);
  d->laneClip->setClip(true);
  d->applyWeek(d->today(), false);
}

QuickWeekView::~QuickWeekView() {
  for (const auto& connection : std::as_const(d->connections)) disconnect(connection);
}

QAbstractItemModel* QuickWeekView::model() const { return d->model; }

void QuickWeekView::setModel(QAbstractItemModel* model) {
  if (model == d->model) return;
  for (const auto& connection : std::as_const(d->connections)) disconnect(connection);
  d->connections.clear();
  d->model = model;
  d->currentRow = -1;
  if (model != nullptr) {
    // Model changes come in bursts (a ListModel filled element by element):
    // they are laid out once, before the next frame or the next question.
    auto relayout = [this] { d->schedule(); };
    auto& c = d->connections;
    c << connect(model, &QAbstractItemModel::rowsInserted, this, relayout);
    c << connect(model, &QAbstractItemModel::rowsRemoved, this, relayout);
    c << connect(model, &QAbstractItemModel::rowsMoved, this, relayout);
    c << connect(model, &QAbstractItemModel::dataChanged, this, relayout);
    c << connect(model, &QAbstractItemModel::layoutChanged, this, relayout);
    c << connect(model, &QAbstractItemModel::modelReset, this, [this] { d->schedule(); });
    c << connect(model, &QObject::destroyed, this, [this] {
      d->model = nullptr;
      d->relayout();
      emit modelChanged();
    });
  }
  d->findRoles();
  d->relayout();
  emit modelChanged();
}

QDate QuickWeekView::week() const { return d->week; }

void QuickWeekView::setWeek(QDate date) {
  if (!date.isValid()) {
    qWarning("Hebdora.WeekView: an invalid week is ignored");
    return;
  }
  d->applyWeek(date, true);
}

void QuickWeekView::showNextWeek() { setWeek(d->anchor.addDays(7)); }
void QuickWeekView::showPreviousWeek() { setWeek(d->anchor.addDays(-7)); }
void QuickWeekView::showToday() { setWeek(d->today()); }

int QuickWeekView::days() const { return d->days; }

void QuickWeekView::setDays(int days) {
  days = std::clamp(days, 1, 7);
  if (days == d->days) return;
  d->days = days;
  d->relayout();
  d->updateNowTimer();
  emit daysChanged(days);
}

Qt::DayOfWeek QuickWeekView::firstDayOfWeek() const { return d->effectiveFirstDay(); }

void QuickWeekView::setFirstDayOfWeek(Qt::DayOfWeek day) {
  if (day < Qt::Monday || day > Qt::Sunday) {
    qWarning("Hebdora.WeekView: firstDayOfWeek %d is not a day of the week", int(day));
    return;
  }
  const Qt::DayOfWeek before = d->effectiveFirstDay();
  d->firstDay = day;
  if (day == before) return;
  d->applyWeek(d->anchor, true);
  emit firstDayOfWeekChanged(day);
}

void QuickWeekView::resetFirstDayOfWeek() {
  const Qt::DayOfWeek before = d->effectiveFirstDay();
  d->firstDay.reset();
  if (d->effectiveFirstDay() == before) return;
  d->applyWeek(d->anchor, true);
  emit firstDayOfWeekChanged(d->effectiveFirstDay());
}

QTimeZone QuickWeekView::timeZone() const { return d->zone; }

void QuickWeekView::setTimeZone(const QTimeZone& zone) {
  if (!zone.isValid()) {
    qWarning("Hebdora.WeekView: an invalid time zone is ignored");
    return;
  }
  if (zone == d->zone) return;
  d->zone = zone;
  d->relayout();
  d->updateNowTimer();
  emit timeZoneChanged(zone);
}

void QuickWeekView::setTimeZoneId(const QString& id) { setTimeZone(QTimeZone(id.toUtf8())); }

QString QuickWeekView::timeZoneId() const { return QString::fromUtf8(d->zone.id()); }

QTime QuickWeekView::scrollTime() const {
  return d->scrollTime.isValid() ? d->scrollTime : d->workdayStart;
}

void QuickWeekView::setScrollTime(const QTime& time) {
  if (!time.isValid()) {
    qWarning("Hebdora.WeekView: an invalid scrollTime is ignored");
    return;
  }
  const QTime before = scrollTime();
  d->scrollTime = time;
  scrollToTime(time);
  if (time != before) emit scrollTimeChanged(time);
}

void QuickWeekView::scrollToTime(const QTime& time) {
  if (!time.isValid()) return;
  d->stopFlick();
  const int minute = time.msecsSinceStartOfDay() / 60000;
  d->setScroll(std::round(minute * d->hourHeight / 60.0));
}

int QuickWeekView::hourHeight() const { return d->hourHeight; }

void QuickWeekView::setHourHeight(int pixels) {
  pixels = std::clamp(pixels, kMinimumHourHeight, kMaximumHourHeight);
  if (pixels == d->hourHeight) return;
  // The minute at the top of the grid stays there.
  const qreal topMinute = d->scroll * 60.0 / d->hourHeight;
  d->hourHeight = pixels;
  d->scroll = 0;
  d->setScroll(topMinute * pixels / 60.0);
  d->positionDelegates();
  update();
  emit hourHeightChanged(pixels);
  emit contentYChanged();
}

QTime QuickWeekView::workdayStart() const { return d->workdayStart; }

void QuickWeekView::setWorkdayStart(const QTime& time) {
  if (!time.isValid()) {
    qWarning("Hebdora.WeekView: an invalid workdayStart is ignored");
    return;
  }
  if (time == d->workdayStart) return;
  const QTime scrollBefore = scrollTime();
  d->workdayStart = time;
  update();
  emit workdayStartChanged(time);
  if (scrollTime() != scrollBefore) emit scrollTimeChanged(scrollTime());
}

QTime QuickWeekView::workdayEnd() const { return d->workdayEnd; }

void QuickWeekView::setWorkdayEnd(const QTime& time) {
  if (!time.isValid()) {
    qWarning("Hebdora.WeekView: an invalid workdayEnd is ignored");
    return;
  }
  if (time == d->workdayEnd) return;
  d->workdayEnd = time;
  update();
  emit workdayEndChanged(time);
}

bool QuickWeekView::showWeekNumbers() const { return d->showWeekNumbers; }

void QuickWeekView::setShowWeekNumbers(bool show) {
  if (show == d->showWeekNumbers) return;
  d->showWeekNumbers = show;
  update();
  emit showWeekNumbersChanged(show);
}

bool QuickWeekView::showNowLine() const { return d->showNowLine; }

void QuickWeekView::setShowNowLine(bool show) {
  if (show == d->showNowLine) return;
  d->showNowLine = show;
  d->updateNowTimer();
  update();
  emit showNowLineChanged(show);
}

QLocale QuickWeekView::locale() const { return d->locale ? *d->locale : QLocale(); }

void QuickWeekView::setLocale(const QLocale& locale) {
  if (d->locale && *d->locale == locale) return;
  const Qt::DayOfWeek before = d->effectiveFirstDay();
  d->locale = locale;
  if (d->effectiveFirstDay() != before) {
    d->applyWeek(d->anchor, true);
    emit firstDayOfWeekChanged(d->effectiveFirstDay());
  }
  d->relayout();
  emit localeChanged();
}

void QuickWeekView::resetLocale() {
  if (!d->locale) return;
  const Qt::DayOfWeek before = d->effectiveFirstDay();
  d->locale.reset();
  if (d->effectiveFirstDay() != before) {
    d->applyWeek(d->anchor, true);
    emit firstDayOfWeekChanged(d->effectiveFirstDay());
  }
  d->relayout();
  emit localeChanged();
}

QQmlComponent* QuickWeekView::eventDelegate() const { return d->delegate; }

void QuickWeekView::setEventDelegate(QQmlComponent* component) {
  if (component == d->delegate) return;
  d->delegate = component;
  d->rebuildDelegates();
  update();
  emit eventDelegateChanged();
}

bool QuickWeekView::isEditable() const { return d->editable; }

void QuickWeekView::setEditable(bool editable) {
  if (editable == d->editable) return;
  d->editable = editable;
  emit editableChanged(editable);
}

int QuickWeekView::snapMinutes() const { return d->snapMinutes; }

void QuickWeekView::setSnapMinutes(int minutes) {
  minutes = std::clamp(minutes, 1, 24 * 60);
  if (minutes == d->snapMinutes) return;
  d->snapMinutes = minutes;
  emit snapMinutesChanged(minutes);
}

int QuickWeekView::currentRow() const {
  d->ensureLayout();
  return d->currentRow;
}

void QuickWeekView::setCurrentRow(int row) {
  d->ensureLayout();
  if (row >= 0 && d->eventOfRow(row) < 0) row = -1;  // only shown events can be current
  if (row == d->currentRow) return;
  d->currentRow = row;
  for (QQuickItem* item : d->delegateItems)
    if (QQmlContext* context = qmlContext(item))
      context->setContextProperty(
          QStringLiteral("isCurrent"),
          d->rows[static_cast<std::size_t>(item->property("hebdoraEvent").toInt())] == row);
  d->positionAccessible();
  update();
  emit currentRowChanged(row);
}

qreal QuickWeekView::contentY() const { return d->scroll; }
void QuickWeekView::setContentY(qreal pixels) {
  d->stopFlick();
  d->setScroll(pixels);
}
qreal QuickWeekView::maximumContentY() const {
  d->ensureLayout();
  return d->maximumScroll();
}
int QuickWeekView::shownEvents() const {
  d->ensureLayout();
  return static_cast<int>(d->events.size());
}

QDateTime QuickWeekView::dateTimeAt(const QPointF& point) const {
  d->ensureLayout();
  const Geometry g = d->geometry();
  const QPoint p = point.toPoint();
  const int day = g.dayAt(p.x());
  if (day < 0) return {};
  const QDate date = d->week.addDays(day);
  if (p.y() >= g.laneTop() && p.y() < g.gridTop()) return QDateTime(date, QTime(0, 0), d->zone);
  const int minute = g.minuteAt(p.y());
  if (minute < 0) return {};
  return QDateTime(date, QTime(minute / 60, minute % 60), d->zone);
}

int QuickWeekView::rowAt(const QPointF& point) const {
  d->ensureLayout();
  const int event = d->eventAt(point);
  return event < 0 ? -1 : d->rows[static_cast<std::size_t>(event)];
}

QVariantList QuickWeekView::eventRects(int row) const {
  d->ensureLayout();
  QVariantList result;
  const int event = d->eventOfRow(row);
  if (event < 0) return result;
  const Geometry g = d->geometry();
  for (const auto& bar : d->layout.bars)
    if (static_cast<int>(bar.event) == event && !d->barRect(g, bar).isEmpty())
      result << QRectF(d->barRect(g, bar));
  for (const auto& piece : d->layout.pieces)
    if (static_cast<int>(piece.event) == event) result << QRectF(d->pieceRect(g, piece));
  return result;
}

QRectF QuickWeekView::eventRect(int row) const {
  const QVariantList rects = eventRects(row);
  return rects.isEmpty() ? QRectF() : rects.first().toRectF();
}

void QuickWeekView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (!d->scrolledOnce && newGeometry.height() > 0 && isComponentComplete()) {
    d->scrolledOnce = true;
    scrollToTime(scrollTime());
  }
  d->clampScroll();
  d->positionDelegates();
  update();
}

void QuickWeekView::updatePolish() {
  if (d->dirty) d->relayout();
}

void QuickWeekView::componentComplete() {
  QQuickItem::componentComplete();
  d->rebuildDelegates();
  d->rebuildAccessible();
  d->makeGestures();
  if (height() > 0) {
    d->scrolledOnce = true;
    scrollToTime(scrollTime());
  }
}

void QuickWeekView::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemVisibleHasChanged || change == ItemSceneChange) d->updateNowTimer();
}

void QuickWeekView::releaseResources() { QQuickItem::releaseResources(); }

// ---- pointer ----

void QuickWeekView::mousePressEvent(QMouseEvent* event) {
  d->ensureLayout();
  forceActiveFocus(Qt::MouseFocusReason);
  d->stopFlick();
  d->pressAt = event->position();
  d->pressScroll = d->scroll;
  d->dragging = false;
  d->lastY = event->position().y();
  d->moveClock.start();
  event->accept();
}

void QuickWeekView::mouseMoveEvent(QMouseEvent* event) {
  if (!d->pressAt) return;
  const qreal dy = event->position().y() - d->pressAt->y();
  if (!d->dragging && std::abs(dy) >= QGuiApplication::styleHints()->startDragDistance()) {
    d->dragging = true;
    setKeepMouseGrab(true);
  }
  if (!d->dragging) return;
  d->setScroll(d->pressScroll - dy);
  const qint64 ms = d->moveClock.restart();
  if (ms > 0) {
    const qreal now = (d->lastY - event->position().y()) * 1000.0 / static_cast<qreal>(ms);
    d->velocity = 0.6 * now + 0.4 * d->velocity;
  }
  d->lastY = event->position().y();
}

void QuickWeekView::mouseReleaseEvent(QMouseEvent* event) {
  const bool dragged = d->dragging;
  d->pressAt.reset();
  d->dragging = false;
  setKeepMouseGrab(false);
  if (dragged) {
    // Let go while still moving: the grid flicks on.
    if (std::abs(d->velocity) > 100 && d->moveClock.elapsed() < 100) {
      d->flickClock.start();
      d->flickTimer.start();
    } else {
      d->velocity = 0;
    }
    return;
  }
  const int row = rowAt(event->position());
  if (row >= 0) {
    setCurrentRow(row);
    d->cursorDay = std::max(0, d->geometry().dayAt(static_cast<int>(event->position().x())));
    emit clicked(row);
    return;
  }
  const QDateTime at = dateTimeAt(event->position());
  if (at.isValid()) emit dateTimeClicked(at);
}

void QuickWeekView::mouseDoubleClickEvent(QMouseEvent* event) {
  d->ensureLayout();
  event->accept();
  const int row = rowAt(event->position());
  if (row >= 0) {
    emit activated(row);
    return;
  }
  if (!d->editable) return;
  const QDateTime at = dateTimeAt(event->position());
  if (!at.isValid()) return;
  if (event->position().y() < d->geometry().gridTop()) {
    emit createRequested(at, at.addDays(1), true);
    return;
  }
  const int minute = at.time().hour() * 60 + at.time().minute();
  const int slot = minute / d->snapMinutes * d->snapMinutes;
  const QDateTime start(at.date(), QTime(0, 0).addSecs(slot * 60), d->zone);
  emit createRequested(start, start.addSecs(3600), false);
}

void QuickWeekView::wheelEvent(QWheelEvent* event) {
  d->ensureLayout();
  d->stopFlick();
  const QPoint angle = event->angleDelta();
  if (event->modifiers() & Qt::ControlModifier) {
    // Zoom around the pointer: the minute under it stays under it.
    const Geometry g = d->geometry();
    const qreal y = event->position().y() - g.gridTop();
    const qreal minute = (y + d->scroll) * 60.0 / d->hourHeight;
    const int steps = angle.y() / 120;
    int pixels = d->hourHeight;
    for (int i = 0; i < std::abs(steps); ++i)
      pixels = steps > 0 ? pixels * 5 / 4 + 1 : pixels * 4 / 5;
    setHourHeight(pixels);
    d->setScroll(minute * d->hourHeight / 60.0 - y);
    event->accept();
    return;
  }
  const QPoint pixels = event->pixelDelta();
  const qreal delta = !pixels.isNull() ? pixels.y() : angle.y() / 120.0 * d->hourHeight;
  d->setScroll(d->scroll - delta);
  event->accept();
}

// ---- keyboard ----

void QuickWeekView::keyPressEvent(QKeyEvent* event) {
  d->ensureLayout();
  if (d->editKey(event)) {
    event->accept();
    return;
  }
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  int day = std::clamp(d->cursorDay, 0, d->days - 1);
  const int current = d->eventOfRow(d->currentRow);
  const std::vector<int> here = d->stops(day);
  const auto at = std::find(here.begin(), here.end(), current);
  const int step = d->rightToLeft() ? -1 : 1;
  auto startOf = [&](int e) {
    for (const auto& piece : d->layout.pieces)
      if (static_cast<int>(piece.event) == e && piece.day == day) return piece.startMinute;
    return -1;  // a bar
  };
  // The event of another day nearest to the current one's start.
  auto sameTimeOn = [&](int other) {
    const std::vector<int> there = d->stops(other);
    if (there.empty()) return -1;
    const int minute = current >= 0 ? startOf(current) : -1;
    int best = there.front();
    int bestDistance = INT_MAX;
    for (const int e : there) {
      int start = -1;
      for (const auto& piece : d->layout.pieces)
        if (static_cast<int>(piece.event) == e && piece.day == other) start = piece.startMinute;
      const int distance = std::abs(start - minute);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = e;
      }
    }
    return best;
  };
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (here.empty()) break;
      std::ptrdiff_t i = at == here.end() ? -1 : at - here.begin();
      i = event->key() == Qt::Key_Down
              ? (i < 0 ? 0 : std::min<std::ptrdiff_t>(i + 1, here.size() - 1))
              : (i < 0 ? 0 : std::max<std::ptrdiff_t>(i - 1, 0));
      d->moveTo(here[static_cast<std::size_t>(i)], day);
      break;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const int other =
          std::clamp(day + (event->key() == Qt::Key_Right ? step : -step), 0, d->days - 1);
      if (other == day) break;
      d->cursorDay = other;
      const int e = sameTimeOn(other);
      if (e >= 0)
        d->moveTo(e, other);
      else
        setCurrentRow(-1);
      break;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
      const bool home = event->key() == Qt::Key_Home;
      if (ctrl) day = home ? 0 : d->days - 1;
      const std::vector<int> list = d->stops(day);
      d->cursorDay = day;
      if (!list.empty())
        d->moveTo(home ? list.front() : list.back(), day);
      else
        setCurrentRow(-1);
      break;
    }
    case Qt::Key_PageUp:
      showPreviousWeek();
      break;
    case Qt::Key_PageDown:
      showNextWeek();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (d->currentRow >= 0) emit activated(d->currentRow);
      break;
    default:
      QQuickItem::keyPressEvent(event);
      return;
  }
  event->accept();
}

void QuickWeekView::focusInEvent(QFocusEvent* event) {
  QQuickItem::focusInEvent(event);
  update();
}

void QuickWeekView::focusOutEvent(QFocusEvent* event) {
  QQuickItem::focusOutEvent(event);
  update();
}

// ---- scene graph ----

namespace {

struct Painter {
  QQuickWindow* window;
  RootNode* root;
  qreal dpr;

  void rect(QSGNode* parent, const QRectF& r, const QColor& color) const {
    if (r.isEmpty()) return;
    QSGRectangleNode* node = window->createRectangleNode();
    node->setRect(r);
    node->setColor(color);
    parent->appendChildNode(node);
  }

  // A texture painted once per key and kept while it is used each frame.
  template <typename Paint>
  void image(QSGNode* parent, const QRectF& r, const QString& key, Paint paint) const {
    if (r.width() < 1 || r.height() < 1) return;
    const QSize pixels(static_cast<int>(std::ceil(r.width() * dpr)),
                       static_cast<int>(std::ceil(r.height() * dpr)));
    const QString fullKey = key + QChar(0x1f) + QString::number(pixels.width()) + QChar('x') +
                            QString::number(pixels.height());
    QSGTexture*& texture = root->textures[fullKey];
    if (texture == nullptr) {
      QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
      picture.setDevicePixelRatio(dpr);
      picture.fill(Qt::transparent);
      QPainter painter(&picture);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::TextAntialiasing);
      paint(painter, QRectF(QPointF(0, 0), r.size()));
      painter.end();
      texture = window->createTextureFromImage(picture);
    }
    root->used.insert(fullKey);
    QSGImageNode* node = window->createImageNode();
    node->setTexture(texture);
    node->setOwnsTexture(false);
    node->setRect(r);
    node->setFiltering(QSGTexture::Linear);
    parent->appendChildNode(node);
  }

  void text(QSGNode* parent, const QRectF& r, const QString& text, const QFont& font,
            const QColor& color, int flags) const {
    const QString key = QStringLiteral("t") + font.key() + QChar(0x1f) + color.name() +
                        QChar(0x1f) + QString::number(flags) + QChar(0x1f) + text;
    image(parent, r, key, [&](QPainter& painter, const QRectF& area) {
      painter.setFont(font);
      painter.setPen(color);
      const QString shown =
          QFontMetrics(font).elidedText(text, Qt::ElideRight, static_cast<int>(area.width()));
      painter.drawText(area, flags, shown);
    });
  }
};

void clearChildren(QSGNode* node) {
  while (QSGNode* child = node->firstChild()) {
    node->removeChildNode(child);
    delete child;
  }
}

}  // namespace

QSGNode* QuickWeekView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* root = static_cast<RootNode*>(old);
  if (root == nullptr) root = new RootNode;
  clearChildren(root);
  root->used.clear();
  QQuickWindow* win = window();
  if (win == nullptr || width() <= 0 || height() <= 0) return root;
  const Painter p{win, root, win->effectiveDevicePixelRatio()};

  const QPalette palette = QGuiApplication::palette();
  const QColor base = palette.color(QPalette::Base);
  const QColor text = palette.color(QPalette::Text);
  const QColor highlight = palette.color(QPalette::Highlight);
  const QColor window = palette.color(QPalette::Window);
  auto mix = [](const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
  };
  const QColor offHours = mix(base, text, 0.05);
  const QColor line = mix(base, text, 0.3);
  const QColor halfLine = mix(base, text, 0.12);
  const QColor muted = mix(base, text, 0.65);
  const QFont font = d->font();
  QFont bold = font;
  bold.setBold(true);
  const Geometry g = d->geometry();
  const QLocale locale = this->locale();
  const QRect grid = g.gridArea();

  p.rect(root, boundingRect(), base);

  // The grid, clipped to its area.
  auto* clip = new QSGClipNode;
  clip->setIsRectangular(true);
  clip->setClipRect(QRectF(grid));
  root->appendChildNode(clip);
  const int workStart = d->workdayStart.msecsSinceStartOfDay() / 60000;
  const int workEnd = d->workdayEnd.msecsSinceStartOfDay() / 60000;
  p.rect(clip, QRectF(grid), offHours);
  if (workEnd > workStart)
    for (int day = 0; day < d->days; ++day) {
      const QDate date = d->week.addDays(day);
      if (date.dayOfWeek() >= Qt::Saturday) continue;
      const int top = g.minuteToY(workStart);
      p.rect(
          clip,
          QRectF(g.dayLeft(day), top, g.dayRight(day) - g.dayLeft(day), g.minuteToY(workEnd) - top),
          base);
    }
  for (int hour = 0; hour < 24; ++hour) {
    p.rect(clip, QRectF(grid.left(), g.minuteToY(hour * 60), grid.width(), 1), line);
    p.rect(clip, QRectF(grid.left(), g.minuteToY(hour * 60 + 30), grid.width(), 1), halfLine);
  }
  for (int day = 1; day < d->days; ++day)
    p.rect(root, QRectF(g.rightToLeft ? g.dayRight(day) : g.dayLeft(day), 0, 1, g.size.height()),
           line);

  const bool focused = hasActiveFocus();
  auto paintEvent = [&](QSGNode* parent, const QRect& rect, int event, bool bar, bool before,
                        bool after) {
    const agenda::Event& data = d->events[static_cast<std::size_t>(event)];
    const bool current = d->rows[static_cast<std::size_t>(event)] == d->currentRow;
    const QColor fill = current ? highlight : d->colors[static_cast<std::size_t>(event)];
    const QColor ink = EventDelegate::textColorOn(fill);
    const QString time = d->timeText(data);
    const QString title = QString::fromStdString(data.title);
    const QString location = QString::fromStdString(data.location);
    const QString key =
        QStringLiteral("e") + fill.name() + QChar(0x1f) + time + QChar(0x1f) + title + QChar(0x1f) +
        location + QChar(0x1f) +
        QString::number(int(bar) | int(before) << 1 | int(after) << 2 | int(g.rightToLeft) << 3);
    const QRectF box = QRectF(rect).adjusted(1, 1, -1, -1);
    p.image(parent, box, key, [&](QPainter& painter, const QRectF& area) {
      // Texts start at the leading side: the right one in a right-to-left locale.
      painter.setLayoutDirection(g.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
      painter.setPen(Qt::NoPen);
      painter.setBrush(fill);
      painter.drawRoundedRect(area, 3, 3);
      painter.setPen(ink);
      const QFontMetrics metrics(font);
      const QRectF inner = area.adjusted(4, 2, -4, -2);
      if (bar) {
        painter.setFont(font);
        const QString shown = (before ? QStringLiteral("◂ ") : QString()) + title;
        painter.drawText(inner, Qt::AlignVCenter | Qt::AlignLeading,
                         metrics.elidedText(shown, Qt::ElideRight, int(inner.width())));
        return;
      }
      qreal y = inner.top();
      painter.setFont(font);
      const auto lineOf = [&](const QString& line, const QFont& f) {
        if (y + metrics.height() > inner.bottom() + 1 && y > inner.top()) return;
        painter.setFont(f);
        painter.drawText(QRectF(inner.left(), y, inner.width(), metrics.height()),
                         Qt::AlignLeading | Qt::AlignTop,
                         QFontMetrics(f).elidedText(line, Qt::ElideRight, int(inner.width())));
        y += metrics.height();
      };
      if (inner.height() < 2 * metrics.height()) {
        // Too short for two lines: time and title on one.
        lineOf(time + QLatin1Char(' ') + title, font);
        return;
      }
      lineOf(time, font);
      lineOf(title, bold);
      if (!location.isEmpty()) lineOf(location, font);
    });
    if (current && focused) {
      const QRectF f = box;
      p.rect(parent, QRectF(f.left(), f.top(), f.width(), kFocusWidth), text);
      p.rect(parent, QRectF(f.left(), f.bottom() - kFocusWidth, f.width(), kFocusWidth), text);
      p.rect(parent, QRectF(f.left(), f.top(), kFocusWidth, f.height()), text);
      p.rect(parent, QRectF(f.right() - kFocusWidth, f.top(), kFocusWidth, f.height()), text);
    }
  };

  const bool drawEvents = !d->delegate;
  if (drawEvents)
    for (const auto& piece : d->layout.pieces) {
      const QRect rect = d->pieceRect(g, piece);
      if (!rect.intersects(grid)) continue;
      paintEvent(clip, rect, static_cast<int>(piece.event), false, piece.continuesBefore,
                 piece.continuesAfter);
    }
  // Now.
  const QDateTime now = QDateTime::currentDateTime().toTimeZone(d->zone);
  const int today = d->dayOf(now.date());
  if (d->showNowLine && today >= 0) {
    const int y = g.minuteToY(now.time().msecsSinceStartOfDay() / 60000);
    p.rect(clip, QRectF(g.dayLeft(today), y - 1, g.dayRight(today) - g.dayLeft(today), 2),
           QColor(0xd6, 0x2d, 0x20));
  }

  // The fixed parts: headings, the lane, the time labels.
  p.rect(root, QRectF(0, 0, g.size.width(), g.gridTop()), window);
  p.rect(root, QRectF(0, g.gridTop() - 1, g.size.width(), 1), line);
  const QString dateFormat = dayMonthFormat(locale);
  for (int day = 0; day < d->days; ++day) {
    const QDate date = d->week.addDays(day);
    const QRectF cell(g.dayLeft(day) + 2, 0, g.dayRight(day) - g.dayLeft(day) - 4, g.headerHeight);
    const QString longText = locale.dayName(date.dayOfWeek(), QLocale::ShortFormat) +
                             QLatin1Char(' ') + locale.toString(date, dateFormat);
    const QString heading = QFontMetrics(font).horizontalAdvance(longText) <= cell.width()
                                ? longText
                                : locale.toString(date, dateFormat);
    const bool isToday = date == now.date();
    p.text(root, cell, heading, isToday ? bold : font, isToday ? highlight : text, Qt::AlignCenter);
    if (isToday) p.rect(root, QRectF(cell.left(), g.headerHeight - 3, cell.width(), 3), highlight);
  }
  if (d->showWeekNumbers) {
    const QRect corner(g.rightToLeft ? g.daysRight() : 0, 0, g.timeColumnWidth, g.headerHeight);
    p.text(root, corner, tr("W%1").arg(d->week.weekNumber()), font, muted, Qt::AlignCenter);
  }
  if (drawEvents)
    for (const auto& bar : d->layout.bars) {
      const QRect rect = d->barRect(g, bar);
      if (rect.isEmpty()) continue;
      paintEvent(root, rect, static_cast<int>(bar.event), true, bar.continuesBefore,
                 bar.continuesAfter);
    }
  if (d->layout.lanes > kMaximumLaneRows)
    for (int day = 0; day < d->days; ++day)
      if (const int hidden = d->hiddenBars(day); hidden > 0)
        p.text(root,
               QRectF(g.dayLeft(day) + 4, g.laneRowTop(kMaximumLaneRows - 1),
                      g.dayRight(day) - g.dayLeft(day) - 8, g.laneRowHeight),
               tr("+%1").arg(hidden), font, muted, Qt::AlignLeading | Qt::AlignVCenter);

  auto* labels = new QSGClipNode;
  labels->setIsRectangular(true);
  const QRect timeArea = g.timeColumnArea();
  labels->setClipRect(QRectF(timeArea));
  root->appendChildNode(labels);
  p.rect(labels, QRectF(timeArea), window);
  const int lineHeight = QFontMetrics(font).height();
  for (int hour = 1; hour < 24; ++hour) {
    const int y = g.minuteToY(hour * 60);
    if (y + lineHeight < timeArea.top() || y - lineHeight > timeArea.bottom()) continue;
    p.text(labels,
           QRectF(timeArea.left() + 2, y - lineHeight / 2, timeArea.width() - 8, lineHeight),
           d->timeLabel(hour), font, muted,
           (g.rightToLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
  }

  // Textures not used this frame go.
  for (auto it = root->textures.begin(); it != root->textures.end();) {
    if (!root->used.contains(it.key())) {
      delete it.value();
      it = root->textures.erase(it);
    } else {
      ++it;
    }
  }
  return root;
}

}  // namespace hebdora
