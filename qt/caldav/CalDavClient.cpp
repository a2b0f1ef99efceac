// SPDX-License-Identifier: MIT
#include "hebdora/qt/caldav/CalDavClient.h"

#include <QAuthenticator>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "MultiStatus.h"
#include "hebdora/ical/Calendar.h"

namespace hebdora {

using namespace caldav;

namespace {

constexpr int kMaxRedirects = 5;
constexpr qsizetype kMultigetHrefs = 200;
constexpr qsizetype kMaxErrorText = 2000;

bool IsLoopback(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

bool SameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
             b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// The key of a resource or collection: its origin and decoded path, so that
// "%40" and "@" name the same resource, as servers write either.
QString Key(const QUrl& url) {
  const QUrl u = url.adjusted(QUrl::NormalizePathSegments);
  return u.scheme() + QLatin1String("://") + u.host().toLower() + QLatin1Char(':') +
         QString::number(u.port(u.scheme() == QLatin1String("https") ? 443 : 80)) +
         u.path(QUrl::FullyDecoded);
}

QUrl AsCollection(QUrl url) {
  QString path = url.path();
  if (!path.endsWith(QLatin1Char('/'))) url.setPath(path + QLatin1Char('/'));
  return url;
}

struct Held {
  QUrl url;
  QByteArray etag;
  QByteArray data;
};

struct Calendar {
  CalDavCalendar info;
  bool enabled = true;
  QString syncToken;
  QString ctag;
  QMap<QString, Held> resources;       // by Key()
  QList<QPair<QDate, QDate>> covered;  // day windows fetched, end exclusive
  // The members' ETags at the last listing (without sync tokens), held or
  // not: a member outside the ranges is fetched only once it changes.
  QMap<QString, QByteArray> listed;
  bool listedOnce = false;
  bool syncing = false;
};

struct Reply {
  int status = 0;  // 0: no HTTP answer (network error, timeout, refused, too large)
  QUrl url;        // the URL answered, after redirects
  QByteArray body;
  QByteArray etag;
  QString failure;  // why there is no usable answer
};

struct Request {
  QByteArray method;
  QUrl url;
  QByteArray body;
  QByteArray contentType;
  QList<QPair<QByteArray, QByteArray>> headers;
  std::function<void(const Reply&)> done;
  int redirects = 0;
};

}  // namespace

class HEBDORAQTCALDAV_NO_EXPORT CalDavClient::Private {
 public:
  explicit Private(CalDavClient* q) : q(q), nam(q), poll(q) {
    QObject::connect(
        &nam, &QNetworkAccessManager::authenticationRequired, q,
        [this](QNetworkReply* reply, QAuthenticator* auth) { authenticate(reply, auth); });
    poll.setInterval(std::chrono::milliseconds(60000));
    QObject::connect(&poll, &QTimer::timeout, q, [this] {
      if (inFlight == 0) this->q->refresh();
    });
  }

  CalDavClient* q;
  QNetworkAccessManager nam;
  QTimer poll;

  QUrl server;
  QString user;
  QString password;
  std::function<QString()> provider;
  QString passwordFile;
  bool allowHttp = false;
  bool allowCrossOrigin = false;
  std::chrono::milliseconds timeout{30000};
  qint64 maxBytes = 32ll << 20;

  QList<Calendar> calendars;
  QDate first;
  int days = 0;

  QList<CalDavChange> queue;
  quint64 nextId = 1;
  bool writing = false;
  bool syncAfterWrites = false;
  int syncsOpen = 0;
  QString journal;

  int inFlight = 0;
  Statistics stats;

  // ---- Requests -------------------------------------------------------------

  bool allowed(const QUrl& url, QString* why) const {
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
      *why = QStringLiteral("not an http or https URL");
      return false;
    }
    if (!url.userInfo().isEmpty()) {
      *why = QStringLiteral("credentials in a URL are refused");
      return false;
    }
    if (url.scheme() == QLatin1String("http") && !allowHttp && !IsLoopback(url.host())) {
      *why = QStringLiteral("plain http is refused to a host that is not loopback");
      return false;
    }
    return true;
  }

  QString currentPassword() const {
    if (provider) return provider();
    if (!passwordFile.isEmpty()) {
      QFile f(passwordFile);
      if (!f.open(QIODevice::ReadOnly)) return {};
      QByteArray line = f.readLine(4096);
      while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
      return QString::fromUtf8(line);
    }
    return password;
  }

  void authenticate(QNetworkReply* reply, QAuthenticator* auth) {
    // Once per reply: credentials the server refused are not sent again, and
    // the reply ends with its 401.
    if (reply->property("hebdora.authTried").toBool()) return;
    reply->setProperty("hebdora.authTried", true);
    if (user.isEmpty()) return;
    const QString pass = currentPassword();
    if (pass.isEmpty()) return;
    auth->setUser(user);
    auth->setPassword(pass);
  }

  void setBusy(int delta) {
    const bool was = inFlight > 0;
    inFlight += delta;
    if (was != (inFlight > 0)) Q_EMIT q->busyChanged(inFlight > 0);
  }

  void send(Request r) {
    QString why;
    if (!allowed(r.url, &why)) {
      Reply reply;
      reply.url = r.url.adjusted(QUrl::RemoveUserInfo);
      reply.failure = why;
      // Answered from the event loop, as a network reply would be.
      QTimer::singleShot(0, q, [done = std::move(r.done), reply] { done(reply); });
      setBusy(1);
      QTimer::singleShot(0, q, [this] { setBusy(-1); });
      return;
    }
    QNetworkRequest req(r.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!r.contentType.isEmpty()) req.setHeader(QNetworkRequest::ContentTypeHeader, r.contentType);
    for (const auto& [name, value] : r.headers) req.setRawHeader(name, value);
    ++stats.requests;
    setBusy(1);
    QNetworkReply* reply = nam.sendCustomRequest(req, r.method, r.body);
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
      reply->setProperty("hebdora.failure", QStringLiteral("no answer within the timeout"));
      reply->abort();
    });
    timer->start(timeout);
    const qint64 bound = maxBytes;
    auto tooLarge = [reply, bound] {
      reply->setProperty("hebdora.failure",
                         QStringLiteral("response larger than %1 bytes").arg(bound));
      reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, bound, tooLarge] {
      bool ok = false;
      const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
      if (ok && length > bound) tooLarge();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [bound, tooLarge](qint64 received, qint64) {
                       if (received > bound) tooLarge();
                     });
    QObject::connect(reply, &QNetworkReply::finished, q,
                     [this, reply, r = std::move(r)]() mutable { finished(reply, std::move(r)); });
  }

  void finished(QNetworkReply* reply, Request r) {
    reply->deleteLater();
    setBusy(-1);
    Reply out;
    out.url = r.url;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString failure = reply->property("hebdora.failure").toString();
    if (!failure.isEmpty()) {
      out.status = 0;
      out.failure = failure;
      r.done(out);
      return;
    }
    if (out.status >= 300 && out.status < 400 && out.status != 304) {
      const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
      const QUrl target = r.url.resolved(location);
      QString why;
      if (location.isEmpty()) {
        out.failure = QStringLiteral("redirect without a location");
      } else if (r.redirects >= kMaxRedirects) {
        out.failure = QStringLiteral("more than %1 redirects").arg(kMaxRedirects);
      } else if (!allowCrossOrigin && !SameOrigin(r.url, target)) {
        out.failure = QStringLiteral("redirect to another origin refused: %1")
                          .arg(target.adjusted(QUrl::RemoveUserInfo).toString());
      } else if (!allowed(target, &why)) {
        out.failure = why;
      } else {
        ++r.redirects;
        r.url = target;
        send(std::move(r));
        return;
      }
      out.status = 0;
      r.done(out);
      return;
    }
    out.body = reply->readAll();
    if (out.body.size() > maxBytes) {
      out.status = 0;
      out.body.clear();
      out.failure = QStringLiteral("response larger than %1 bytes").arg(maxBytes);
    } else if (out.status == 0) {
      out.failure = reply->errorString();
    }
    out.etag = reply->rawHeader("ETag");
    r.done(out);
  }

  // One signal for every failed request: the status, the URL without user
  // information and the server's text or the reason.
  void fail(const Reply& reply) {
    QString text = reply.failure;
    if (text.isEmpty()) {
      text = QString::fromUtf8(reply.body.left(kMaxErrorText)).trimmed();
      if (text.isEmpty()) text = QStringLiteral("HTTP %1").arg(reply.status);
    }
    Q_EMIT q->error(reply.status, reply.url.adjusted(QUrl::RemoveUserInfo), text);
  }

  void xml(const char* method, const QUrl& url, const char* depth, QByteArray body,
           std::function<void(const Reply&)> done) {
    Request r;
    r.method = method;
    r.url = url;
    r.body = std::move(body);
    r.contentType = "application/xml; charset=utf-8";
    r.headers << qMakePair(QByteArray("Depth"), QByteArray(depth));
    r.done = std::move(done);
    send(std::move(r));
  }

  // A multistatus answer read, or false after reporting why not.
  bool multistatus(const Reply& reply, MultiStatus* ms) {
    if (reply.status != 207) {
      fail(reply);
      return false;
    }
    *ms = ParseMultiStatus(reply.body);
    if (!ms->error.isEmpty())
      Q_EMIT q->problem(
          QStringLiteral("%1: line %2: unreadable XML (%3); the responses after it are left out")
              .arg(reply.url.adjusted(QUrl::RemoveUserInfo).toString())
              .arg(ms->errorLine)
              .arg(ms->error));
    return true;
  }

  // ---- Discovery ------------------------------------------------------------

  void discover() {
    if (!server.isValid()) {
      Q_EMIT q->error(0, QUrl(), QStringLiteral("no server set"));
      return;
    }
    const QString path = server.path();
    if (path.isEmpty() || path == QLatin1String("/")) {
      QUrl wellKnown = server;
      wellKnown.setPath(QStringLiteral("/.well-known/caldav"));
      findPrincipal(wellKnown, true);
    } else {
      findPrincipal(server, false);
    }
  }

  void findPrincipal(const QUrl& url, bool fallBack) {
    xml("PROPFIND", url, "0",
        PropfindBody({{kDav, "current-user-principal"}, {kCalDav, "calendar-home-set"}}),
        [this, url, fallBack](const Reply& reply) {
          if (fallBack && reply.status != 207 && reply.status != 401) {
            findPrincipal(server, false);
            return;
          }
          MultiStatus ms;
          if (!multistatus(reply, &ms)) return;
          for (const Response& resp : ms.responses) {
            if (const Property* home = resp.found(kCalDav, "calendar-home-set");
                home && !home->hrefs.isEmpty()) {
              listCalendars(AsCollection(reply.url.resolved(QUrl(home->hrefs.front()))));
              return;
            }
            if (const Property* p = resp.found(kDav, "current-user-principal");
                p && !p->hrefs.isEmpty()) {
              findHome(reply.url.resolved(QUrl(p->hrefs.front())));
              return;
            }
          }
          // No principal: the URL may be the home or a calendar itself.
          listCalendars(AsCollection(reply.url));
        });
  }

  void findHome(const QUrl& principal) {
    xml("PROPFIND", principal, "0", PropfindBody({{kCalDav, "calendar-home-set"}}),
        [this, principal](const Reply& reply) {
          MultiStatus ms;
          if (!multistatus(reply, &ms)) return;
          for (const Response& resp : ms.responses)
            if (const Property* home = resp.found(kCalDav, "calendar-home-set");
                home && !home->hrefs.isEmpty()) {
              listCalendars(AsCollection(reply.url.resolved(QUrl(home->hrefs.front()))));
              return;
            }
          listCalendars(AsCollection(principal));
        });
  }

  void listCalendars(const QUrl& home) {
    xml("PROPFIND", home, "1",
        PropfindBody({{kDav, "resourcetype"},
                      {kDav, "displayname"},
                      {kApple, "calendar-color"},
                      {kCalDav, "supported-calendar-component-set"},
                      {kDav, "current-user-privilege-set"},
                      {kDav, "sync-token"},
                      {kCalendarServer, "getctag"}}),
        [this](const Reply& reply) {
          MultiStatus ms;
          if (!multistatus(reply, &ms)) return;
          QList<Calendar> found;
          for (const Response& resp : ms.responses) {
            const Property* type = resp.found(kDav, "resourcetype");
            if (!type ||
                !type->elements.contains(QLatin1String(kCalDav) + QLatin1String(" calendar")))
              continue;
            Calendar cal;
            cal.info.url = AsCollection(reply.url.resolved(QUrl(resp.href)));
            if (const Property* p = resp.found(kDav, "displayname"))
              cal.info.displayName = p->text.trimmed();
            if (cal.info.displayName.isEmpty()) {
              const QStringList parts =
                  cal.info.url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
              cal.info.displayName = parts.isEmpty() ? cal.info.url.host() : parts.back();
            }
            if (const Property* p = resp.found(kApple, "calendar-color")) {
              QString c = p->text.trimmed();
              // #RRGGBBAA as servers write it: the alpha is left out.
              if (c.size() == 9 && c.startsWith(QLatin1Char('#'))) c.chop(2);
              cal.info.color = QColor::fromString(c);
            }
            if (const Property* p = resp.found(kCalDav, "supported-calendar-component-set"))
              cal.info.components = p->compNames;
            if (const Property* p = resp.found(kDav, "current-user-privilege-set")) {
              const QStringList& e = p->elements;
              const QString dav = QLatin1String(kDav) + QLatin1Char(' ');
              cal.info.readOnly = !(e.contains(dav + QLatin1String("write")) ||
                                    e.contains(dav + QLatin1String("all")) ||
                                    e.contains(dav + QLatin1String("write-content")));
            }
            if (const Property* p = resp.found(kDav, "sync-token"))
              cal.syncToken = p->text.trimmed();
            cal.info.syncTokens = !cal.syncToken.isEmpty();
            if (const Property* p = resp.found(kCalendarServer, "getctag"))
              cal.ctag = p->text.trimmed();
            // A calendar found again keeps what is held of it.
            for (Calendar& old : calendars)
              if (Key(old.info.url) == Key(cal.info.url)) {
                cal.enabled = old.enabled;
                cal.resources = std::move(old.resources);
                cal.covered = old.covered;
                if (!old.syncToken.isEmpty()) cal.syncToken = old.syncToken;
                if (!old.ctag.isEmpty()) cal.ctag = old.ctag;
              }
            found << std::move(cal);
          }
          calendars = std::move(found);
          QList<CalDavCalendar> list;
          for (const Calendar& c : calendars) list << c.info;
          Q_EMIT q->discovered(list);
          if (days > 0) fetchRange();
        });
  }

  Calendar* calendarOf(const QUrl& url) {
    const QString key = Key(url);
    Calendar* best = nullptr;
    for (Calendar& c : calendars) {
      const QString ck = Key(c.info.url);
      if (key.startsWith(ck) && (!best || ck.size() > Key(best->info.url).size())) best = &c;
    }
    return best;
  }

  // ---- Resources ------------------------------------------------------------

  // Takes the calendar data of a response into cal; false (with a problem)
  // when it cannot be read as iCalendar.
  bool take(Calendar& cal, const QUrl& url, const QByteArray& etag, const QByteArray& data) {
    ical::CalendarSet probe;
    const QString name = url.adjusted(QUrl::RemoveUserInfo).toString();
    if (data.trimmed().isEmpty() ||
        !probe.AddText(std::string_view(data.constData(), data.size()), name.toStdString())) {
      QString why = QStringLiteral("not iCalendar");
      if (!probe.Problems().empty()) why = QString::fromStdString(probe.Problems().front().Message);
      Q_EMIT q->problem(QStringLiteral("%1: left out: %2").arg(name, why));
      return false;
    }
    ++stats.resourcesFetched;
    cal.resources.insert(Key(url), Held{url, etag, data});
    return true;
  }

  // Reads the calendar data of a REPORT's responses into cal.
  void takeAll(Calendar& cal, const Reply& reply, const MultiStatus& ms) {
    for (const Response& resp : ms.responses) {
      if (resp.href.isEmpty()) continue;
      const QUrl url = reply.url.resolved(QUrl(resp.href));
      const Property* data = resp.found(kCalDav, "calendar-data");
      const Property* etag = resp.found(kDav, "getetag");
      if (!data) {
        if (resp.status == 404) cal.resources.remove(Key(url));
        continue;
      }
      take(cal, url, etag ? etag->text.trimmed().toUtf8() : QByteArray(), data->text.toUtf8());
    }
  }

  void fetchRange() {
    if (days <= 0) return;
    const QDate from = first.addDays(-days);
    const QDate to = first.addDays(2 * days);
    for (Calendar& cal : calendars) {
      if (!cal.enabled) continue;
      const bool held = std::any_of(cal.covered.begin(), cal.covered.end(), [&](const auto& w) {
        return w.first <= from && w.second >= to;
      });
      if (held) continue;
      cal.covered << qMakePair(from, to);
      // A day earlier and later in UTC: the days are wall days of any zone.
      const QDateTime start(from.addDays(-1), QTime(0, 0), Qt::UTC);
      const QDateTime end(to.addDays(1), QTime(0, 0), Qt::UTC);
      const QUrl url = cal.info.url;
      xml("REPORT", url, "1", CalendarQueryBody(start, end),
          [this, url, from, to](const Reply& reply) {
            Calendar* c = calendarOf(url);
            if (!c) return;
            MultiStatus ms;
            if (!multistatus(reply, &ms)) {
              c->covered.removeAll(qMakePair(from, to));
              return;
            }
            takeAll(*c, reply, ms);
            Q_EMIT q->resourcesChanged(c->info.url);
          });
    }
  }

  // ---- Sync -----------------------------------------------------------------

  void syncAll() {
    bool any = false;
    for (Calendar& cal : calendars) {
      if (!cal.enabled || cal.syncing) continue;
      any = true;
      cal.syncing = true;
      ++syncsOpen;
      sync(cal.info.url);
    }
    if (!any && syncsOpen == 0) Q_EMIT q->synced();
  }

  void syncDone(const QUrl& url) {
    if (Calendar* c = calendarOf(url)) c->syncing = false;
    if (--syncsOpen == 0) Q_EMIT q->synced();
  }

  void sync(const QUrl& url) {
    Calendar* cal = calendarOf(url);
    if (!cal->syncToken.isEmpty()) {
      xml("REPORT", url, "0", SyncCollectionBody(cal->syncToken), [this, url](const Reply& reply) {
        Calendar* c = calendarOf(url);
        if (!c) return syncDone(url);
        if (reply.status == 403 || reply.status == 409) {
          // The token is no longer valid: compare the members' ETags.
          c->syncToken.clear();
          c->ctag.clear();
          return sync(url);
        }
        MultiStatus ms;
        if (!multistatus(reply, &ms)) return syncDone(url);
        QStringList changed;
        bool removed = false;
        for (const Response& resp : ms.responses) {
          const QUrl member = reply.url.resolved(QUrl(resp.href));
          if (Key(member) == Key(url)) continue;
          if (resp.status == 404) {
            removed |= c->resources.remove(Key(member)) > 0;
            continue;
          }
          const Property* etag = resp.found(kDav, "getetag");
          const auto it = c->resources.constFind(Key(member));
          if (it == c->resources.constEnd() || !etag || it->etag != etag->text.trimmed().toUtf8())
            changed << member.path(QUrl::FullyEncoded);
        }
        // The new token counts only once the changes are held, and only when
        // the whole answer was read.
        const QString token = ms.error.isEmpty() ? ms.syncToken : QString();
        fetchChanged(url, changed, removed, [this, url, token](bool ok) {
          if (Calendar* c = calendarOf(url); c && ok && !token.isEmpty()) c->syncToken = token;
          syncDone(url);
        });
      });
      return;
    }
    xml("PROPFIND", url, "0", PropfindBody({{kCalendarServer, "getctag"}, {kDav, "sync-token"}}),
        [this, url](const Reply& reply) {
          Calendar* c = calendarOf(url);
          if (!c) return syncDone(url);
          MultiStatus ms;
          if (!multistatus(reply, &ms)) return syncDone(url);
          QString ctag, token;
          for (const Response& resp : ms.responses) {
            if (const Property* p = resp.found(kCalendarServer, "getctag"))
              ctag = p->text.trimmed();
            if (const Property* p = resp.found(kDav, "sync-token")) token = p->text.trimmed();
          }
          if (!ctag.isEmpty() && ctag == c->ctag) return syncDone(url);
          compareEtags(url, ctag, token);
        });
  }

  void compareEtags(const QUrl& url, const QString& ctag, const QString& token) {
    xml("PROPFIND", url, "1", PropfindBody({{kDav, "getetag"}}),
        [this, url, ctag, token](const Reply& reply) {
          Calendar* c = calendarOf(url);
          if (!c) return syncDone(url);
          MultiStatus ms;
          if (!multistatus(reply, &ms)) return syncDone(url);
          QStringList changed;
          QSet<QString> present;
          QMap<QString, QByteArray> listed;
          for (const Response& resp : ms.responses) {
            const QUrl member = reply.url.resolved(QUrl(resp.href));
            const Property* etag = resp.found(kDav, "getetag");
            if (Key(member) == Key(url) || !etag) continue;
            const QString key = Key(member);
            const QByteArray now = etag->text.trimmed().toUtf8();
            present.insert(key);
            listed.insert(key, now);
            const auto it = c->resources.constFind(key);
            // A member not held lies outside the ranges fetched so far,
            // unless it is new or changed since the last listing.
            const bool wanted = it != c->resources.constEnd()
                                    ? it->etag != now
                                    : c->listedOnce && c->listed.value(key) != now;
            if (wanted) changed << member.path(QUrl::FullyEncoded);
          }
          bool removed = false;
          // Only a whole listing tells what is gone.
          if (ms.error.isEmpty()) {
            for (auto it = c->resources.begin(); it != c->resources.end();) {
              if (!present.contains(it.key())) {
                it = c->resources.erase(it);
                removed = true;
              } else {
                ++it;
              }
            }
          }
          const bool whole = ms.error.isEmpty();
          fetchChanged(url, changed, removed, [this, url, ctag, token, whole, listed](bool ok) {
            if (Calendar* c = calendarOf(url); c && ok && whole) {
              c->ctag = ctag;
              c->listed = listed;
              c->listedOnce = true;
              if (!token.isEmpty()) {
                c->syncToken = token;
                c->info.syncTokens = true;
              }
            }
            syncDone(url);
          });
        });
  }

  void fetchChanged(const QUrl& url, const QStringList& hrefs, bool removed,
                    std::function<void(bool)> done) {
    if (hrefs.isEmpty()) {
      if (removed) Q_EMIT q->resourcesChanged(url);
      done(true);
      return;
    }
    // At most kMultigetHrefs a request, one after the other, so that no
    // answer grows with the number of changes beyond the response bound.
    const QStringList now = hrefs.mid(0, kMultigetHrefs);
    const QStringList rest = hrefs.mid(kMultigetHrefs);
    xml("REPORT", url, "1", MultigetBody(now),
        [this, url, rest, done = std::move(done)](const Reply& reply) mutable {
          Calendar* c = calendarOf(url);
          MultiStatus ms;
          if (!c || !multistatus(reply, &ms)) return done(false);
          takeAll(*c, reply, ms);
          if (!ms.error.isEmpty() || rest.isEmpty()) {
            Q_EMIT q->resourcesChanged(url);
            return done(ms.error.isEmpty());
          }
          fetchChanged(url, rest, false, std::move(done));
        });
  }

  // ---- Writes ---------------------------------------------------------------

  void saveJournal() {
    if (journal.isEmpty()) return;
    QJsonArray changes;
    for (const CalDavChange& c : queue) {
      QJsonObject o;
      o[QStringLiteral("kind")] =
          c.kind == CalDavChange::Kind::Put ? QStringLiteral("put") : QStringLiteral("delete");
      o[QStringLiteral("url")] = Key(c.url);
      o[QStringLiteral("etag")] = QString::fromLatin1(c.etag);
      if (c.kind == CalDavChange::Kind::Put)
        o[QStringLiteral("data")] = QString::fromLatin1(c.data.toBase64());
      changes.append(o);
    }
    QJsonObject root;
    root[QStringLiteral("format")] = QStringLiteral("hebdora-caldav-journal");
    root[QStringLiteral("version")] = 1;
    root[QStringLiteral("changes")] = changes;
    QSaveFile f(journal);
    // The changes are the user's calendar data: readable by the user only.
    const bool ok = f.open(QIODevice::WriteOnly) &&
                    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                    f.write(QJsonDocument(root).toJson()) >= 0 && f.commit();
    if (!ok)
      Q_EMIT q->problem(QStringLiteral("%1: the queue of changes could not be saved: %2")
                            .arg(journal, f.errorString()));
  }

  bool loadJournal(const QString& path, QList<CalDavChange>* out) {
    QFile f(path);
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(maxBytes + 1));
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() !=
            QLatin1String("hebdora-caldav-journal") ||
        root.value(QStringLiteral("version")).toInt() != 1)
      return false;
    for (const QJsonValue& v : root.value(QStringLiteral("changes")).toArray()) {
      const QJsonObject o = v.toObject();
      CalDavChange c;
      const QString kind = o.value(QStringLiteral("kind")).toString();
      if (kind == QLatin1String("put"))
        c.kind = CalDavChange::Kind::Put;
      else if (kind == QLatin1String("delete"))
        c.kind = CalDavChange::Kind::Delete;
      else
        return false;
      c.url = QUrl(o.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
      if (!c.url.isValid() || !c.url.userInfo().isEmpty()) return false;
      c.etag = o.value(QStringLiteral("etag")).toString().toLatin1();
      c.data = QByteArray::fromBase64(o.value(QStringLiteral("data")).toString().toLatin1());
      *out << c;
    }
    return true;
  }

  quint64 enqueue(CalDavChange c) {
    c.id = nextId++;
    queue << c;
    saveJournal();
    Q_EMIT q->pendingChangesChanged();
    if (Calendar* cal = calendarOf(c.url)) Q_EMIT q->resourcesChanged(cal->info.url);
    writeNext();
    return c.id;
  }

  // The first change that can go now: not in conflict, and no earlier change
  // of its resource waiting.
  CalDavChange* nextChange() {
    QSet<QString> blocked;
    for (CalDavChange& c : queue) {
      const QString key = Key(c.url);
      if (c.conflicted) {
        blocked.insert(key);
        continue;
      }
      if (!blocked.contains(key)) return &c;
    }
    return nullptr;
  }

  CalDavChange* change(quint64 id) {
    for (CalDavChange& c : queue)
      if (c.id == id) return &c;
    return nullptr;
  }

  void writesEnded() {
    writing = false;
    if (syncAfterWrites) {
      syncAfterWrites = false;
      syncAll();
    }
  }

  void writeNext() {
    if (writing) return;
    CalDavChange* c = nextChange();
    if (!c) return writesEnded();
    writing = true;
    Request r;
    r.url = c->url;
    const quint64 id = c->id;
    if (c->kind == CalDavChange::Kind::Put) {
      r.method = "PUT";
      r.body = c->data;
      r.contentType = "text/calendar; charset=utf-8";
      if (c->etag.isEmpty())
        r.headers << qMakePair(QByteArray("If-None-Match"), QByteArray("*"));
      else
        r.headers << qMakePair(QByteArray("If-Match"), c->etag);
    } else {
      r.method = "DELETE";
      if (!c->etag.isEmpty()) r.headers << qMakePair(QByteArray("If-Match"), c->etag);
    }
    r.done = [this, id](const Reply& reply) { written(id, reply); };
    send(std::move(r));
  }

  void written(quint64 id, const Reply& reply) {
    CalDavChange* c = change(id);
    if (!c) {  // discarded meanwhile
      writing = false;
      return writeNext();
    }
    Calendar* cal = calendarOf(c->url);
    const bool isDelete = c->kind == CalDavChange::Kind::Delete;
    if ((reply.status >= 200 && reply.status < 300) || (isDelete && reply.status == 404)) {
      const CalDavChange done = *c;
      queue.removeIf([id](const CalDavChange& x) { return x.id == id; });
      saveJournal();
      if (cal) {
        if (isDelete)
          cal->resources.remove(Key(done.url));
        else
          cal->resources.insert(Key(done.url), Held{done.url, reply.etag, done.data});
      }
      // Later changes of the resource were made on top of this one: they
      // now go on the version just written.
      if (!isDelete && !reply.etag.isEmpty()) rebaseChanges(done.url, done.etag, reply.etag);
      Q_EMIT q->changeWritten(id, done.url, reply.etag);
      Q_EMIT q->pendingChangesChanged();
      if (cal && !isDelete && reply.etag.isEmpty()) {
        // No ETag in the answer: the version written is fetched back.
        fetchOne(done.url, [this, url = done.url, base = done.etag](const Reply& got) {
          if (got.status == 200 && !got.etag.isEmpty()) rebaseChanges(url, base, got.etag);
          writing = false;
          writeNext();
        });
        return;
      }
      writing = false;
      return writeNext();
    }
    if (reply.status == 412) {
      c->conflicted = true;
      const CalDavChange local = *c;
      fetchOne(local.url, [this, id](const Reply& got) {
        CalDavChange* now = change(id);
        if (now) {
          CalDavResource server;
          server.url = now->url;
          server.exists = got.status != 404 && got.status != 410;
          if (server.exists) {
            server.etag = got.etag;
            server.data = got.body;
          }
          Q_EMIT q->pendingChangesChanged();
          Q_EMIT q->conflict(*now, server);
        }
        writing = false;
        writeNext();
      });
      return;
    }
    // Offline or refused: the change stays queued, and waits for the next sync.
    fail(reply);
    writing = false;
    writesEnded();
  }

  // The queued changes of url made on the version base go on etag instead.
  void rebaseChanges(const QUrl& url, const QByteArray& base, const QByteArray& etag) {
    const QString key = Key(url);
    bool any = false;
    for (CalDavChange& c : queue) {
      if (Key(c.url) != key || c.etag != base) continue;
      c.etag = etag;
      any = true;
    }
    if (any) saveJournal();
  }

  // GETs url into what is held of its calendar, then calls done.
  void fetchOne(const QUrl& url, std::function<void(const Reply&)> done) {
    Request r;
    r.method = "GET";
    r.url = url;
    r.done = [this, url, done = std::move(done)](const Reply& reply) {
      if (Calendar* cal = calendarOf(url)) {
        if (reply.status == 200) {
          take(*cal, url, reply.etag, reply.body);
          Q_EMIT q->resourcesChanged(cal->info.url);
        } else if (reply.status == 404 || reply.status == 410) {
          cal->resources.remove(Key(url));
          Q_EMIT q->resourcesChanged(cal->info.url);
        } else {
          fail(reply);
        }
      }
      done(reply);
    };
    send(std::move(r));
  }
};

CalDavClient::CalDavClient(QObject* parent) : QObject(parent), d(std::make_unique<Private>(this)) {}

CalDavClient::~CalDavClient() = default;

bool CalDavClient::setServer(const QUrl& url) {
  QString why;
  if (!d->allowed(url, &why)) return false;
  d->server = url;
  return true;
}

QUrl CalDavClient::server() const { return d->server; }
void CalDavClient::setUserName(const QString& user) { d->user = user; }
QString CalDavClient::userName() const { return d->user; }
void CalDavClient::setPassword(const QString& password) { d->password = password; }
void CalDavClient::setPasswordProvider(std::function<QString()> provider) {
  d->provider = std::move(provider);
}

bool CalDavClient::setPasswordFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  d->passwordFile = path;
  return true;
}

void CalDavClient::setAllowInsecureHttp(bool allow) { d->allowHttp = allow; }
void CalDavClient::setAllowCrossOriginRedirects(bool allow) { d->allowCrossOrigin = allow; }
void CalDavClient::setTimeout(std::chrono::milliseconds timeout) { d->timeout = timeout; }
std::chrono::milliseconds CalDavClient::timeout() const { return d->timeout; }
void CalDavClient::setMaxResponseBytes(qint64 bytes) { d->maxBytes = std::max<qint64>(bytes, 1); }
qint64 CalDavClient::maxResponseBytes() const { return d->maxBytes; }

void CalDavClient::setPollInterval(std::chrono::milliseconds interval) {
  if (interval.count() <= 0) {
    d->poll.stop();
    d->poll.setInterval(0);
    return;
  }
  d->poll.setInterval(interval);
  if (d->days > 0) d->poll.start();
}

std::chrono::milliseconds CalDavClient::pollInterval() const {
  return std::chrono::milliseconds(d->poll.interval());
}

bool CalDavClient::setJournalPath(const QString& path) {
  QList<CalDavChange> loaded;
  if (!d->loadJournal(path, &loaded)) return false;
  d->journal = path;
  for (CalDavChange& c : loaded) c.id = d->nextId++;
  d->queue = loaded + d->queue;
  d->saveJournal();
  if (!loaded.isEmpty()) Q_EMIT pendingChangesChanged();
  return true;
}

void CalDavClient::discover() { d->discover(); }

QList<CalDavCalendar> CalDavClient::calendars() const {
  QList<CalDavCalendar> list;
  for (const auto& c : d->calendars) list << c.info;
  return list;
}

void CalDavClient::setCalendarEnabled(const QUrl& calendar, bool enabled) {
  for (auto& c : d->calendars)
    if (Key(c.info.url) == Key(AsCollection(calendar)) && c.enabled != enabled) {
      c.enabled = enabled;
      if (enabled) d->fetchRange();
      Q_EMIT resourcesChanged(c.info.url);
    }
}

bool CalDavClient::isCalendarEnabled(const QUrl& calendar) const {
  for (const auto& c : d->calendars)
    if (Key(c.info.url) == Key(AsCollection(calendar))) return c.enabled;
  return false;
}

void CalDavClient::setRange(QDate first, int days) {
  if (!first.isValid() || days <= 0) return;
  d->first = first;
  d->days = days;
  if (d->poll.interval() > 0 && !d->poll.isActive()) d->poll.start();
  d->fetchRange();
}

QDate CalDavClient::rangeFirst() const { return d->first; }
int CalDavClient::rangeDays() const { return d->days; }

void CalDavClient::refresh() {
  if (d->writing) {
    d->syncAfterWrites = true;
    return;
  }
  d->syncAfterWrites = true;
  d->writeNext();
}

bool CalDavClient::busy() const { return d->inFlight > 0; }

QList<CalDavResource> CalDavClient::resources(const QUrl& calendar) const {
  QList<CalDavResource> list;
  const QString calKey = Key(AsCollection(calendar));
  for (const auto& c : d->calendars) {
    if (Key(c.info.url) != calKey) continue;
    QMap<QString, CalDavResource> all;
    for (auto it = c.resources.constBegin(); it != c.resources.constEnd(); ++it)
      all.insert(it.key(), CalDavResource{it->url, it->etag, it->data, true});
    for (const CalDavChange& ch : d->queue) {
      const QString key = Key(ch.url);
      if (!key.startsWith(calKey)) continue;
      if (ch.kind == CalDavChange::Kind::Delete)
        all.remove(key);
      else
        all.insert(key, CalDavResource{ch.url, all.value(key).etag, ch.data, true});
    }
    list = all.values();
  }
  return list;
}

CalDavResource CalDavClient::serverResource(const QUrl& url) const {
  for (const auto& c : d->calendars) {
    const auto it = c.resources.constFind(Key(url));
    if (it != c.resources.constEnd()) return CalDavResource{url, it->etag, it->data, true};
  }
  CalDavResource none;
  none.url = url;
  none.exists = false;
  return none;
}

int CalDavClient::fillSet(ical::CalendarSet& set) const {
  int added = 0;
  for (const auto& c : d->calendars) {
    if (!c.enabled) continue;
    const std::string name = c.info.displayName.toStdString();
    for (const CalDavResource& r : resources(c.info.url))
      if (set.AddText(std::string_view(r.data.constData(), r.data.size()), name)) ++added;
  }
  return added;
}

quint64 CalDavClient::put(const QUrl& url, const QByteArray& data, const QByteArray& etag) {
  CalDavChange c;
  c.kind = CalDavChange::Kind::Put;
  c.url = url.adjusted(QUrl::RemoveUserInfo);
  c.data = data;
  c.etag = etag;
  return d->enqueue(c);
}

quint64 CalDavClient::putNew(const QUrl& calendar, const QString& uid, const QByteArray& data) {
  QUrl url = AsCollection(calendar);
  const QByteArray name = QUrl::toPercentEncoding(uid, "@", "~") + ".ics";
  url.setPath(url.path(QUrl::FullyEncoded) + QString::fromLatin1(name), QUrl::StrictMode);
  return put(url, data, {});
}

quint64 CalDavClient::remove(const QUrl& url, const QByteArray& etag) {
  CalDavChange c;
  c.kind = CalDavChange::Kind::Delete;
  c.url = url.adjusted(QUrl::RemoveUserInfo);
  c.etag = etag;
  return d->enqueue(c);
}

QList<CalDavChange> CalDavClient::pendingChanges() const { return d->queue; }

void CalDavClient::resolveConflict(quint64 id, bool keepLocal) {
  CalDavChange* c = d->change(id);
  if (!c || !c->conflicted) return;
  const CalDavResource server = serverResource(c->url);
  if (keepLocal && (server.exists || c->kind == CalDavChange::Kind::Put)) {
    c->conflicted = false;
    c->etag = server.exists ? server.etag : QByteArray();
  } else {
    d->queue.removeIf([id](const CalDavChange& x) { return x.id == id; });
  }
  d->saveJournal();
  Q_EMIT pendingChangesChanged();
  if (Calendar* cal = d->calendarOf(server.url)) Q_EMIT resourcesChanged(cal->info.url);
  d->writeNext();
}

void CalDavClient::discardChange(quint64 id) {
  const qsizetype n = d->queue.removeIf([id](const CalDavChange& x) { return x.id == id; });
  if (n == 0) return;
  d->saveJournal();
  Q_EMIT pendingChangesChanged();
}

CalDavClient::Statistics CalDavClient::statistics() const { return d->stats; }

}  // namespace hebdora
