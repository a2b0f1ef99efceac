// SPDX-License-Identifier: MIT
// CalDavClient: the calendars of a CalDAV account (RFC 4791 over WebDAV),
// read per shown range, kept in sync and written back, on the caller's event
// loop.
//
//   hebdora::CalDavClient client;
//   client.setServer(QUrl(QStringLiteral("https://dav.example.org/")));
//   client.setUserName(QStringLiteral("ann"));
//   client.setPasswordFile(QStringLiteral("/run/user/1000/dav-password"));
//   QObject::connect(&client, &hebdora::CalDavClient::discovered, ...);
//   client.discover();             // the account's calendars
//   client.setRange(monday, 7);    // this week, one week ahead and behind
//   ...
//   hebdora::ical::CalendarSet set;
//   client.fillSet(set);           // expand, zones and overrides as for .ics files
//
// Requests: discovery goes /.well-known/caldav, current-user-principal,
// calendar-home-set, then the home's calendars. setRange() sends a
// calendar-query REPORT with a time-range of the days plus as many days on
// each side, for every calendar not yet fetched over those days. sync()
// (every pollInterval(), and on refresh()) asks sync-collection with the
// calendar's sync token where the server offers one, else compares getctag
// and the members' ETags, and fetches the changed resources only, with one
// calendar-multiget.
//
// Writes (put(), remove()) are queued in order and sent one at a time with
// If-Match the ETag the change was made on (If-None-Match: * for new ones). A
// 412 is a conflict: the server's version is fetched and conflict() carries
// both; the change stays pending until resolveConflict(). A write that fails
// otherwise (network, server error) stays queued and is sent again on the
// next sync. With a journal file (setJournalPath()) the queue survives a
// restart; the file holds the changes, their URLs and ETags, never
// credentials, and is replaced atomically.
//
// Safety: plain http:// is refused except to a loopback host unless
// setAllowInsecureHttp(true); redirects are followed only within the origin
// of the request (scheme, host, port) unless setAllowCrossOriginRedirects(true),
// at most five per request. Credentials come from setPassword(), a provider
// or a password file, go to the server only through QAuthenticator (Basic or
// Digest, as the server asks) and never into URLs, messages or the journal;
// a URL given with user information is refused.
//
// Limits: every request ends within timeout() (30 s by default) and a
// response longer than maxResponseBytes() (32 MiB by default) is cut off and
// reported. A resource whose XML or iCalendar cannot be read is skipped with
// a problem() naming it; the rest of the response is kept.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

#include "hebdora/qt/HebdoraQtCalDavExport.h"

namespace hebdora {

namespace ical {
class CalendarSet;
}

// A calendar collection of the account.
struct HEBDORAQTCALDAV_EXPORT CalDavCalendar {
  QUrl url;  // the collection, ending in '/'
  QString displayName;
  QColor color;             // invalid when the server gives none
  QStringList components;   // "VEVENT", "VTODO", ...; empty when the server does not say
  bool readOnly = false;    // the user holds no write privilege on it
  bool syncTokens = false;  // the server offers sync-collection for it
};

// One calendar object resource as the server holds it.
struct HEBDORAQTCALDAV_EXPORT CalDavResource {
  QUrl url;
  QByteArray etag;  // as the server wrote it, quotes included
  QByteArray data;  // the iCalendar text; empty when the resource is gone
  bool exists = true;
};

// A queued write.
struct HEBDORAQTCALDAV_EXPORT CalDavChange {
  enum class Kind { Put, Delete };
  quint64 id = 0;
  Kind kind = Kind::Put;
  QUrl url;
  QByteArray etag;          // If-Match; empty for a new resource (If-None-Match: *)
  QByteArray data;          // the new iCalendar text of a put
  bool conflicted = false;  // waits for resolveConflict()
};

class HEBDORAQTCALDAV_EXPORT CalDavClient : public QObject {
  Q_OBJECT

 public:
  explicit CalDavClient(QObject* parent = nullptr);
  ~CalDavClient() override;
  Q_DISABLE_COPY(CalDavClient)

  // The server or account URL. False (and nothing changed) for a URL that is
  // not http(s), carries user information, or is plain http to a host that
  // is not loopback without setAllowInsecureHttp(true).
  bool setServer(const QUrl& url);
  QUrl server() const;
  void setUserName(const QString& user);
  QString userName() const;
  // The password for the user, held in memory only.
  void setPassword(const QString& password);
  // Asked each time the server wants credentials; return an empty string to
  // give none.
  void setPasswordProvider(std::function<QString()> provider);
  // The first line of the file (without the line end), read when the server
  // asks. False when the file cannot be read now.
  bool setPasswordFile(const QString& path);

  void setAllowInsecureHttp(bool allow);
  void setAllowCrossOriginRedirects(bool allow);
  void setTimeout(std::chrono::milliseconds timeout);
  std::chrono::milliseconds timeout() const;
  void setMaxResponseBytes(qint64 bytes);
  qint64 maxResponseBytes() const;
  // Zero stops the polling. 60 s by default; it starts with the first range.
  void setPollInterval(std::chrono::milliseconds interval);
  std::chrono::milliseconds pollInterval() const;

  // The queue's journal: loaded now (its changes go ahead of any queued in
  // this run) and rewritten after each change of the queue. False when the
  // file exists but cannot be read as a journal; the queue is then kept in
  // memory only and the file left as it is.
  bool setJournalPath(const QString& path);

  // Finds the account's calendars; ends with discovered() or error().
  void discover();
  QList<CalDavCalendar> calendars() const;
  // Calendars taken into ranges, syncs and fillSet(); all of them by default.
  void setCalendarEnabled(const QUrl& calendar, bool enabled);
  bool isCalendarEnabled(const QUrl& calendar) const;

  // The days shown: first to first + days - 1. Fetches what is not held yet
  // of the days and of the same number of days on each side.
  void setRange(QDate first, int days);
  QDate rangeFirst() const;
  int rangeDays() const;

  // Sends the queued writes, then syncs every enabled calendar.
  void refresh();
  bool busy() const;

  // The resources held of a calendar with the pending changes applied
  // (a pending put shows its data, a pending delete hides the resource).
  QList<CalDavResource> resources(const QUrl& calendar) const;
  // The resource held at url, the server's version (without pending changes).
  CalDavResource serverResource(const QUrl& url) const;
  // Adds every resource of each enabled calendar to set, each as a text
  // named after its calendar's display name. Returns the resources added.
  int fillSet(ical::CalendarSet& set) const;

  // Queues a write of data as the resource at url (in one of the
  // calendars); etag is the version it was made on, empty for a new
  // resource. Returns the change's id.
  quint64 put(const QUrl& url, const QByteArray& data, const QByteArray& etag);
  // The same for a new resource of the event uid in calendar: its URL is the
  // calendar's, the uid (letters, digits, '-', '_', '.', '@' kept, others
  // percent-encoded) and ".ics".
  quint64 putNew(const QUrl& calendar, const QString& uid, const QByteArray& data);
  quint64 remove(const QUrl& url, const QByteArray& etag);
  QList<CalDavChange> pendingChanges() const;
  // keepLocal: the change is sent again over the server's version; else it
  // is dropped and the server's version kept.
  void resolveConflict(quint64 id, bool keepLocal);
  void discardChange(quint64 id);

  // What the client sent so far (for hosts' diagnostics and the tests).
  struct Statistics {
    quint64 requests = 0;
    quint64 resourcesFetched = 0;  // calendar resources received in full
  };
  Statistics statistics() const;

 Q_SIGNALS:
  void discovered(const QList<hebdora::CalDavCalendar>& calendars);
  // The resources held of calendar changed.
  void resourcesChanged(const QUrl& calendar);
  void busyChanged(bool busy);
  // A sync of every enabled calendar ended (with or without errors).
  void synced();
  void changeWritten(quint64 id, const QUrl& url, const QByteArray& etag);
  void pendingChangesChanged();
  // A change was refused with 412: server is the server's version now
  // (exists false when it was deleted there).
  void conflict(const hebdora::CalDavChange& local, const hebdora::CalDavResource& server);
  // An HTTP error (status 0 for a network error, a timeout, a refused URL or
  // an oversized response): the URL without user information and the
  // server's text (or the reason).
  void error(int status, const QUrl& url, const QString& text);
  // Something left out that does not fail the request: a resource that
  // cannot be read, named by its URL.
  void problem(const QString& message);

 private:
  class Private;
  std::unique_ptr<Private> d;
};

}  // namespace hebdora
