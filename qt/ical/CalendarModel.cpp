// SPDX-License-Identifier: MIT
#include "hebdora/qt/CalendarModel.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <vector>

#include "hebdora/qt/EventRoles.h"

namespace hebdora {

namespace {

constexpr int kMaxDays = 366;
// 1970-01-01, the epoch of std::chrono's local clock, as a Julian day.
constexpr qint64 kEpochJulianDay = 2440588;

bool InYears(const QDate& date) {
  return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

agenda::LocalDate ToLocalDate(const QDate& date) {
  return agenda::LocalDate{std::chrono::days{date.toJulianDay() - kEpochJulianDay}};
}

// The wall clock t of zone as a QDateTime of that zone.
QDateTime ToDateTime(agenda::LocalTime t, const QTimeZone& zone) {
  const auto day = std::chrono::floor<std::chrono::days>(t);
  const auto seconds = (t - day).count();
  const QDate date = QDate::fromJulianDay(day.time_since_epoch().count() + kEpochJulianDay);
  const QTime time(static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                   static_cast<int>(seconds % 60));
  return QDateTime(date, time, zone);
}

// The zone's name as the calendar library reads it: an IANA id, or for a
// zone at a whole number of hours from UTC the Etc/GMT name of that offset
// (whose sign is POSIX's, the reverse of ISO's). Empty when there is none.
std::string ZoneName(const QTimeZone& zone) {
  if (!zone.isValid()) return {};
  const QByteArray id = zone.id();
  if (id == "UTC" || id.startsWith("Etc/")) return id.toStdString();
  if (id.startsWith("UTC")) {
    const int offset = zone.offsetFromUtc(QDateTime::currentDateTimeUtc());
    if (offset % 3600 != 0 || offset / 3600 < -12 || offset / 3600 > 14) return {};
    const int hours = offset / 3600;
    if (hours == 0) return "UTC";
    return "Etc/GMT" + std::string(hours > 0 ? "-" : "+") +
           std::to_string(hours > 0 ? hours : -hours);
  }
  return id.toStdString();
}

// A moment as the wall clock of zone.
agenda::LocalTime ToLocalTime(const QDateTime& moment, const QTimeZone& zone) {
  const QDateTime there = moment.toTimeZone(zone);
  const auto day = std::chrono::days{there.date().toJulianDay() - kEpochJulianDay};
  return agenda::LocalTime{day} + std::chrono::seconds{there.time().msecsSinceStartOfDay() / 1000};
}

bool SameEvent(const agenda::Event& a, const agenda::Event& b) {
  return a.id == b.id && a.start == b.start && a.end == b.end && a.allDay == b.allDay &&
         a.title == b.title && a.location == b.location && a.calendar == b.calendar &&
         a.color == b.color && a.readOnly == b.readOnly;
}

QStringList ProblemLines(const std::vector<ical::Problem>& problems, std::size_t from) {
  QStringList lines;
  for (std::size_t i = from; i < problems.size(); ++i)
    lines << QString::fromStdString(problems[i].Text());
  return lines;
}

// Receives the notify signals of a followed view, whatever their arguments.
class ViewFollower : public QObject {
  Q_OBJECT

 public:
  std::function<void()> onChange;

 public Q_SLOTS:
  void changed() {
    if (onChange) onChange();
  }
};

}  // namespace

class CalendarModel::Private {
 public:
  ical::CalendarSet m_calendars;
  ical::RangeOptions m_options;
  QDate m_first;
  int m_days = 7;
  QTimeZone m_zone = QTimeZone::systemTimeZone();
  std::string m_zoneName;
  std::vector<agenda::Event> m_events;
  std::vector<ical::SeriesCut> m_cuts;
  std::size_t m_leftOut = 0;
  QStringList m_ownProblems;  // problems of refreshes, beside those of the loads
  EditScope m_scope = ThisOccurrence;
  QPointer<QObject> m_view;
  QList<QMetaObject::Connection> m_viewConnections;
  ViewFollower m_follower;  // the receiver of the followed view's signals

  // The occurrences of the shown range; an error leaves none and is
  // reported, since a refresh runs from signals of the view.
  void refresh(CalendarModel& model) {
    model.beginResetModel();
    m_events.clear();
    m_cuts.clear();
    m_leftOut = 0;
    QString failure;
    try {
      ical::RangeOptions options = m_options;
      options.Zone = m_zoneName;
      ical::RangeResult result = m_calendars.Events(ToLocalDate(m_first), m_days, options);
      m_events = std::move(result.Events);
      m_cuts = std::move(result.Cuts);
      m_leftOut = result.LeftOut;
    } catch (const std::exception& e) {
      m_events.clear();
      failure = QString::fromUtf8(e.what());
    }
    model.endResetModel();
    if (!failure.isEmpty()) {
      const QString line = QStringLiteral("cannot show the calendars: ") + failure;
      m_ownProblems << line;
      emit model.problemsReported({line});
    }
    emit model.refreshed();
    if (!m_cuts.empty() || m_leftOut > 0) {
      QStringList lines;
      for (const ical::SeriesCut& cut : m_cuts)
        lines << QString::fromStdString(cut.Text(m_options.MaxOccurrencesPerEvent));
      emit model.eventsCut(lines, static_cast<int>(m_leftOut));
    }
  }

  // After an edit: when the same occurrences are shown (by id), the rows are
  // put in their new order with their persistent indexes and the changed
  // ones reported; else the model is reset.
  void update(CalendarModel& model) {
    std::vector<agenda::Event> events;
    RangeResultParts parts;
    try {
      ical::RangeOptions options = m_options;
      options.Zone = m_zoneName;
      ical::RangeResult result = m_calendars.Events(ToLocalDate(m_first), m_days, options);
      events = std::move(result.Events);
      parts.cuts = std::move(result.Cuts);
      parts.leftOut = result.LeftOut;
    } catch (const std::exception&) {
      refresh(model);
      return;
    }
    QHash<QString, int> newRow;
    for (std::size_t i = 0; i < events.size(); ++i)
      newRow.insert(QString::fromStdString(events[i].id), static_cast<int>(i));
    bool same =
        events.size() == m_events.size() && newRow.size() == static_cast<int>(events.size());
    for (std::size_t i = 0; same && i < m_events.size(); ++i)
      same = newRow.contains(QString::fromStdString(m_events[i].id));
    if (!same) {
      refresh(model);
      return;
    }
    emit model.layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = model.persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& index : before) {
      const int row =
          newRow.value(QString::fromStdString(m_events[static_cast<std::size_t>(index.row())].id));
      after << model.index(row, index.column());
    }
    std::vector<agenda::Event> old = std::move(m_events);
    m_events = std::move(events);
    m_cuts = std::move(parts.cuts);
    m_leftOut = parts.leftOut;
    model.changePersistentIndexList(before, after);
    emit model.layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    for (const agenda::Event& e : old) {
      const int row = newRow.value(QString::fromStdString(e.id));
      if (!SameEvent(e, m_events[static_cast<std::size_t>(row)]))
        emit model.dataChanged(model.index(row, 0), model.index(row, 0));
    }
    emit model.refreshed();
  }

  struct RangeResultParts {
    std::vector<ical::SeriesCut> cuts;
    std::size_t leftOut = 0;
  };

  // Takes range and zone from the followed view; a zone the calendars cannot
  // be shown in is reported and the model keeps its own.
  void takeFromView(CalendarModel& model) {
    if (!m_view) return;
    const QTimeZone zone = m_view->property("timeZone").value<QTimeZone>();
    if (zone.isValid() && zone != m_zone) {
      const std::string name = ZoneName(zone);
      if (!name.empty() && Accepts(name)) {
        m_zone = zone;
        m_zoneName = name;
        emit model.timeZoneChanged(zone);
      } else {
        const QString line =
            QStringLiteral("cannot show the calendars in the zone ") + QString::fromUtf8(zone.id());
        m_ownProblems << line;
        emit model.problemsReported({line});
      }
    }
    const QDate first = m_view->property("week").toDate();
    const int days = m_view->property("days").toInt();
    if (InYears(first) && days >= 1 && days <= kMaxDays && InYears(first.addDays(days - 1)) &&
        (first != m_first || days != m_days)) {
      m_first = first;
      m_days = days;
      emit model.rangeChanged(first, days);
    }
  }

  // True when the calendar library takes name as a display zone.
  static bool Accepts(const std::string& name) {
    try {
      ical::RangeOptions options;
      options.Zone = name;
      ical::CalendarSet().Events(agenda::LocalDate{}, 1, options);
      return true;
    } catch (const ical::Error&) {
      return false;
    }
  }

  // A row of this model: valid, of this model, at the top level.
  bool holds(const QModelIndex& index, const CalendarModel& model) const {
    return index.isValid() && index.model() == &model && !index.parent().isValid() &&
           index.column() == 0 && index.row() >= 0 &&
           static_cast<std::size_t>(index.row()) < m_events.size();
  }

  void disconnectView() {
    for (const auto& c : m_viewConnections) QObject::disconnect(c);
    m_viewConnections.clear();
    m_view = nullptr;
  }
};

CalendarModel::CalendarModel(QObject* parent)
    : QAbstractListModel(parent), d(std::make_unique<Private>()) {
  const QDate today = QDate::currentDate();
  const int back = (today.dayOfWeek() - QLocale().firstDayOfWeek() + 7) % 7;
  d->m_first = today.addDays(-back);
  d->m_zoneName = ZoneName(d->m_zone);
  // A system zone without an IANA id: the library's own idea of the local zone.
  if (!Private::Accepts(d->m_zoneName)) d->m_zoneName.clear();
}

CalendarModel::~CalendarModel() { d->disconnectView(); }

namespace {

// The notify signal of object's property name, invalid when it has none.
QMetaMethod NotifySignal(const QObject& object, const char* name, QMetaType type) {
  const QMetaObject* meta = object.metaObject();
  const int index = meta->indexOfProperty(name);
  if (index < 0) return {};
  const QMetaProperty property = meta->property(index);
  if (property.metaType() != type || !property.hasNotifySignal()) return {};
  return property.notifySignal();
}

}  // namespace

int CalendarModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(d->m_events.size());
}

QVariant CalendarModel::data(const QModelIndex& index, int role) const {
  if (!d->holds(index, *this)) return {};
  const agenda::Event& e = d->m_events[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(e.title);
    case StartRole:
      return ToDateTime(e.start, d->m_zone);
    case EndRole:
      return ToDateTime(e.end, d->m_zone);
    case AllDayRole:
      return e.allDay;
    case CalendarRole:
      return QString::fromStdString(e.calendar);
    case ColorRole:
      if (!e.color) return {};
      return QColor::fromRgb(static_cast<QRgb>(*e.color & 0xFFFFFFu));
    case LocationRole:
      return QString::fromStdString(e.location);
    case UidRole:
      return QString::fromStdString(e.id);
    default:
      return {};
  }
}

QHash<int, QByteArray> CalendarModel::roleNames() const { return eventRoleNames(); }

Qt::ItemFlags CalendarModel::flags(const QModelIndex& index) const {
  if (!d->holds(index, *this)) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (!d->m_events[static_cast<std::size_t>(index.row())].readOnly) flags |= Qt::ItemIsEditable;
  return flags;
}

bool CalendarModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  return setItemData(index, {{role, value}});
}

bool CalendarModel::setItemData(const QModelIndex& index, const QMap<int, QVariant>& roles) {
  if (!d->holds(index, *this) || !(flags(index) & Qt::ItemIsEditable) || roles.isEmpty())
    return false;
  for (auto it = roles.begin(); it != roles.end(); ++it) {
    if (it.key() != StartRole && it.key() != EndRole && it.key() != AllDayRole) return false;
  }
  const agenda::Event& e = d->m_events[static_cast<std::size_t>(index.row())];
  const auto moment = [&](int role, agenda::LocalTime& out) {
    if (!roles.contains(role)) return true;
    const QDateTime t = roles.value(role).toDateTime();
    if (!t.isValid()) return false;
    out = ToLocalTime(t, d->m_zone);
    return true;
  };
  agenda::LocalTime start = e.start;
  agenda::LocalTime end = e.end;
  if (!moment(StartRole, start) || !moment(EndRole, end)) return false;
  bool allDay = e.allDay;
  if (roles.contains(AllDayRole)) {
    const QVariant v = roles.value(AllDayRole);
    if (!v.canConvert<bool>()) return false;
    allDay = v.toBool();
  }
  const bool startGiven = roles.contains(StartRole);
  const bool endGiven = roles.contains(EndRole);
  using std::chrono::days;
  using std::chrono::hours;
  if (startGiven && !endGiven) end = start + (e.end - e.start);
  if (allDay && !e.allDay && !endGiven) {
    // Into the all-day lane: the days it touches (at least its first).
    start = std::chrono::floor<days>(start);
    end = std::max<agenda::LocalTime>(std::chrono::ceil<days>(end), start + days{1});
  }
  if (!allDay && e.allDay && !endGiven) {
    if (!startGiven) start = std::chrono::floor<days>(start);
    end = start + hours{1};
  }
  if (end < start) return false;
  if (start == e.start && end == e.end && allDay == e.allDay) return true;
  const std::string id = e.id;
  try {
    d->m_calendars.MoveEvent(id, start, end, allDay,
                             d->m_scope == AllOccurrences ? ical::EditScope::AllOccurrences
                                                          : ical::EditScope::ThisOccurrence,
                             d->m_zoneName);
  } catch (const std::exception& error) {
    emit editFailed(QString::fromStdString(id), QString::fromUtf8(error.what()));
    return false;
  }
  d->update(*this);
  return true;
}

CalendarModel::EditScope CalendarModel::editScope() const noexcept { return d->m_scope; }

void CalendarModel::setEditScope(EditScope scope) {
  if (scope == d->m_scope) return;
  d->m_scope = scope;
  emit editScopeChanged(scope);
}

QString CalendarModel::createEvent(int calendar, const QDateTime& start, const QDateTime& end,
                                   bool allDay, const QString& title) {
  if (calendar < 0 || !start.isValid() || !end.isValid()) return {};
  ical::NewEvent event;
  event.Start = ToLocalTime(start, d->m_zone);
  event.End = ToLocalTime(end, d->m_zone);
  event.AllDay = allDay;
  event.Title = title.toStdString();
  try {
    const std::string id =
        d->m_calendars.CreateEvent(static_cast<std::size_t>(calendar), event, d->m_zoneName);
    d->refresh(*this);
    return QString::fromStdString(id);
  } catch (const std::exception& error) {
    emit editFailed({}, QString::fromUtf8(error.what()));
    return {};
  }
}

bool CalendarModel::removeEvent(const QModelIndex& index) {
  if (!d->holds(index, *this) || !(flags(index) & Qt::ItemIsEditable)) return false;
  const std::string id = d->m_events[static_cast<std::size_t>(index.row())].id;
  try {
    d->m_calendars.DeleteEvent(id, d->m_scope == AllOccurrences ? ical::EditScope::AllOccurrences
                                                                : ical::EditScope::ThisOccurrence);
  } catch (const std::exception& error) {
    emit editFailed(QString::fromStdString(id), QString::fromUtf8(error.what()));
    return false;
  }
  d->refresh(*this);
  return true;
}

bool CalendarModel::isModified() const {
  const auto& sources = d->m_calendars.Sources();
  return std::any_of(sources.begin(), sources.end(),
                     [](const ical::Source& s) { return s.Modified; });
}

bool CalendarModel::save(int calendar) {
  const auto& sources = d->m_calendars.Sources();
  if (calendar >= static_cast<int>(sources.size())) return false;
  bool saved = true;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (calendar >= 0 ? static_cast<int>(i) != calendar : !sources[i].Modified) continue;
    const ical::SaveResult result = d->m_calendars.Save(i);
    if (result.Saved()) continue;
    saved = false;
    const QString file = QString::fromStdString(result.File);
    const QString message = QString::fromStdString(result.Message);
    if (result.Outcome == ical::SaveResult::Status::Conflict) {
      emit saveConflict(static_cast<int>(i), file, message);
    } else {
      emit saveFailed(static_cast<int>(i), file, message);
    }
  }
  return saved;
}

const ical::CalendarSet& CalendarModel::calendars() const noexcept { return d->m_calendars; }

bool CalendarModel::addFile(const QString& path) {
  const std::size_t before = d->m_calendars.Problems().size();
  const bool loaded = d->m_calendars.AddFile(path.toStdString());
  const QStringList lines = ProblemLines(d->m_calendars.Problems(), before);
  if (loaded) d->refresh(*this);
  if (!lines.isEmpty()) emit problemsReported(lines);
  return loaded;
}

bool CalendarModel::addText(const QByteArray& text, const QString& name) {
  const std::size_t before = d->m_calendars.Problems().size();
  const bool loaded =
      d->m_calendars.AddText(std::string_view(text.constData(), text.size()), name.toStdString());
  const QStringList lines = ProblemLines(d->m_calendars.Problems(), before);
  if (loaded) d->refresh(*this);
  if (!lines.isEmpty()) emit problemsReported(lines);
  return loaded;
}

void CalendarModel::setCalendars(ical::CalendarSet set) {
  d->m_calendars = std::move(set);
  d->m_ownProblems.clear();
  d->refresh(*this);
}

QStringList CalendarModel::problems() const {
  return ProblemLines(d->m_calendars.Problems(), 0) + d->m_ownProblems;
}

QDate CalendarModel::first() const noexcept { return d->m_first; }
int CalendarModel::days() const noexcept { return d->m_days; }

bool CalendarModel::setRange(const QDate& first, int days) {
  if (!InYears(first) || days < 1 || days > kMaxDays || !InYears(first.addDays(days - 1)))
    return false;
  if (first == d->m_first && days == d->m_days) return true;
  d->m_first = first;
  d->m_days = days;
  d->refresh(*this);
  emit rangeChanged(first, days);
  return true;
}

QTimeZone CalendarModel::timeZone() const { return d->m_zone; }

bool CalendarModel::setTimeZone(const QTimeZone& zone) {
  if (!zone.isValid()) return false;
  if (zone == d->m_zone) return true;
  const std::string name = ZoneName(zone);
  if (name.empty() || !Private::Accepts(name)) return false;
  d->m_zone = zone;
  d->m_zoneName = name;
  d->refresh(*this);
  emit timeZoneChanged(zone);
  return true;
}

bool CalendarModel::follow(QObject* view) {
  d->disconnectView();
  if (view == nullptr) return true;
  const QMetaMethod notifiers[] = {
      NotifySignal(*view, "week", QMetaType::fromType<QDate>()),
      NotifySignal(*view, "days", QMetaType::fromType<int>()),
      NotifySignal(*view, "timeZone", QMetaType::fromType<QTimeZone>()),
  };
  for (const QMetaMethod& signal : notifiers) {
    if (!signal.isValid()) return false;
  }
  d->m_view = view;
  d->m_follower.onChange = [this] {
    d->takeFromView(*this);
    d->refresh(*this);
  };
  const QMetaMethod changed =
      d->m_follower.metaObject()->method(d->m_follower.metaObject()->indexOfSlot("changed()"));
  for (const QMetaMethod& signal : notifiers)
    d->m_viewConnections << connect(view, signal, &d->m_follower, changed);
  d->m_viewConnections << connect(view, &QObject::destroyed, this, [this] { d->disconnectView(); });
  d->takeFromView(*this);
  d->refresh(*this);
  return true;
}

QObject* CalendarModel::followed() const noexcept { return d->m_view.data(); }

const std::vector<ical::SeriesCut>& CalendarModel::cuts() const noexcept { return d->m_cuts; }

QStringList CalendarModel::cutSeries() const {
  QStringList uids;
  for (const ical::SeriesCut& cut : d->m_cuts) uids << QString::fromStdString(cut.Uid);
  return uids;
}
std::size_t CalendarModel::leftOut() const noexcept { return d->m_leftOut; }
const ical::RangeOptions& CalendarModel::options() const noexcept { return d->m_options; }

void CalendarModel::setOptions(const ical::RangeOptions& options) {
  d->m_options = options;
  d->refresh(*this);
}

}  // namespace hebdora

#include "CalendarModel.moc"
