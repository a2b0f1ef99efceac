// SPDX-License-Identifier: MIT
// The WebDAV bodies of the CalDAV client: the requests it writes and the
// multistatus responses it reads, both through Qt's XML stream classes.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace hebdora::caldav {

inline constexpr auto kDav = "DAV:";
inline constexpr auto kCalDav = "urn:ietf:params:xml:ns:caldav";
inline constexpr auto kCalendarServer = "http://calendarserver.org/ns/";
inline constexpr auto kApple = "http://apple.com/ns/ical/";

// One property of a propstat, read whole.
struct Property {
  QString ns;
  QString name;
  QString text;           // the character data of the property's own level
  QStringList hrefs;      // DAV:href texts inside it
  QStringList elements;   // every element inside it, as "namespace name"
  QStringList compNames;  // the name attributes of CalDAV comp elements inside it
  bool is(const char* ns, const char* name) const;
};

struct PropStat {
  int status = 0;
  QList<Property> properties;
};

struct Response {
  QString href;
  int status = 0;  // the response's own status (sync-collection's 404), 0 when it has none
  QList<PropStat> propStats;
  // The property in a propstat of status 200, or nullptr.
  const Property* found(const char* ns, const char* name) const;
};

struct MultiStatus {
  QList<Response> responses;  // every response read whole before any error
  QString syncToken;          // the multistatus' own DAV:sync-token
  QString error;              // empty when the body was read to its end
  qint64 errorLine = 0;
};

MultiStatus ParseMultiStatus(const QByteArray& body);
// "HTTP/1.1 404 Not Found" -> 404; 0 when unreadable.
int ParseStatusLine(const QString& line);

// Request bodies.
QByteArray PropfindBody(const QList<QPair<const char*, const char*>>& properties);
QByteArray CalendarQueryBody(const QDateTime& start, const QDateTime& end);
QByteArray SyncCollectionBody(const QString& token);
QByteArray MultigetBody(const QStringList& hrefs);

}  // namespace hebdora::caldav
