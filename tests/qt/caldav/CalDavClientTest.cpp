// SPDX-License-Identifier: MIT
// CalDavClient against Radicale and Xandikos on the loopback interface, and
// against a canned loopback server for timeouts, oversized and broken
// answers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "DavServers.h"
#include "hebdora/ical/Calendar.h"
#include "hebdora/qt/caldav/CalDavClient.h"

namespace hebdora::caldavtest {
namespace {

class CoreApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QCoreApplication::instance() == nullptr)
      app_ = std::make_unique<QCoreApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[12] = "test_caldav";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new CoreApplicationEnvironment);

constexpr int kWait = 10000;

const QByteArray kBerlin =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
    "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\n"
    "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
    "END:VTIMEZONE\r\n";

QByteArray Calendar(const QByteArray& body) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Hebdora tests//EN\r\n" + body +
         "END:VCALENDAR\r\n";
}

QByteArray Event(const QByteArray& uid, const QByteArray& summary, const QByteArray& start,
                 const QByteArray& end, const QByteArray& extra = {}) {
  return Calendar("BEGIN:VEVENT\r\nUID:" + uid +
                  "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + summary + "\r\nDTSTART:" + start +
                  "\r\nDTEND:" + end + "\r\n" + extra + "END:VEVENT\r\n");
}

// The week shown: Monday 12 January 2026 to Sunday 18 January.
const QDate kWeek(2026, 1, 12);

struct Item {
  const char* name;
  QByteArray text;
};

// A weekly series in Berlin with one occurrence moved, an event in New York
// time, an all-day event, and one two months away (outside every range asked).
QList<Item> Items() {
  const QByteArray series = Calendar(
      kBerlin +
      "BEGIN:VEVENT\r\nUID:standup\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Standup\r\n"
      "DTSTART;TZID=Europe/Berlin:20260105T093000\r\nDTEND;TZID=Europe/Berlin:20260105T094500\r\n"
      "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:standup\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Standup (late)\r\n"
      "RECURRENCE-ID;TZID=Europe/Berlin:20260114T093000\r\n"
      "DTSTART;TZID=Europe/Berlin:20260114T113000\r\nDTEND;TZID=Europe/Berlin:20260114T114500\r\n"
      "END:VEVENT\r\n");
  return {{"standup.ics", series},
          {"call.ics", Event("call", "Call with NY", "20260113T150000Z", "20260113T160000Z",
                             "LOCATION:Phone\r\n")},
          {"offsite.ics", Event("offsite", "Offsite", "20260116", "20260118")},
          {"later.ics", Event("later", "Much later", "20260316T100000Z", "20260316T110000Z")}};
}

QUrl Member(const QUrl& calendar, const char* name) {
  return calendar.resolved(QUrl(QLatin1String(name)));
}

struct EventKey {
  std::string id, title, location;
  agenda::LocalTime start, end;
  bool allDay;
  bool operator==(const EventKey&) const = default;
};

std::vector<EventKey> Keys(const ical::CalendarSet& set) {
  ical::RangeOptions options;
  options.Zone = "Europe/Berlin";
  const agenda::LocalDate first{std::chrono::year(2026) / 1 / 12};
  std::vector<EventKey> keys;
  for (const agenda::Event& e : set.Events(first, 7, options).Events)
    keys.push_back({e.id, e.title, e.location, e.start, e.end, e.allDay});
  return keys;
}

// ---- Against the real servers ---------------------------------------------------

class CalDavServerTest : public ::testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    server = std::make_unique<DavServer>(GetParam());
    ASSERT_TRUE(server->start()) << server->error().toStdString();
    // The principal exists once the user has been seen.
    Http("PROPFIND", server->root(), {}, {{"Depth", "0"}}, server->user(), server->password());
    ASSERT_TRUE(server->makeCalendar(QStringLiteral("Work"), QStringLiteral("#3366CCFF")))
        << server->error().toStdString();
    for (const Item& item : Items()) {
      const HttpResult r = Http("PUT", Member(server->calendar(), item.name), item.text, {},
                                server->user(), server->password());
      ASSERT_EQ(r.status / 100, 2) << item.name << ": " << r.body.toStdString();
    }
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

  // Discovers the calendars and fetches the week; false when it does not end.
  static bool Load(CalDavClient& c) {
    QSignalSpy discovered(&c, &CalDavClient::discovered);
    c.discover();
    if (!discovered.wait(kWait)) return false;
    c.setRange(kWeek, 7);
    return QTest::qWaitFor([&] { return !c.busy(); }, kWait);
  }

  static bool Refresh(CalDavClient& c) {
    QSignalSpy synced(&c, &CalDavClient::synced);
    c.refresh();
    return synced.wait(kWait);
  }

  QByteArray ServerText(const char* name) {
    return Http("GET", Member(server->calendar(), name), {}, {}, server->user(), server->password())
        .body;
  }

  std::unique_ptr<DavServer> server;
};

TEST_P(CalDavServerTest, DiscoversTheCalendarWithItsProperties) {
  auto client = Client();
  QSignalSpy errors(client.get(), &CalDavClient::error);
  ASSERT_TRUE(Load(*client));
  EXPECT_EQ(errors.count(), 0);
  const QList<CalDavCalendar> calendars = client->calendars();
  const auto it = std::find_if(calendars.begin(), calendars.end(), [&](const CalDavCalendar& c) {
    return c.url == server->calendar();
  });
  ASSERT_NE(it, calendars.end());
  EXPECT_EQ(it->displayName, QStringLiteral("Work"));
  EXPECT_EQ(it->color, QColor(0x33, 0x66, 0xCC));
  EXPECT_TRUE(it->components.contains(QStringLiteral("VEVENT")));
  EXPECT_FALSE(it->readOnly);
  EXPECT_TRUE(it->syncTokens);
}

TEST_P(CalDavServerTest, WeekEqualsTheSameDataLoadedFromFiles) {
  auto client = Client();
  ASSERT_TRUE(Load(*client));
  ical::CalendarSet fromServer;
  EXPECT_EQ(client->fillSet(fromServer), 3) << "the event two months away is not fetched";

  QTemporaryDir dir;
  ical::CalendarSet fromFiles;
  for (const Item& item : Items()) {
    QFile f(dir.filePath(QLatin1String(item.name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(item.text);
    f.close();
    ASSERT_TRUE(fromFiles.AddFile(f.fileName().toStdString()));
  }
  const std::vector<EventKey> expected = Keys(fromFiles);
  ASSERT_EQ(expected.size(), 5u);  // three standups (one moved), the call, the offsite
  EXPECT_EQ(Keys(fromServer), expected);
}

TEST_P(CalDavServerTest, SyncFetchesOnlyWhatAnotherClientChanged) {
  auto client = Client();
  ASSERT_TRUE(Load(*client));
  const QUrl call = Member(server->calendar(), "call.ics");
  const QByteArray etag = client->serverResource(call).etag;
  ASSERT_FALSE(etag.isEmpty());
  const HttpResult put =
      Http("PUT", call, Event("call", "Call moved", "20260113T170000Z", "20260113T180000Z"),
           {{"If-Match", etag}}, server->user(), server->password());
  ASSERT_EQ(put.status / 100, 2);
  ASSERT_TRUE(Http("DELETE", Member(server->calendar(), "offsite.ics"), {}, {}, server->user(),
                   server->password())
                      .status /
                  100 ==
              2);

  const CalDavClient::Statistics before = client->statistics();
  ASSERT_TRUE(Refresh(*client));
  const CalDavClient::Statistics after = client->statistics();
  EXPECT_EQ(after.resourcesFetched - before.resourcesFetched, 1u);
  EXPECT_EQ(after.requests - before.requests, 2u) << "one sync-collection, one calendar-multiget";
  EXPECT_TRUE(client->serverResource(call).data.contains("Call moved"));
  EXPECT_FALSE(client->serverResource(Member(server->calendar(), "offsite.ics")).exists);

  // Nothing changed: one request, nothing fetched.
  ASSERT_TRUE(Refresh(*client));
  EXPECT_EQ(client->statistics().requests - after.requests, 1u);
  EXPECT_EQ(client->statistics().resourcesFetched, after.resourcesFetched);
}

TEST_P(CalDavServerTest, EditsWrittenBackAreReadByASecondClient) {
  auto client = Client();
  ASSERT_TRUE(Load(*client));
  const QUrl call = Member(server->calendar(), "call.ics");
  QSignalSpy written(client.get(), &CalDavClient::changeWritten);
  client->put(call, Event("call", "Call edited", "20260113T150000Z", "20260113T160000Z"),
              client->serverResource(call).etag);
  client->putNew(server->calendar(), QStringLiteral("new event@hebdora"),
                 Event("new event@hebdora", "Fresh", "20260115T120000Z", "20260115T130000Z"));
  const QUrl offsite = Member(server->calendar(), "offsite.ics");
  client->remove(offsite, client->serverResource(offsite).etag);
  ASSERT_TRUE(QTest::qWaitFor([&] { return written.count() == 3; }, kWait));
  EXPECT_TRUE(client->pendingChanges().isEmpty());

  auto second = Client();
  ASSERT_TRUE(Load(*second));
  ical::CalendarSet set;
  EXPECT_EQ(second->fillSet(set), 3);  // standup, call, new
  QStringList titles;
  for (const EventKey& k : Keys(set)) titles << QString::fromStdString(k.title);
  EXPECT_TRUE(titles.contains(QStringLiteral("Call edited")));
  EXPECT_TRUE(titles.contains(QStringLiteral("Fresh")));
  EXPECT_FALSE(titles.contains(QStringLiteral("Offsite")));
  // The new resource's name keeps '@' and encodes the blank.
  EXPECT_TRUE(second->serverResource(Member(server->calendar(), "new%20event@hebdora.ics")).exists);
  // What the first client holds after its writes is what the server has: a
  // sync fetches nothing.
  const auto before = client->statistics().resourcesFetched;
  ASSERT_TRUE(Refresh(*client));
  EXPECT_EQ(client->statistics().resourcesFetched, before);
}

TEST_P(CalDavServerTest, ConflictCarriesBothVersionsAndLosesNothing) {
  auto client = Client();
  ASSERT_TRUE(Load(*client));
  const QUrl call = Member(server->calendar(), "call.ics");
  const QByteArray etag = client->serverResource(call).etag;
  const QByteArray theirs = Event("call", "Theirs", "20260113T150000Z", "20260113T160000Z");
  ASSERT_EQ(
      Http("PUT", call, theirs, {{"If-Match", etag}}, server->user(), server->password()).status /
          100,
      2);

  QSignalSpy conflicts(client.get(), &CalDavClient::conflict);
  const QByteArray mine = Event("call", "Mine", "20260113T150000Z", "20260113T160000Z");
  const quint64 id = client->put(call, mine, etag);
  ASSERT_TRUE(conflicts.wait(kWait));
  const auto local = conflicts.at(0).at(0).value<CalDavChange>();
  const auto remote = conflicts.at(0).at(1).value<CalDavResource>();
  EXPECT_EQ(local.id, id);
  EXPECT_EQ(local.data, mine);
  EXPECT_TRUE(remote.exists);
  EXPECT_TRUE(remote.data.contains("Theirs"));
  EXPECT_NE(remote.etag, etag);
  // Nothing was overwritten, and the edit is still pending and shown.
  EXPECT_TRUE(ServerText("call.ics").contains("Theirs"));
  ASSERT_EQ(client->pendingChanges().size(), 1);
  EXPECT_TRUE(client->pendingChanges().front().conflicted);
  const QList<CalDavResource> shown = client->resources(server->calendar());
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                          [&](const CalDavResource& r) { return r.data == mine; }));

  QSignalSpy written(client.get(), &CalDavClient::changeWritten);
  client->resolveConflict(id, true);
  ASSERT_TRUE(written.wait(kWait));
  EXPECT_TRUE(ServerText("call.ics").contains("Mine"));
  EXPECT_TRUE(client->pendingChanges().isEmpty());
}

TEST_P(CalDavServerTest, ServerStoppedDuringSyncKeepsDataAndQueue) {
  QTemporaryDir dir;
  const QString journal = dir.filePath(QStringLiteral("queue.json"));
  auto client = Client();
  ASSERT_TRUE(client->setJournalPath(journal));
  ASSERT_TRUE(Load(*client));
  const QUrl call = Member(server->calendar(), "call.ics");
  const QByteArray etag = client->serverResource(call).etag;

  server->stop();
  QSignalSpy errors(client.get(), &CalDavClient::error);
  client->put(call, Event("call", "Edited offline", "20260113T150000Z", "20260113T160000Z"), etag);
  ASSERT_TRUE(Refresh(*client));
  ASSERT_GE(errors.count(), 1);
  EXPECT_EQ(errors.at(0).at(0).toInt(), 0);
  // The last data is kept, the edit stays queued and journalled, without the password.
  ical::CalendarSet set;
  EXPECT_EQ(client->fillSet(set), 3);
  ASSERT_EQ(client->pendingChanges().size(), 1);
  QFile f(journal);
  EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray saved = f.readAll();
  EXPECT_FALSE(saved.contains(server->password().toUtf8()));
  EXPECT_TRUE(saved.contains("call.ics"));

  // A new run of the host, after the server is back: the journal's edit is
  // written by the next sync.
  client.reset();
  ASSERT_TRUE(server->start()) << server->error().toStdString();
  auto again = Client();
  ASSERT_TRUE(again->setJournalPath(journal));
  ASSERT_EQ(again->pendingChanges().size(), 1);
  ASSERT_TRUE(Load(*again));
  ASSERT_TRUE(Refresh(*again));
  EXPECT_TRUE(again->pendingChanges().isEmpty());
  EXPECT_TRUE(ServerText("call.ics").contains("Edited offline"));
  EXPECT_TRUE(again->serverResource(call).data.contains("Edited offline"));
}

// Xandikos has no authentication of its own (it leaves that to a proxy).
class CalDavAuthTest : public CalDavServerTest {};

TEST_P(CalDavAuthTest, WrongPasswordIsOne401) {
  auto client = Client();
  client->setPasswordProvider([] { return QStringLiteral("not-the-password"); });
  QSignalSpy errors(client.get(), &CalDavClient::error);
  client->discover();
  ASSERT_TRUE(errors.wait(kWait));
  EXPECT_EQ(errors.at(0).at(0).toInt(), 401);
  const QUrl url = errors.at(0).at(1).toUrl();
  EXPECT_EQ(url.host(), QStringLiteral("127.0.0.1"));
  EXPECT_TRUE(url.userInfo().isEmpty());
  EXPECT_FALSE(errors.at(0).at(2).toString().contains(QStringLiteral("not-the-password")));
  QTest::qWait(100);
  EXPECT_EQ(errors.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Servers, CalDavServerTest,
                         ::testing::Values(ServerKind::Radicale, ServerKind::Xandikos),
                         [](const auto& info) { return std::string(Name(info.param)); });
INSTANTIATE_TEST_SUITE_P(Servers, CalDavAuthTest, ::testing::Values(ServerKind::Radicale),
                         [](const auto& info) { return std::string(Name(info.param)); });

// ---- Against a canned server ------------------------------------------------------

const QByteArray kPrincipal =
    "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
    "<response><href>/</href><propstat><prop><C:calendar-home-set><href>/home/</href></"
    "C:calendar-home-set>"
    "</prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>";
const QByteArray kHome =
    "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
    "<response><href>/home/cal/</href><propstat><prop><resourcetype><collection/><C:calendar/></"
    "resourcetype>"
    "<displayname>Canned</displayname><current-user-privilege-set><privilege><read/></privilege>"
    "</current-user-privilege-set></prop><status>HTTP/1.1 200 "
    "OK</status></propstat></response></multistatus>";

QByteArray Report(const QList<QPair<QByteArray, QByteArray>>& items) {
  QByteArray body =
      "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" "
      "xmlns:C=\"urn:ietf:params:xml:ns:caldav\">";
  for (const auto& [href, data] : items)
    body += "<response><href>" + href +
            "</href><propstat><prop><getetag>\"1\"</getetag><C:calendar-data>" +
            QString::fromUtf8(data).toHtmlEscaped().toUtf8() +
            "</C:calendar-data></prop><status>HTTP/1.1 200 OK</status></propstat></response>";
  return body + "</multistatus>";
}

struct CannedCase {
  const char* name;
  QByteArray report;    // the answer to the range's REPORT
  qint64 maxBytes;      // the client's bound
  QStringList held;     // the resources held afterwards
  const char* problem;  // a problem naming this, or nullptr
  const char* error;    // an error with this text, or nullptr
};

class CannedTest : public ::testing::TestWithParam<CannedCase> {};

TEST_P(CannedTest, OneBadResourceOrAnswerIsReportedAndTheRestKept) {
  const CannedCase& c = GetParam();
  CannedServer server([&](const QByteArray& method, const QByteArray& path) {
    if (method == "PROPFIND") return Response(207, path == "/home/" ? kHome : kPrincipal);
    return Response(207, c.report);
  });
  ASSERT_TRUE(server.isListening());
  CalDavClient client;
  ASSERT_TRUE(client.setServer(server.root().resolved(QUrl(QStringLiteral("/dav/")))));
  client.setPollInterval(std::chrono::milliseconds(0));
  client.setMaxResponseBytes(c.maxBytes);
  QSignalSpy problems(&client, &CalDavClient::problem);
  QSignalSpy errors(&client, &CalDavClient::error);
  QSignalSpy discovered(&client, &CalDavClient::discovered);
  client.discover();
  ASSERT_TRUE(discovered.wait(kWait));
  ASSERT_EQ(client.calendars().size(), 1);
  EXPECT_TRUE(client.calendars().front().readOnly);
  client.setRange(kWeek, 7);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client.busy(); }, kWait));

  QStringList held;
  for (const CalDavResource& r : client.resources(client.calendars().front().url))
    held << r.url.path();
  EXPECT_EQ(held, c.held);
  if (c.problem) {
    ASSERT_EQ(problems.count(), 1);
    EXPECT_TRUE(problems.at(0).at(0).toString().contains(QLatin1String(c.problem)))
        << problems.at(0).at(0).toString().toStdString();
  } else {
    EXPECT_EQ(problems.count(), 0);
  }
  if (c.error) {
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(errors.at(0).at(2).toString().contains(QLatin1String(c.error)))
        << errors.at(0).at(2).toString().toStdString();
  } else {
    EXPECT_EQ(errors.count(), 0);
  }
}

const QByteArray kGood = Event("good", "Good", "20260113T100000Z", "20260113T110000Z");

INSTANTIATE_TEST_SUITE_P(
    Answers, CannedTest,
    ::testing::Values(
        CannedCase{"BrokenICalendar",
                   Report({{"/home/cal/good.ics", kGood},
                           {"/home/cal/broken.ics", "this is no calendar"}}),
                   1 << 20,
                   {QStringLiteral("/home/cal/good.ics")},
                   "/home/cal/broken.ics",
                   nullptr},
        CannedCase{"TruncatedXml",
                   Report({{"/home/cal/good.ics", kGood}, {"/home/cal/b.ics", kGood}}).chopped(60),
                   1 << 20,
                   {QStringLiteral("/home/cal/good.ics")},
                   "unreadable XML",
                   nullptr},
        CannedCase{"LargerThanTheBound",
                   Report({{"/home/cal/good.ics", kGood}}) + QByteArray(4000, ' '),
                   3000,
                   {},
                   nullptr,
                   "larger than 3000 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// A server without sync tokens: the client compares getctag, then the
// members' ETags, and fetches only the resources whose ETag changed.
TEST(CalDavClientTest, WithoutSyncTokensComparesCtagAndEtags) {
  QByteArray ctag = "c1";
  QMap<QByteArray, QByteArray> etags = {{"/home/cal/a.ics", "\"1\""}, {"/home/cal/b.ics", "\"1\""}};
  CannedServer* self = nullptr;
  auto multistatus = [](const QByteArray& responses) {
    return Response(207,
                    "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" "
                    "xmlns:C=\"urn:ietf:params:xml:ns:caldav\""
                    " xmlns:CS=\"http://calendarserver.org/ns/\">" +
                        responses + "</multistatus>");
  };
  auto item = [&](const QByteArray& href, bool withData) {
    const QByteArray data =
        Event(href.mid(10, 1), "Event " + href, "20260113T100000Z", "20260113T110000Z");
    return "<response><href>" + href + "</href><propstat><prop><getetag>" + etags.value(href) +
           "</getetag>" +
           (withData ? "<C:calendar-data>" + data + "</C:calendar-data>" : QByteArray()) +
           "</prop><status>HTTP/1.1 200 OK</status></propstat></response>";
  };
  CannedServer server([&](const QByteArray& method, const QByteArray& path) {
    const QByteArray request = self->received.back();
    if (method == "PROPFIND" && path == "/home/cal/") {
      if (request.contains("Depth: 0"))
        return multistatus(
            "<response><href>/home/cal/</href><propstat><prop><CS:getctag>" + ctag +
            "</CS:getctag></prop><status>HTTP/1.1 200 OK</status></propstat></response>");
      QByteArray all;
      for (const QByteArray& href : etags.keys()) all += item(href, false);
      return multistatus(all);
    }
    if (method == "PROPFIND") return Response(207, path == "/home/" ? kHome : kPrincipal);
    QByteArray all;  // a calendar-query answers every member, a multiget those asked for
    for (const QByteArray& href : etags.keys())
      if (request.contains("calendar-query") || request.contains(">" + href + "<"))
        all += item(href, true);
    return multistatus(all);
  });
  self = &server;
  CalDavClient client;
  ASSERT_TRUE(client.setServer(server.root().resolved(QUrl(QStringLiteral("/dav/")))));
  client.setPollInterval(std::chrono::milliseconds(0));
  QSignalSpy discovered(&client, &CalDavClient::discovered);
  client.discover();
  ASSERT_TRUE(discovered.wait(kWait));
  EXPECT_FALSE(client.calendars().front().syncTokens);
  client.setRange(kWeek, 7);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client.busy(); }, kWait));
  ASSERT_EQ(client.resources(client.calendars().front().url).size(), 2);

  auto refresh = [&] {
    QSignalSpy synced(&client, &CalDavClient::synced);
    client.refresh();
    return synced.wait(kWait);
  };
  // The first sync learns the ctag; nothing changed, nothing is fetched.
  ASSERT_TRUE(refresh());
  const CalDavClient::Statistics start = client.statistics();
  ctag = "c2";
  etags["/home/cal/b.ics"] = "\"2\"";
  etags["/home/cal/c.ics"] = "\"1\"";
  etags.remove("/home/cal/a.ics");
  ASSERT_TRUE(refresh());
  EXPECT_EQ(client.statistics().requests - start.requests, 3u) << "ctag, ETags, one multiget";
  EXPECT_EQ(client.statistics().resourcesFetched - start.resourcesFetched, 2u);
  const QByteArray multiget = server.received.back();
  EXPECT_TRUE(multiget.contains("calendar-multiget"));
  EXPECT_FALSE(multiget.contains("a.ics"));
  QStringList held;
  for (const CalDavResource& r : client.resources(client.calendars().front().url))
    held << r.url.path();
  EXPECT_EQ(held,
            (QStringList{QStringLiteral("/home/cal/b.ics"), QStringLiteral("/home/cal/c.ics")}));
  // The same ctag again: one request.
  const CalDavClient::Statistics again = client.statistics();
  ASSERT_TRUE(refresh());
  EXPECT_EQ(client.statistics().requests - again.requests, 1u);

  // 250 new members: two multigets, of 200 and of 50.
  ctag = "c3";
  for (int i = 0; i < 250; ++i) etags["/home/cal/n" + QByteArray::number(i) + ".ics"] = "\"1\"";
  const qsizetype before = server.received.size();
  ASSERT_TRUE(refresh());
  EXPECT_EQ(server.received.size() - before, 4);
  EXPECT_EQ(server.received[before + 2].count("<D:href>"), 200);
  EXPECT_EQ(server.received[before + 3].count("<D:href>"), 50);
  EXPECT_EQ(client.resources(client.calendars().front().url).size(), 252);
}

// Basic and Digest as the server asks, once per request: the password goes
// out only hashed (Digest) or in the Authorization header (Basic), never in
// a URL, and refused credentials end in one 401 without a retry loop.
TEST(CalDavClientTest, AnswersBasicAndDigestOncePerRequest) {
  struct Case {
    const char* name;
    QByteArray challenge;
    QByteArray scheme;     // of the Authorization the client sends
    bool passwordInClear;  // base64 of "ann:pw" is in it
  };
  for (const Case& c : {Case{"Basic", "Basic realm=\"dav\"", "Basic ", true},
                        Case{"Digest",
                             "Digest realm=\"dav\", nonce=\"5ccc069c403ebaf9f0171e9517f40e41\", "
                             "qop=\"auth\", algorithm=MD5",
                             "Digest ", false}}) {
    SCOPED_TRACE(c.name);
    // Every request is refused, the one with credentials too.
    CannedServer server([&](const QByteArray&, const QByteArray&) {
      return QByteArray("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + c.challenge +
                        "\r\nContent-Length: 6\r\n\r\nno way");
    });
    CalDavClient client;
    ASSERT_TRUE(client.setServer(server.root().resolved(QUrl(QStringLiteral("/dav/")))));
    client.setUserName(QStringLiteral("ann"));
    client.setPassword(QStringLiteral("pw"));
    QSignalSpy errors(&client, &CalDavClient::error);
    client.discover();
    ASSERT_TRUE(errors.wait(kWait));
    QTest::qWait(100);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toInt(), 401);
    ASSERT_EQ(server.received.size(), 2) << "one answer to the challenge, no loop";
    const QByteArray second = server.received[1];
    EXPECT_TRUE(second.contains("Authorization: " + c.scheme)) << second.toStdString();
    EXPECT_EQ(second.contains(QByteArray("ann:pw").toBase64()), c.passwordInClear);
    EXPECT_FALSE(second.contains("pw\r\n"));
    EXPECT_TRUE(second.startsWith("PROPFIND /dav/ HTTP/1.1")) << "no credentials in the URL";
    if (!c.passwordInClear) {
      EXPECT_TRUE(second.contains("username=\"ann\""));
      EXPECT_TRUE(second.contains("response=\""));
    }
  }
}

TEST(CalDavClientTest, ServerThatNeverAnswersTimesOut) {
  CannedServer silent([](const QByteArray&, const QByteArray&) { return QByteArray(); });
  CalDavClient client;
  ASSERT_TRUE(client.setServer(silent.root()));
  client.setTimeout(std::chrono::milliseconds(300));
  QSignalSpy errors(&client, &CalDavClient::error);
  client.discover();
  ASSERT_TRUE(errors.wait(kWait));
  EXPECT_EQ(errors.at(0).at(0).toInt(), 0);
  EXPECT_TRUE(errors.at(0).at(2).toString().contains(QStringLiteral("timeout")));
  EXPECT_FALSE(client.busy());
}

TEST(CalDavClientTest, RefusesUnsafeUrlsAndRedirects) {
  struct Case {
    const char* url;
    bool allowHttp;
    bool accepted;
  };
  for (const Case& c :
       {Case{"http://dav.example.org/", false, false}, Case{"http://dav.example.org/", true, true},
        Case{"https://dav.example.org/", false, true}, Case{"http://[::1]:8080/", false, true},
        Case{"http://localhost:8080/", false, true},
        Case{"https://ann:secret@dav.example.org/", false, false},
        Case{"ftp://dav.example.org/", true, false}}) {
    CalDavClient client;
    client.setAllowInsecureHttp(c.allowHttp);
    EXPECT_EQ(client.setServer(QUrl(QLatin1String(c.url))), c.accepted) << c.url;
  }

  // A redirect to another origin (another port of the same host) is not followed.
  CannedServer other(
      [](const QByteArray&, const QByteArray&) { return Response(207, kPrincipal); });
  const QByteArray location = other.root().resolved(QUrl(QStringLiteral("/x/"))).toEncoded();
  CannedServer redirecting([&](const QByteArray&, const QByteArray&) {
    return QByteArray("HTTP/1.1 301 Moved\r\nLocation: " + location +
                      "\r\nContent-Length: 0\r\n\r\n");
  });
  CalDavClient client;
  ASSERT_TRUE(client.setServer(redirecting.root().resolved(QUrl(QStringLiteral("/dav/")))));
  QSignalSpy errors(&client, &CalDavClient::error);
  client.discover();
  ASSERT_TRUE(errors.wait(kWait));
  EXPECT_TRUE(errors.at(0).at(2).toString().contains(QStringLiteral("another origin")));
  EXPECT_EQ(other.requests, 0);
}

}  // namespace
}  // namespace hebdora::caldavtest
