// SPDX-License-Identifier: MIT
// Real CalDAV servers for the client's tests: Radicale and Xandikos, each
// started on a free loopback port with a temporary storage, and a tiny
// loopback HTTP server of canned answers for what a real server will not do
// on purpose (never answer, answer too much, send broken data).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>

namespace hebdora::caldavtest {

enum class ServerKind { Radicale, Xandikos };
const char* Name(ServerKind kind);

class DavServer {
 public:
  // The storage lies in a new folder under parent (the system's temporary
  // folder when empty).
  explicit DavServer(ServerKind kind, const QString& parent = {});
  ~DavServer();
  // Starts the server (on the port of the last start, if any); false with
  // the reason in error() when it does not listen within a few seconds.
  bool start();
  void stop();
  QString error() const { return error_; }

  ServerKind kind() const { return kind_; }
  QUrl root() const;      // http://127.0.0.1:port/
  QUrl calendar() const;  // the test calendar's collection
  QString user() const { return user_; }
  QString password() const { return password_; }
  QString dir() const { return dir_.path(); }

  // Makes the test calendar (Radicale) or names it (Xandikos, whose
  // defaults make one); false with error() when the server refuses.
  bool makeCalendar(const QString& displayName, const QString& color);

 private:
  ServerKind kind_;
  QTemporaryDir dir_;
  QString user_ = QStringLiteral("ann");
  QString password_;
  quint16 port_ = 0;
  std::unique_ptr<QProcess> process_;
  QString error_;
};

// A plain HTTP client on the same event loop: another client of the server.
struct HttpResult {
  int status = 0;
  QByteArray body;
  QByteArray etag;
};
HttpResult Http(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                const QList<QPair<QByteArray, QByteArray>>& headers = {}, const QString& user = {},
                const QString& password = {}, int timeoutMs = 10000);

// A loopback HTTP/1.1 server answering each request with what answer()
// returns for it (the whole raw response), or never when it returns an
// empty array.
class CannedServer : public QTcpServer {
 public:
  using Answer = std::function<QByteArray(const QByteArray& method, const QByteArray& path)>;
  explicit CannedServer(Answer answer);
  QUrl root() const;
  int requests = 0;
  QList<QByteArray> received;  // every request whole, head and body, as it came

 private:
  Answer answer_;
};

// "HTTP/1.1 <status>" with the headers and body, Content-Length set.
QByteArray Response(int status, const QByteArray& body,
                    const QByteArray& contentType = "application/xml");

}  // namespace hebdora::caldavtest
