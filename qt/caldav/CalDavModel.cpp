// SPDX-License-Identifier: MIT
#include "hebdora/qt/caldav/CalDavModel.h"

#include <QColor>
#include <QHash>
#include <algorithm>
#include <string>
#include <vector>

#include "hebdora/ical/Calendar.h"
#include "hebdora/qt/EventRoles.h"

namespace hebdora {

namespace {

// The UIDs of the components of an iCalendar text (folded lines joined).
QStringList UidsOf(const QByteArray& text) {
  QByteArray unfolded = text;
  unfolded.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "").replace("\n\t", "");
  QStringList uids;
  for (QByteArray line : unfolded.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (!line.toUpper().startsWith("UID")) continue;
    const QByteArray rest = line.mid(3);
    if (rest.isEmpty() || (rest[0] != ':' && rest[0] != ';')) continue;
    const qsizetype colon = rest.indexOf(':');
    if (colon < 0) continue;
    const QString uid = QString::fromUtf8(rest.mid(colon + 1));
    if (!uids.contains(uid)) uids << uid;
  }
  return uids;
}

QColor FromTColor(TColor c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace

class CalDavModel::Private {
 public:
  // One resource read into the set, at the same index as its source.
  struct Entry {
    QUrl calendar;
    QUrl resource;
    QByteArray etag;
    QColor color;  // the calendar's colour on the server
    bool readOnly = false;
    std::string sent;  // the text last queued for it
  };

  CalDavModel& q;
  CalDavClient* client;
  CalendarModel inner;
  std::vector<Entry> entries;
  QHash<QString, std::size_t> sourceOfUid;
  QStringList problems;
  bool queueing = false;  // our own put: its resourcesChanged is already shown
  QModelIndexList layoutBefore;
  QStringList layoutUids;

  Private(CalDavModel& model, CalDavClient* c) : q(model), client(c) {}

  // The entry of an occurrence's id: its uid, or the uid, '/' and the
  // recurrence id (a uid may hold '/' itself).
  const Entry* entryOf(const QString& id) const {
    const std::size_t i = sourceIndexOf(id);
    return i < entries.size() ? &entries[i] : nullptr;
  }
  std::size_t sourceIndexOf(const QString& id) const {
    if (const auto it = sourceOfUid.constFind(id); it != sourceOfUid.constEnd()) return *it;
    for (qsizetype slash = id.lastIndexOf(QLatin1Char('/')); slash > 0;
         slash = id.lastIndexOf(QLatin1Char('/'), slash - 1)) {
      if (const auto it = sourceOfUid.constFind(id.left(slash)); it != sourceOfUid.constEnd())
        return *it;
    }
    return entries.size();
  }
  const Entry* entryOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != &q) return nullptr;
    return entryOf(inner.data(inner.index(index.row()), UidRole).toString());
  }

  void rebuild() {
    ical::CalendarSet set;
    entries.clear();
    sourceOfUid.clear();
    if (client) {
      for (const CalDavCalendar& cal : client->calendars()) {
        if (!client->isCalendarEnabled(cal.url)) continue;
        const std::string name = cal.displayName.toStdString();
        for (const CalDavResource& r : client->resources(cal.url)) {
          const std::size_t before = set.Sources().size();
          set.AddText(std::string_view(r.data.constData(), static_cast<std::size_t>(r.data.size())),
                      name);
          if (set.Sources().size() == before) continue;  // nothing of it could be read
          const std::size_t index = set.Sources().size() - 1;
          if (cal.readOnly) set.SetReadOnly(index, true);
          entries.push_back({cal.url, r.url, r.etag, cal.color, cal.readOnly, {}});
          for (const QString& uid : UidsOf(r.data)) sourceOfUid.insert(uid, index);
        }
      }
    }
    problems.clear();
    for (const ical::Problem& p : set.Problems()) problems << QString::fromStdString(p.Text());
    inner.setCalendars(std::move(set));
  }

  // Queues a write of every resource an edit changed.
  void queueEdits() {
    const ical::CalendarSet& set = inner.calendars();
    const auto& sources = set.Sources();
    for (std::size_t i = 0; i < sources.size() && i < entries.size(); ++i) {
      if (!sources[i].Modified) continue;
      std::string text = set.Text(i);
      if (text == entries[i].sent) continue;
      entries[i].sent = text;
      queueing = true;
      // A resource left without components goes.
      if (text.find("BEGIN:VEVENT") == std::string::npos)
        client->remove(entries[i].resource, entries[i].etag);
      else
        client->put(entries[i].resource, QByteArray::fromStdString(text), entries[i].etag);
      queueing = false;
    }
  }

  void connectInner() {
    QObject::connect(&inner, &QAbstractItemModel::modelAboutToBeReset, &q,
                     [this] { q.beginResetModel(); });
    QObject::connect(&inner, &QAbstractItemModel::modelReset, &q, [this] { q.endResetModel(); });
    QObject::connect(&inner, &QAbstractItemModel::layoutAboutToBeChanged, &q, [this] {
      Q_EMIT q.layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
      layoutBefore = q.persistentIndexList();
      layoutUids.clear();
      for (const QModelIndex& index : layoutBefore)
        layoutUids << inner.data(inner.index(index.row()), UidRole).toString();
    });
    QObject::connect(&inner, &QAbstractItemModel::layoutChanged, &q, [this] {
      QHash<QString, int> rowOf;
      for (int row = 0; row < inner.rowCount(); ++row)
        rowOf.insert(inner.data(inner.index(row), UidRole).toString(), row);
      QModelIndexList after;
      for (qsizetype i = 0; i < layoutBefore.size(); ++i) {
        const auto it = rowOf.constFind(layoutUids[i]);
        after << (it == rowOf.constEnd() ? QModelIndex() : q.index(*it, 0));
      }
      q.changePersistentIndexList(layoutBefore, after);
      layoutBefore.clear();
      layoutUids.clear();
      Q_EMIT q.layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    });
    QObject::connect(
        &inner, &QAbstractItemModel::dataChanged, &q,
        [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
          Q_EMIT q.dataChanged(q.index(top.row(), 0), q.index(bottom.row(), 0), roles);
        });
    QObject::connect(&inner, &QAbstractItemModel::rowsAboutToBeInserted, &q,
                     [this](const QModelIndex&, int a, int b) { q.beginInsertRows({}, a, b); });
    QObject::connect(&inner, &QAbstractItemModel::rowsInserted, &q, [this] { q.endInsertRows(); });
    QObject::connect(&inner, &QAbstractItemModel::rowsAboutToBeRemoved, &q,
                     [this](const QModelIndex&, int a, int b) { q.beginRemoveRows({}, a, b); });
    QObject::connect(&inner, &QAbstractItemModel::rowsRemoved, &q, [this] { q.endRemoveRows(); });
    QObject::connect(&inner, &CalendarModel::refreshed, &q, &CalDavModel::refreshed);
    QObject::connect(&inner, &CalendarModel::timeZoneChanged, &q, &CalDavModel::timeZoneChanged);
    QObject::connect(&inner, &CalendarModel::editFailed, &q, &CalDavModel::editFailed);
    QObject::connect(&inner, &CalendarModel::rangeChanged, &q,
                     [this](const QDate& first, int days) {
                       if (client && !client->calendars().isEmpty()) client->setRange(first, days);
                       Q_EMIT q.rangeChanged(first, days);
                     });
  }

  void connectClient() {
    if (!client) return;
    QObject::connect(client, &CalDavClient::discovered, &q, [this] {
      rebuild();
      client->setRange(inner.first(), inner.days());
    });
    QObject::connect(client, &CalDavClient::resourcesChanged, &q, [this] {
      if (!queueing) rebuild();
    });
    QObject::connect(client, &CalDavClient::changeWritten, &q,
                     [this](quint64, const QUrl& url, const QByteArray& etag) {
                       // The version written is the one shown: later edits go on it.
                       for (Entry& e : entries)
                         if (e.resource == url && !etag.isEmpty()) e.etag = etag;
                     });
    QObject::connect(client, &CalDavClient::conflict, &q, &CalDavModel::conflict);
    QObject::connect(client, &QObject::destroyed, &q, [this] {
      client = nullptr;
      rebuild();
    });
  }
};

CalDavModel::CalDavModel(CalDavClient* client, QObject* parent)
    : QAbstractListModel(parent), d(std::make_unique<Private>(*this, client)) {
  d->connectInner();
  d->connectClient();
  d->rebuild();
  // A client that has discovered its calendars already is asked for the days shown.
  if (client && !client->calendars().isEmpty()) client->setRange(first(), days());
}

CalDavModel::~CalDavModel() = default;

int CalDavModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : d->inner.rowCount();
}

QVariant CalDavModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.model() != this) return {};
  const QModelIndex at = d->inner.index(index.row());
  if (role == ColorRole) {
    const QVariant own = d->inner.data(at, role);
    const std::size_t source = d->sourceIndexOf(d->inner.data(at, UidRole).toString());
    if (source < d->entries.size() && d->entries[source].color.isValid()) {
      const ical::Source& s = d->inner.calendars().Sources()[source];
      // An event without its own COLOR carries its source's.
      if (!s.HasOwnColor && own.value<QColor>() == FromTColor(s.Color))
        return d->entries[source].color;
    }
    return own;
  }
  return d->inner.data(at, role);
}

QHash<int, QByteArray> CalDavModel::roleNames() const { return eventRoleNames(); }

Qt::ItemFlags CalDavModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return Qt::NoItemFlags;
  Qt::ItemFlags f = d->inner.flags(d->inner.index(index.row()));
  const Private::Entry* e = d->entryOf(index);
  if (!d->client || !e || e->readOnly) f &= ~Qt::ItemIsEditable;
  return f;
}

bool CalDavModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!(flags(index) & Qt::ItemIsEditable)) return false;
  if (!d->inner.setData(d->inner.index(index.row()), value, role)) return false;
  d->queueEdits();
  return true;
}

bool CalDavModel::setItemData(const QModelIndex& index, const QMap<int, QVariant>& roles) {
  if (!(flags(index) & Qt::ItemIsEditable)) return false;
  if (!d->inner.setItemData(d->inner.index(index.row()), roles)) return false;
  d->queueEdits();
  return true;
}

QString CalDavModel::createEvent(const QUrl& calendar, const QDateTime& start, const QDateTime& end,
                                 bool allDay, const QString& title) {
  const QList<CalDavCalendar> calendars =
      d->client ? d->client->calendars() : QList<CalDavCalendar>();
  const auto it = std::find_if(calendars.begin(), calendars.end(),
                               [&](const CalDavCalendar& c) { return c.url == calendar; });
  if (it == calendars.end() || it->readOnly) {
    Q_EMIT editFailed({}, it == calendars.end() ? QStringLiteral("no such calendar")
                                                : QStringLiteral("the calendar is read-only"));
    return {};
  }
  // The event is made in a calendar of its own: the new resource.
  CalendarModel scratch;
  scratch.setTimeZone(d->inner.timeZone());
  QObject::connect(&scratch, &CalendarModel::editFailed, this, &CalDavModel::editFailed);
  scratch.addText(
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Hebdora//CalDavModel//EN\r\n"
      "END:VCALENDAR\r\n",
      it->displayName);
  const QString uid = scratch.createEvent(0, start, end, allDay, title);
  if (uid.isEmpty()) return {};
  d->client->putNew(calendar, uid, QByteArray::fromStdString(scratch.calendars().Text(0)));
  return uid;
}

bool CalDavModel::removeEvent(const QModelIndex& index) {
  if (!(flags(index) & Qt::ItemIsEditable)) return false;
  if (!d->inner.removeEvent(d->inner.index(index.row()))) return false;
  d->queueEdits();
  return true;
}

CalDavClient* CalDavModel::client() const noexcept { return d->client; }

QUrl CalDavModel::calendarUrl(const QModelIndex& index) const {
  const Private::Entry* e = d->entryOf(index);
  return e ? e->calendar : QUrl();
}

QUrl CalDavModel::resourceUrl(const QModelIndex& index) const {
  const Private::Entry* e = d->entryOf(index);
  return e ? e->resource : QUrl();
}

CalendarModel::EditScope CalDavModel::editScope() const noexcept { return d->inner.editScope(); }
void CalDavModel::setEditScope(CalendarModel::EditScope scope) { d->inner.setEditScope(scope); }

QDate CalDavModel::first() const noexcept { return d->inner.first(); }
int CalDavModel::days() const noexcept { return d->inner.days(); }
bool CalDavModel::setRange(const QDate& first, int days) { return d->inner.setRange(first, days); }
QTimeZone CalDavModel::timeZone() const { return d->inner.timeZone(); }
bool CalDavModel::setTimeZone(const QTimeZone& zone) { return d->inner.setTimeZone(zone); }
bool CalDavModel::follow(QObject* view) { return d->inner.follow(view); }
QObject* CalDavModel::followed() const noexcept { return d->inner.followed(); }

const ical::CalendarSet& CalDavModel::calendars() const noexcept { return d->inner.calendars(); }
QStringList CalDavModel::problems() const { return d->problems; }

}  // namespace hebdora
