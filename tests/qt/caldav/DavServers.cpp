// SPDX-License-Identifier: MIT
#include "DavServers.h"

#include <sys/prctl.h>

#include <QAuthenticator>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <csignal>

namespace hebdora::caldavtest {

const char* Name(ServerKind kind) { return kind == ServerKind::Radicale ? "Radicale" : "Xandikos"; }

namespace {

quint16 FreePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

bool WriteFile(const QString& path, const QByteArray& text) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

}  // namespace

DavServer::DavServer(ServerKind kind, const QString& parent)
    : kind_(kind),
      dir_(parent.isEmpty() ? QDir::tempPath() + QStringLiteral("/hebdora-dav-XXXXXX")
                            : parent + QStringLiteral("/hebdora-dav-XXXXXX")) {
  password_ = QString::number(QRandomGenerator::system()->generate64(), 36);
}

DavServer::~DavServer() { stop(); }

QUrl DavServer::root() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port_)); }

QUrl DavServer::calendar() const {
  return root().resolved(QUrl(kind_ == ServerKind::Radicale
                                  ? QStringLiteral("/ann/work/")
                                  : QStringLiteral("/user/calendars/calendar/")));
}

bool DavServer::start() {
  if (!dir_.isValid()) {
    error_ = QStringLiteral("no temporary folder");
    return false;
  }
  // A port taken between the probe and the server's bind fails the start;
  // a few other ports are tried first.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const bool fixedPort = port_ != 0 && attempt == 0;
    if (!fixedPort) port_ = FreePort();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // A test that dies takes its server with it.
    process_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QStringList args;
    QString program;
    if (kind_ == ServerKind::Radicale) {
      const QString users = dir_.filePath(QStringLiteral("users"));
      const QString config = dir_.filePath(QStringLiteral("config"));
      if (!WriteFile(users, (user_ + QLatin1Char(':') + password_ + QLatin1Char('\n')).toUtf8()) ||
          !WriteFile(config, QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n"
                                            "[auth]\ntype = htpasswd\nhtpasswd_filename = %2\n"
                                            "htpasswd_encryption = plain\ndelay = 0\n"
                                            "[storage]\nfilesystem_folder = %3\n"
                                            "[rights]\ntype = owner_only\n"
                                            "[web]\ntype = none\n[logging]\nlevel = warning\n")
                                 .arg(port_)
                                 .arg(users, dir_.filePath(QStringLiteral("collections")))
                                 .toUtf8())) {
        error_ = QStringLiteral("cannot write the configuration");
        return false;
      }
      program = QStringLiteral(HEBDORA_PYTHON3);
      args << QStringLiteral("-m") << QStringLiteral("radicale") << QStringLiteral("--config")
           << config;
    } else {
      program = QStringLiteral("/usr/bin/xandikos");
      args << QStringLiteral("-d") << dir_.filePath(QStringLiteral("store"))
           << QStringLiteral("--defaults") << QStringLiteral("-l") << QStringLiteral("127.0.0.1")
           << QStringLiteral("-p") << QString::number(port_);
    }
    process_->start(program, args);
    if (!process_->waitForStarted(5000)) {
      error_ = QStringLiteral("%1 does not start: %2").arg(program, process_->errorString());
      return false;
    }
    // Up to ten seconds for the port to answer, in steps of 50 ms.
    for (int i = 0; i < 200; ++i) {
      if (process_->state() != QProcess::Running) break;
      QTcpSocket socket;
      socket.connectToHost(QHostAddress::LocalHost, port_);
      if (socket.waitForConnected(50)) return true;
      QThread::msleep(50);
    }
    process_->waitForFinished(100);
    error_ = QStringLiteral("%1 does not listen on port %2: %3")
                 .arg(QLatin1String(Name(kind_)))
                 .arg(port_)
                 .arg(QString::fromLocal8Bit(process_->readAll()));
    process_->kill();
    process_->waitForFinished(2000);
    process_.reset();
  }
  return false;
}

void DavServer::stop() {
  if (!process_) return;
  process_->terminate();
  if (!process_->waitForFinished(5000)) {
    process_->kill();
    process_->waitForFinished(2000);
  }
  process_.reset();
}

bool DavServer::makeCalendar(const QString& displayName, const QString& color) {
  const QByteArray props = "<D:set><D:prop><D:displayname>" + displayName.toUtf8() +
                           "</D:displayname><A:calendar-color>" + color.toUtf8() +
                           "</A:calendar-color></D:prop></D:set>";
  const QByteArray ns =
      " xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\""
      " xmlns:A=\"http://apple.com/ns/ical/\"";
  HttpResult r;
  if (kind_ == ServerKind::Radicale) {
    r = Http("MKCALENDAR", calendar(),
             "<?xml version=\"1.0\"?><C:mkcalendar" + ns + ">" + props + "</C:mkcalendar>", {},
             user_, password_);
    if (r.status == 201) return true;
  } else {
    r = Http("PROPPATCH", calendar(),
             "<?xml version=\"1.0\"?><D:propertyupdate" + ns + ">" + props + "</D:propertyupdate>",
             {}, user_, password_);
    if (r.status == 207) return true;
  }
  error_ = QStringLiteral("the calendar is not made: %1 %2")
               .arg(r.status)
               .arg(QString::fromUtf8(r.body));
  return false;
}

HttpResult Http(const QByteArray& method, const QUrl& url, const QByteArray& body,
                const QList<QPair<QByteArray, QByteArray>>& headers, const QString& user,
                const QString& password, int timeoutMs) {
  QNetworkAccessManager nam;
  QObject::connect(&nam, &QNetworkAccessManager::authenticationRequired, &nam,
                   [&](QNetworkReply* reply, QAuthenticator* auth) {
                     if (reply->property("tried").toBool()) return;
                     reply->setProperty("tried", true);
                     auth->setUser(user);
                     auth->setPassword(password);
                   });
  QNetworkRequest req(url);
  for (const auto& [name, value] : headers) req.setRawHeader(name, value);
  if (!body.isEmpty() && !req.hasRawHeader("Content-Type"))
    req.setRawHeader("Content-Type",
                     method == "PUT" ? "text/calendar; charset=utf-8" : "application/xml");
  QNetworkReply* reply = nam.sendCustomRequest(req, method, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  HttpResult r;
  if (!reply->isFinished()) reply->abort();
  r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (r.status == 0)
    qWarning("%s %s: %s", method.constData(), qPrintable(url.toString()),
             qPrintable(reply->errorString()));
  r.body = reply->readAll();
  r.etag = reply->rawHeader("ETag");
  delete reply;
  return r;
}

CannedServer::CannedServer(Answer answer) : answer_(std::move(answer)) {
  listen(QHostAddress::LocalHost, 0);
  connect(this, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        for (;;) {
          const qsizetype end = buffer->indexOf("\r\n\r\n");
          if (end < 0) return;
          const QByteArray head = buffer->left(end);
          qsizetype length = 0;
          for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
              length = line.mid(15).trimmed().toLongLong();
          if (buffer->size() < end + 4 + length) return;
          const QList<QByteArray> first = head.left(head.indexOf('\r')).split(' ');
          received << buffer->left(end + 4 + length);
          buffer->remove(0, end + 4 + length);
          ++requests;
          const QByteArray answer = answer_(first.value(0), first.value(1));
          if (answer.isEmpty()) return;  // never answers
          socket->write(answer);
        }
      });
    }
  });
}

QUrl CannedServer::root() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()));
}

QByteArray Response(int status, const QByteArray& body, const QByteArray& contentType) {
  return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + contentType +
         "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

}  // namespace hebdora::caldavtest
