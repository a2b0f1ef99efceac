// SPDX-License-Identifier: MIT
// CalDavModel over a CalDavClient against Radicale and Xandikos on the
// loopback interface: the week shown, edits written back, conflicts, and a
// read-only calendar (a canned server's).
#include <gtest/gtest.h>

#include <QColor>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>

#include "DavServers.h"
#include "hebdora/qt/EventRoles.h"
#include "hebdora/qt/caldav/CalDavModel.h"

namespace hebdora::caldavtest {
namespace {

constexpr int kWait = 10000;
const QDate kWeek(2026, 1, 12);  // a Monday
const QTimeZone kUtc(QByteArrayLiteral("UTC"));

QByteArray Event(const QByteArray& uid, const QByteArray& summary, const QByteArray& start,
                 const QByteArray& end, const QByteArray& extra = {}) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Hebdora tests//EN\r\nBEGIN:VEVENT\r\nUID:" +
         uid + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + summary + "\r\nDTSTART:" + start +
         "\r\nDTEND:" + end + "\r\n" + extra + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

QUrl Member(const QUrl& calendar, const char* name) {
  return calendar.resolved(QUrl(QLatin1String(name)));
}

// The row whose title is title, or -1.
int RowOf(const QAbstractItemModel& model, const QString& title) {
  for (int row = 0; row < model.rowCount(); ++row)
    if (model.index(row, 0).data().toString() == title) return row;
  return -1;
}

QStringList Titles(const QAbstractItemModel& model) {
  QStringList titles;
  for (int row = 0; row < model.rowCount(); ++row) titles << model.index(row, 0).data().toString();
  titles.sort();
  return titles;
}

class CalDavModelTest : public ::testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    server = std::make_unique<DavServer>(GetParam());
    ASSERT_TRUE(server->start()) << server->error().toStdString();
    Http("PROPFIND", server->root(), {}, {{"Depth", "0"}}, server->user(), server->password());
    ASSERT_TRUE(server->makeCalendar(QStringLiteral("Team"), QStringLiteral("#3366CCFF")))
        << server->error().toStdString();
    // A weekly series, a call with its own colour, and an event of the next week.
    const QList<QPair<const char*, QByteArray>> items = {
        {"standup.ics", Event("standup", "Standup", "20260112T083000Z", "20260112T084500Z",
                              "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n")},
        {"call.ics",
         Event("call", "Call", "20260113T150000Z", "20260113T160000Z", "COLOR:orange\r\n")},
        {"review.ics", Event("review", "Review", "20260120T100000Z", "20260120T110000Z")}};
    for (const auto& [name, text] : items)
      ASSERT_EQ(Http("PUT", Member(server->calendar(), name), text, {}, server->user(),
                     server->password())
                        .status /
                    100,
                2)
          << name;
  }

  std::unique_ptr<CalDavClient> Client() {
    auto c = std::make_unique<CalDavClient>();
    EXPECT_TRUE(c->setServer(server->root()));
    c->setUserName(server->user());
    c->setPassword(server->password());
    c->setPollInterval(std::chrono::milliseconds(0));
    c->setTimeout(std::chrono::milliseconds(5000));
    return c;
  }

  // A model of kWeek in UTC over client, discovered and fetched.
  static std::unique_ptr<CalDavModel> Model(CalDavClient& client) {
    auto model = std::make_unique<CalDavModel>(&client);
    EXPECT_TRUE(model->setTimeZone(kUtc));
    EXPECT_TRUE(model->setRange(kWeek, 7));
    QSignalSpy discovered(&client, &CalDavClient::discovered);
    client.discover();
    EXPECT_TRUE(discovered.wait(kWait));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !client.busy() && model->rowCount() > 0; }, kWait));
    return model;
  }

  QByteArray ServerText(const char* name) {
    return Http("GET", Member(server->calendar(), name), {}, {}, server->user(), server->password())
        .body;
  }

  std::unique_ptr<DavServer> server;
};

TEST_P(CalDavModelTest, ShowsTheWeekAndTheNextOneFetchedAhead) {
  auto client = Client();
  auto model = Model(*client);
  EXPECT_EQ(model->roleNames(), eventRoleNames());
  EXPECT_EQ(Titles(*model), (QStringList{"Call", "Standup", "Standup"}));
  const QModelIndex call = model->index(RowOf(*model, QStringLiteral("Call")), 0);
  EXPECT_EQ(call.data(StartRole).toDateTime().toUTC(),
            QDateTime(QDate(2026, 1, 13), QTime(15, 0), QTimeZone::utc()));
  EXPECT_EQ(call.data(CalendarRole).toString(), QStringLiteral("Team"));
  EXPECT_EQ(call.data(UidRole).toString(), QStringLiteral("call"));
  // The event's own COLOR wins; the others take the calendar's from the server.
  EXPECT_EQ(call.data(ColorRole).value<QColor>(), QColor(QStringLiteral("orange")));
  const QModelIndex standup = model->index(RowOf(*model, QStringLiteral("Standup")), 0);
  EXPECT_EQ(standup.data(ColorRole).value<QColor>(), QColor(QStringLiteral("#3366CC")));
  EXPECT_EQ(model->resourceUrl(call), Member(server->calendar(), "call.ics"));
  EXPECT_TRUE(model->flags(call) & Qt::ItemIsEditable);

  // The next week was fetched with this one: its rows are there at once,
  // before any answer (the client goes on to fetch the week after it).
  ASSERT_TRUE(model->setRange(kWeek.addDays(7), 7));
  EXPECT_EQ(Titles(*model), (QStringList{"Review", "Standup", "Standup"}));
  EXPECT_EQ(model->first(), kWeek.addDays(7));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client->busy(); }, kWait));
  EXPECT_EQ(Titles(*model), (QStringList{"Review", "Standup", "Standup"}));

  // A calendar turned off leaves the view, and comes back as it was.
  client->setCalendarEnabled(server->calendar(), false);
  EXPECT_EQ(model->rowCount(), 0);
  client->setCalendarEnabled(server->calendar(), true);
  EXPECT_EQ(Titles(*model), (QStringList{"Review", "Standup", "Standup"}));
}

TEST_P(CalDavModelTest, EditsAreWrittenBackAndSeenByASecondClient) {
  auto client = Client();
  auto model = Model(*client);
  QSignalSpy written(client.get(), &CalDavClient::changeWritten);
  QSignalSpy conflicts(client.get(), &CalDavClient::conflict);
  const auto at = [](int hour) {
    return QDateTime(QDate(2026, 1, 13), QTime(hour, 0), QTimeZone::utc());
  };
  // Two edits of one event in a row: the second goes on the version the
  // first one wrote, not into a conflict with it.
  QPersistentModelIndex call = model->index(RowOf(*model, QStringLiteral("Call")), 0);
  ASSERT_TRUE(model->setData(call, at(17), StartRole));
  ASSERT_TRUE(call.isValid());
  EXPECT_EQ(call.data(StartRole).toDateTime().toUTC(), at(17));
  ASSERT_TRUE(model->setData(call, at(19), EndRole));
  ASSERT_TRUE(QTest::qWaitFor([&] { return written.count() == 2; }, kWait));
  EXPECT_EQ(conflicts.count(), 0);
  EXPECT_TRUE(client->pendingChanges().isEmpty());
  EXPECT_TRUE(ServerText("call.ics").contains("COLOR:orange"));

  auto second = Client();
  auto seen = Model(*second);
  const QModelIndex there = seen->index(RowOf(*seen, QStringLiteral("Call")), 0);
  ASSERT_TRUE(there.isValid());
  EXPECT_EQ(there.data(StartRole).toDateTime().toUTC(), at(17));
  EXPECT_EQ(there.data(EndRole).toDateTime().toUTC(), at(19));
}

TEST_P(CalDavModelTest, CreatedAndDeletedEventsReachTheServer) {
  auto client = Client();
  auto model = Model(*client);
  QSignalSpy written(client.get(), &CalDavClient::changeWritten);
  const QString uid = model->createEvent(
      server->calendar(), QDateTime(QDate(2026, 1, 15), QTime(12, 0), QTimeZone::utc()),
      QDateTime(QDate(2026, 1, 15), QTime(13, 0), QTimeZone::utc()), false,
      QStringLiteral("Lunch"));
  ASSERT_FALSE(uid.isEmpty());
  EXPECT_GE(RowOf(*model, QStringLiteral("Lunch")), 0);  // shown while it is sent
  // One occurrence of the series goes (the resource stays, with an EXDATE);
  // the single event's resource goes entirely.
  ASSERT_TRUE(model->removeEvent(model->index(RowOf(*model, QStringLiteral("Standup")), 0)));
  ASSERT_TRUE(model->removeEvent(model->index(RowOf(*model, QStringLiteral("Call")), 0)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return written.count() == 3; }, kWait));
  EXPECT_TRUE(client->pendingChanges().isEmpty());
  EXPECT_EQ(Titles(*model), (QStringList{"Lunch", "Standup"}));

  EXPECT_TRUE(ServerText("standup.ics").contains("EXDATE"));
  EXPECT_EQ(Http("GET", Member(server->calendar(), "call.ics"), {}, {}, server->user(),
                 server->password())
                .status,
            404);
  auto second = Client();
  auto seen = Model(*second);
  EXPECT_EQ(Titles(*seen), (QStringList{"Lunch", "Standup"}));
  // A calendar the client does not have is refused.
  QSignalSpy failed(model.get(), &CalDavModel::editFailed);
  EXPECT_TRUE(model
                  ->createEvent(server->root(), QDateTime(kWeek, QTime(9, 0), kUtc),
                                QDateTime(kWeek, QTime(10, 0), kUtc), false, QStringLiteral("x"))
                  .isEmpty());
  EXPECT_EQ(failed.count(), 1);
}

TEST_P(CalDavModelTest, ConflictCarriesBothVersionsAndTheEditStaysShown) {
  auto client = Client();
  auto model = Model(*client);
  const QUrl url = Member(server->calendar(), "call.ics");
  ASSERT_EQ(
      Http("PUT", url, Event("call", "Theirs", "20260113T150000Z", "20260113T160000Z"),
           {{"If-Match", client->serverResource(url).etag}}, server->user(), server->password())
              .status /
          100,
      2);
  QSignalSpy conflicts(model.get(), &CalDavModel::conflict);
  const QModelIndex call = model->index(RowOf(*model, QStringLiteral("Call")), 0);
  const QDateTime moved(QDate(2026, 1, 14), QTime(9, 0), QTimeZone::utc());
  ASSERT_TRUE(model->setData(call, moved, StartRole));
  ASSERT_TRUE(conflicts.wait(kWait));
  const auto local = conflicts.at(0).at(0).value<CalDavChange>();
  const auto remote = conflicts.at(0).at(1).value<CalDavResource>();
  EXPECT_TRUE(local.data.contains("20260114T090000Z"));
  EXPECT_TRUE(remote.data.contains("Theirs"));
  EXPECT_TRUE(ServerText("call.ics").contains("Theirs"));
  // Until it is resolved, the edit is what the view shows.
  const int mine = RowOf(*model, QStringLiteral("Call"));
  ASSERT_GE(mine, 0);
  EXPECT_EQ(model->index(mine, 0).data(StartRole).toDateTime().toUTC(), moved);

  client->resolveConflict(local.id, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf(*model, QStringLiteral("Theirs")) >= 0; }, kWait));
  EXPECT_EQ(RowOf(*model, QStringLiteral("Call")), -1);
  EXPECT_TRUE(client->pendingChanges().isEmpty());
}

TEST_P(CalDavModelTest, AModelOverADiscoveredClientAsksForItsDays) {
  auto client = Client();
  QSignalSpy discovered(client.get(), &CalDavClient::discovered);
  client->discover();
  ASSERT_TRUE(discovered.wait(kWait));
  CalDavModel model(client.get());  // its days: this week, never set
  EXPECT_EQ(client->rangeFirst(), model.first());
  EXPECT_EQ(client->rangeDays(), model.days());
  ASSERT_TRUE(model.setRange(kWeek, 7));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client->busy() && model.rowCount() == 3; }, kWait));
}

TEST_P(CalDavModelTest, SyncShowsAnotherClientsChange) {
  auto client = Client();
  auto model = Model(*client);
  const QUrl url = Member(server->calendar(), "call.ics");
  ASSERT_EQ(Http("PUT", url, Event("call", "Call moved", "20260115T150000Z", "20260115T160000Z"),
                 {}, server->user(), server->password())
                    .status /
                100,
            2);
  QSignalSpy synced(client.get(), &CalDavClient::synced);
  client->refresh();
  ASSERT_TRUE(synced.wait(kWait));
  EXPECT_EQ(Titles(*model), (QStringList{"Call moved", "Standup", "Standup"}));
}

INSTANTIATE_TEST_SUITE_P(Servers, CalDavModelTest,
                         ::testing::Values(ServerKind::Radicale, ServerKind::Xandikos),
                         [](const auto& info) { return std::string(Name(info.param)); });

// A calendar of which the user holds only the read privilege.
TEST(CalDavModelReadOnlyTest, EventsOfAReadOnlyCalendarAreNotEditable) {
  const QByteArray principal =
      "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" "
      "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><response><href>/</href><propstat><prop>"
      "<C:calendar-home-set><href>/home/</href></C:calendar-home-set></prop>"
      "<status>HTTP/1.1 200 OK</status></propstat></response></multistatus>";
  const QByteArray home =
      "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" "
      "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><response><href>/home/cal/</href><propstat><prop>"
      "<resourcetype><collection/><C:calendar/></resourcetype><displayname>Holidays</displayname>"
      "<current-user-privilege-set><privilege><read/></privilege></current-user-privilege-set>"
      "</prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>";
  const QByteArray report =
      "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" "
      "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><response><href>/home/cal/day.ics</href>"
      "<propstat><prop><getetag>\"1\"</getetag><C:calendar-data>" +
      Event("day", "Holiday", "20260114T080000Z", "20260114T090000Z") +
      "</C:calendar-data></prop><status>HTTP/1.1 200 OK</status></propstat></response>"
      "</multistatus>";
  int puts = 0;
  CannedServer canned([&](const QByteArray& method, const QByteArray& path) {
    if (method == "PUT") ++puts;
    if (method == "PROPFIND") return Response(207, path == "/home/" ? home : principal);
    return Response(207, report);
  });
  ASSERT_TRUE(canned.isListening());
  CalDavClient client;
  ASSERT_TRUE(client.setServer(canned.root().resolved(QUrl(QStringLiteral("/dav/")))));
  client.setPollInterval(std::chrono::milliseconds(0));
  CalDavModel model(&client);
  ASSERT_TRUE(model.setTimeZone(kUtc));
  ASSERT_TRUE(model.setRange(kWeek, 7));
  QSignalSpy discovered(&client, &CalDavClient::discovered);
  client.discover();
  ASSERT_TRUE(discovered.wait(kWait));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client.busy() && model.rowCount() == 1; }, kWait));
  const QModelIndex day = model.index(0, 0);
  EXPECT_EQ(day.data().toString(), QStringLiteral("Holiday"));
  EXPECT_FALSE(model.flags(day) & Qt::ItemIsEditable);
  EXPECT_FALSE(model.setData(day, QDateTime(kWeek, QTime(8, 0), QTimeZone::utc()), StartRole));
  EXPECT_FALSE(model.setItemData(day, {{AllDayRole, true}}));
  EXPECT_TRUE(client.pendingChanges().isEmpty());
  QTest::qWait(50);
  EXPECT_EQ(puts, 0);
  EXPECT_EQ(day.data(StartRole).toDateTime().toUTC(),
            QDateTime(QDate(2026, 1, 14), QTime(8, 0), QTimeZone::utc()));
}

}  // namespace
}  // namespace hebdora::caldavtest
