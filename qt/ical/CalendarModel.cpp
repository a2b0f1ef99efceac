// SPDX-License-Identifier: MIT
#include "hebdora/qt/CalendarModel.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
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

bool CalendarModel::setData(const QModelIndex&, const QVariant&, int) { return false; }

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
