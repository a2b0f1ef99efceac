// SPDX-License-Identifier: MIT
#include "CalDavFetch.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <iostream>

#include "Quote.h"
#include "hebdora/qt/caldav/CalDavClient.h"

namespace hebdora::render {

namespace {

using apps::Printable;
using apps::Quote;

constexpr std::size_t kMessageLimit = 300;
// Each request ends within the client's timeout; this bounds a whole account.
constexpr std::chrono::seconds kAccountLimit{120};
constexpr std::chrono::seconds kRequestTimeout{30};

// Runs the event loop until done() holds or the account's time is up.
bool RunUntil(const std::function<bool()>& done, const QElapsedTimer& clock) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done() || clock.hasExpired(std::chrono::milliseconds(kAccountLimit).count())) loop.quit();
  });
  poll.start(10);
  loop.exec();
  return done();
}

}  // namespace

std::vector<FetchedResource> FetchCalDav(const Options& options, QDate first, int days) {
  std::vector<FetchedResource> fetched;
  for (const CalDavAccount& account : options.caldav) {
    const QUrl url(QString::fromStdString(account.url), QUrl::StrictMode);
    // A URL with user information may hold a password: it is not repeated.
    if (!url.userInfo().isEmpty())
      throw UsageError{
          "--caldav: a URL with a user name or password in it is refused; give --user and "
          "--password-file"};
    // A text that QUrl cannot read may still hold user information: one
    // with an '@' in it is not repeated either.
    const std::string shown =
        account.url.find('@') == std::string::npos ? Quote(account.url) : std::string("(the URL)");
    CalDavClient client;
    client.setPollInterval(std::chrono::milliseconds(0));
    client.setTimeout(kRequestTimeout);
    if (!url.isValid() || !client.setServer(url))
      throw UsageError{"--caldav: " + shown +
                       " is not an https URL, nor a plain http one to this machine"};
    if (account.user) client.setUserName(QString::fromStdString(*account.user));
    if (account.passwordFile &&
        !client.setPasswordFile(QString::fromStdString(*account.passwordFile)))
      throw UsageError{"--password-file: cannot read " + Quote(*account.passwordFile)};

    QString failure;
    QObject::connect(&client, &CalDavClient::error,
                     [&](int status, const QUrl& where, const QString& text) {
                       if (!failure.isEmpty()) return;
                       failure = (status > 0 ? QStringLiteral("HTTP %1 ").arg(status) : QString()) +
                                 where.toString() + QStringLiteral(": ") + text;
                     });
    QObject::connect(&client, &CalDavClient::problem, [](const QString& message) {
      std::cerr << "hebdora-render: warning: " << Printable(message.toStdString(), kMessageLimit)
                << '\n';
    });
    bool discovered = false;
    QObject::connect(&client, &CalDavClient::discovered, [&] { discovered = true; });
    QElapsedTimer clock;
    clock.start();
    client.discover();
    const auto fail = [&](const QString& why) {
      throw FetchError("--caldav " + shown + ": " + Printable(why.toStdString(), kMessageLimit));
    };
    if (!RunUntil([&] { return discovered || !failure.isEmpty(); }, clock))
      fail(QStringLiteral("no answer in time"));
    if (!failure.isEmpty()) fail(failure);
    client.setRange(first, days);
    if (!RunUntil([&] { return !client.busy() || !failure.isEmpty(); }, clock))
      fail(QStringLiteral("no answer in time"));
    if (!failure.isEmpty()) fail(failure);
    for (const CalDavCalendar& calendar : client.calendars()) {
      for (const CalDavResource& r : client.resources(calendar.url))
        fetched.push_back({calendar.displayName.toStdString(), r.data});
    }
  }
  return fetched;
}

}  // namespace hebdora::render
