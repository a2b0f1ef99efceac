// SPDX-License-Identifier: MIT
// The CalDAV client against a loopback Radicale holding N events, from the
// request to the painted week, against the server's own answer.
//
// The calendar holds N single events, one resource each, spread evenly over
// ten weeks; the week shown is the fourth, so that its range and the margins
// (the week before and after) hold three tenths of them.
// BM_FirstWeek: a client that has discovered the account asks for the week:
// the calendar-query REPORT of the three weeks, every resource checked, a
// CalendarSet filled from them, a CalendarModel set to it and a WeekView over
// the model rendered into a QImage.
// BM_NextWeek: the same client, the week after (already held): the set and
// the model built again and the view rendered; the REPORT of the new margin
// goes out but is not waited for.
// BM_SyncOneChange: another client changes one event; refresh() (a
// sync-collection and a calendar-multiget of the one resource), then set,
// model and paint.
// BM_ModelFirstWeek, BM_ModelNextWeek: the same two through CalDavModel
// following the view, as an application shows an account: the model asks the
// client for the view's week and rebuilds its rows whenever the client's
// resources change.
// BM_ServerReport: the same calendar-query REPORT as BM_FirstWeek, sent with a
// plain QNetworkAccessManager and read whole: the server's own time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <map>
#include <memory>

#include "DavServers.h"
#include "hebdora/ical/Calendar.h"
#include "hebdora/qt/CalendarModel.h"
#include "hebdora/qt/WeekView.h"
#include "hebdora/qt/caldav/CalDavClient.h"
#include "hebdora/qt/caldav/CalDavModel.h"

namespace {

using namespace hebdora;
using namespace hebdora::caldavtest;

constexpr int kWait = 120000;
const QDate kFirst(2026, 1, 5);  // Monday of the first of the ten weeks
const QDate kWeek = kFirst.addDays(21);

QByteArray EventText(int i, const QByteArray& summary) {
  const QDateTime start(kFirst.addDays(i % 70), QTime(8 + i % 10, (i * 7) % 60), Qt::UTC);
  const auto stamp = [](const QDateTime& t) {
    return t.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toUtf8();
  };
  return "BEGIN:VEVENT\r\nUID:ev" + QByteArray::number(i) +
         "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + summary + "\r\nDTSTART:" + stamp(start) +
         "\r\nDTEND:" + stamp(start.addSecs(45 * 60)) + "\r\nEND:VEVENT\r\n";
}

QByteArray Wrap(const QByteArray& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Hebdora bench//EN\r\n" + events +
         "END:VCALENDAR\r\n";
}

// One Radicale per size, filled once with one PUT of the whole calendar
// (Radicale splits it into one resource per UID).
DavServer& Server(int events) {
  static std::map<int, std::unique_ptr<DavServer>> servers;
  auto& s = servers[events];
  if (!s) {
    // Radicale syncs every file it writes: on tmpfs that costs nothing.
    s = std::make_unique<DavServer>(ServerKind::Radicale, QDir(QStringLiteral("/dev/shm")).exists()
                                                              ? QStringLiteral("/dev/shm")
                                                              : QString());
    if (!s->start()) {
      std::fprintf(stderr, "Radicale does not start: %s\n", qPrintable(s->error()));
      std::exit(1);
    }
    Http("PROPFIND", s->root(), {}, {{"Depth", "0"}}, s->user(), s->password());
    QByteArray all = "X-WR-CALNAME:Work\r\n";
    for (int i = 0; i < events; ++i) all += EventText(i, "Event " + QByteArray::number(i));
    const HttpResult r = Http("PUT", s->calendar(), Wrap(all), {}, s->user(), s->password(), kWait);
    if (r.status / 100 != 2) {
      std::fprintf(stderr, "the calendar is not filled: %d %s\n", r.status, r.body.constData());
      std::exit(1);
    }
  }
  return *s;
}

struct Painted {
  CalendarModel model;
  WeekView view;
  QImage image{1400, 900, QImage::Format_ARGB32_Premultiplied};
  Painted() {
    view.resize(1400, 900);
    view.setTimeZone(QTimeZone("UTC"));
    model.setTimeZone(QTimeZone("UTC"));
    view.setModel(&model);
  }
  // The held resources into the model, the week painted; the events shown.
  int paint(const CalDavClient& client, QDate week) {
    ical::CalendarSet set;
    client.fillSet(set);
    model.setCalendars(std::move(set));
    model.setRange(week, 7);
    view.setWeek(week);
    QPainter painter(&image);
    view.viewport()->render(&painter);
    return model.rowCount();
  }
};

std::unique_ptr<CalDavClient> Client(DavServer& server) {
  auto c = std::make_unique<CalDavClient>();
  c->setServer(server.root());
  c->setUserName(server.user());
  c->setPassword(server.password());
  c->setPollInterval(std::chrono::milliseconds(0));
  c->setTimeout(std::chrono::milliseconds(kWait));
  c->setMaxResponseBytes(256ll << 20);
  QSignalSpy discovered(c.get(), &CalDavClient::discovered);
  c->discover();
  if (!discovered.wait(kWait)) std::exit(1);
  return c;
}

bool Idle(CalDavClient& c) {
  return QTest::qWaitFor([&] { return !c.busy(); }, kWait);
}

void BM_FirstWeek(benchmark::State& state) {
  DavServer& server = Server(static_cast<int>(state.range(0)));
  int shown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto client = Client(server);
    Painted p;
    state.ResumeTiming();
    client->setRange(kWeek, 7);
    if (!Idle(*client)) state.SkipWithError("no answer");
    shown = p.paint(*client, kWeek);
  }
  state.counters["shown"] = shown;
}

void BM_NextWeek(benchmark::State& state) {
  DavServer& server = Server(static_cast<int>(state.range(0)));
  int shown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto client = Client(server);
    client->setRange(kWeek, 7);
    Idle(*client);
    Painted p;
    p.paint(*client, kWeek);
    state.ResumeTiming();
    client->setRange(kWeek.addDays(7), 7);
    shown = p.paint(*client, kWeek.addDays(7));
    state.PauseTiming();
    Idle(*client);
    state.ResumeTiming();
  }
  state.counters["shown"] = shown;
}

void BM_SyncOneChange(benchmark::State& state) {
  DavServer& server = Server(static_cast<int>(state.range(0)));
  auto client = Client(server);
  client->setRange(kWeek, 7);
  Idle(*client);
  QSignalSpy synced(client.get(), &CalDavClient::synced);
  client->refresh();  // the first sync after the range, for a fresh token
  synced.wait(kWait);
  Painted p;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Event 21 lies on the shown week's first day (event i on day i % 70).
    const int i = 21;
    const QUrl url = server.calendar().resolved(QUrl(QStringLiteral("ev%1.ics").arg(i)));
    const CalDavResource held = client->serverResource(url);
    const QUrl target = held.exists ? url : QUrl();
    if (target.isEmpty()) {
      state.SkipWithError("the changed event is not held");
      break;
    }
    Http("PUT", target, Wrap(EventText(i, "Changed " + QByteArray::number(++round))), {},
         server.user(), server.password());
    const auto before = client->statistics();
    synced.clear();
    state.ResumeTiming();
    client->refresh();
    if (!synced.wait(kWait)) state.SkipWithError("no sync");
    p.paint(*client, kWeek);
    state.PauseTiming();
    if (client->statistics().resourcesFetched - before.resourcesFetched != 1)
      state.SkipWithError("more than the changed resource fetched");
    state.ResumeTiming();
  }
}

// A week view of the size of Painted's over a CalDavModel of client.
struct ModelPainted {
  WeekView view;
  CalDavModel model;
  QImage image{1400, 900, QImage::Format_ARGB32_Premultiplied};
  explicit ModelPainted(CalDavClient& client) : model(&client) {
    view.resize(1400, 900);
    view.setTimeZone(QTimeZone("UTC"));
    view.setWeek(kWeek);
  }
  int paint() {
    QPainter painter(&image);
    view.viewport()->render(&painter);
    return model.rowCount();
  }
};

void BM_ModelFirstWeek(benchmark::State& state) {
  DavServer& server = Server(static_cast<int>(state.range(0)));
  int shown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto client = Client(server);
    auto p = std::make_unique<ModelPainted>(*client);
    state.ResumeTiming();
    p->model.follow(&p->view);  // asks the client for the week
    p->view.setModel(&p->model);
    if (!Idle(*client)) state.SkipWithError("no answer");
    shown = p->paint();
  }
  state.counters["shown"] = shown;
}

void BM_ModelNextWeek(benchmark::State& state) {
  DavServer& server = Server(static_cast<int>(state.range(0)));
  int shown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto client = Client(server);
    auto p = std::make_unique<ModelPainted>(*client);
    p->model.follow(&p->view);
    p->view.setModel(&p->model);
    Idle(*client);
    p->paint();
    state.ResumeTiming();
    p->view.setWeek(kWeek.addDays(7));
    shown = p->paint();
    state.PauseTiming();
    Idle(*client);
    state.ResumeTiming();
  }
  state.counters["shown"] = shown;
}

void BM_ServerReport(benchmark::State& state) {
  DavServer& server = Server(static_cast<int>(state.range(0)));
  const QDateTime start(kWeek.addDays(-8), QTime(0, 0), Qt::UTC);
  const QDateTime end(kWeek.addDays(15), QTime(0, 0), Qt::UTC);
  const auto stamp = [](const QDateTime& t) {
    return t.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toUtf8();
  };
  const QByteArray body =
      "<?xml version=\"1.0\"?><C:calendar-query xmlns:D=\"DAV:\" "
      "xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
      "<D:prop><D:getetag/><C:calendar-data/></D:prop><C:filter><C:comp-filter name=\"VCALENDAR\">"
      "<C:comp-filter name=\"VEVENT\"><C:time-range start=\"" +
      stamp(start) + "\" end=\"" + stamp(end) +
      "\"/></C:comp-filter></C:comp-filter></C:filter></C:calendar-query>";
  qsizetype bytes = 0;
  for (auto _ : state) {
    const HttpResult r = Http("REPORT", server.calendar(), body, {{"Depth", "1"}}, server.user(),
                              server.password(), kWait);
    if (r.status != 207) state.SkipWithError("no multistatus");
    bytes = r.body.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_ServerReport)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_FirstWeek)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_NextWeek)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_SyncOneChange)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_ModelFirstWeek)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_ModelNextWeek)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
