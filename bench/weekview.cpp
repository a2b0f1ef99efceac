// SPDX-License-Identifier: MIT
// The week view's paint against the classic control's, in the same run.
//
// BM_ClassicPaint: one full THebdora paint at 1400 x 900 through the Qt
// raster driver (as bench_paint's BM_Paint), N appointments spread over the
// days, hours and users.
// BM_WeekViewFirstPaint: a WeekView of the same size over a
// QStandardItemModel of the same N events (same days, times and titles): the
// model read again and laid out (reset()), then the whole widget rendered into
// a QImage, antialiased boxes and all (the viewport, without Qt's scroll bar).
// BM_WeekViewRepaint: a render of the same view with the layout it has.
// BM_WeekViewScrollHour: the grid scrolled by one hour (down and up in turn)
// and rendered; the counter `layouts` is the days and lanes laid out per
// iteration, which must be 0.
// The summary at the end gives each case's first paint / classic paint.
#include "hebdora/qt/WeekView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "hebdora/Hebdora.h"
#include "hebdora/qt/EventRoles.h"
#include "hebdora/qt/driver/QtImageHost.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "vcl50/SysUtils.h"

namespace {

constexpr int kWidth = 1400;
constexpr int kHeight = 900;
const QDate kWeek(2000, 2, 27);  // the Sunday that starts the classic control's week of 1 March

struct Appointment {
  int day;
  int start;  // minutes
  int end;
  std::string title;
  std::string user;
};

// The appointments both views show.
std::vector<Appointment> Appointments(int count) {
  static const char* const users[] = {"ann", "bob", "carla", "dave"};
  std::vector<Appointment> result;
  for (int i = 0; i < count; ++i) {
    const int start = 8 * 60 + (i * 37) % (8 * 60);
    const int end = std::min(start + 30 + (i * 13) % 120, 23 * 60 + 59);
    result.push_back({i % 7, start, end, "Appointment " + std::to_string(i), users[i % 4]});
  }
  return result;
}

struct ClassicWeek {
  explicit ClassicWeek(int count)
      : driver(std::make_shared<vclqt::QtGraphicsDriver>()),
        previous(vcl::SetGraphicsDriver(driver)),
        week(std::make_unique<hebdora::THebdora>(nullptr)) {
    week->Font().Name = "DejaVu Sans";
    week->SetBounds(0, 0, kWidth, kHeight);
    week->SetWeekDate(vcl::EncodeDate(2000, 3, 1));
    week->SetUserColor("ann", 0x90EE90);
    week->SetUserColor("bob", 0x7AA0FF);
    week->SetUserColor("carla", 0xDDA0DD);
    vcl::TStringList list;
    auto text = [](int minutes) {
      return std::to_string(minutes / 60) + ":" + (minutes % 60 < 10 ? "0" : "") +
             std::to_string(minutes % 60);
    };
    for (const Appointment& a : Appointments(count)) {
      auto r = std::make_shared<hebdora::TApptTimes>();
      r->sStart = text(a.start);
      r->sEnd = text(a.end);
      r->sText = a.title;
      r->sUser = a.user;
      list.AddObject(vcl::IntToStr(a.day), std::move(r));
    }
    week->SetTimes(&list);
    host.bind(*week);
    week->PaintControl();
  }
  ~ClassicWeek() {
    week.reset();
    vcl::SetGraphicsDriver(previous);
  }
  std::shared_ptr<vclqt::QtGraphicsDriver> driver;
  std::shared_ptr<vcl::TGraphicsDriver> previous;
  vclqt::QtImageHost host;
  std::unique_ptr<hebdora::THebdora> week;
};

struct ViewWeek {
  explicit ViewWeek(int count) : image(kWidth, kHeight, QImage::Format_RGB32) {
    for (const Appointment& a : Appointments(count)) {
      auto* item = new QStandardItem(QString::fromStdString(a.title));
      const QDate date = kWeek.addDays(a.day);
      item->setData(QDateTime(date, QTime(a.start / 60, a.start % 60)), hebdora::StartRole);
      item->setData(QDateTime(date, QTime(a.end / 60, a.end % 60)), hebdora::EndRole);
      item->setData(QString::fromStdString(a.user), hebdora::CalendarRole);
      model.appendRow(item);
    }
    view.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    view.setModel(&model);
    view.setWeek(kWeek);
    view.resize(kWidth, kHeight);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    render();
  }
  // The viewport (headings, lane, time labels, grid and events: all the
  // view draws itself) straight onto the image through one painter, as a
  // window's backing store is painted; the scroll bar is Qt's.
  void render() {
    QPainter painter(&image);
    view.viewport()->render(&painter);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  QStandardItemModel model;
  hebdora::WeekView view;
  QImage image;
};

void BM_ClassicPaint(benchmark::State& state) {
  ClassicWeek w(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    w.week->PaintControl();
    benchmark::DoNotOptimize(w.host.image().constBits());
  }
}

void BM_WeekViewFirstPaint(benchmark::State& state) {
  ViewWeek w(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    w.view.reset();
    w.render();
  }
}

void BM_WeekViewRepaint(benchmark::State& state) {
  ViewWeek w(static_cast<int>(state.range(0)));
  for (auto _ : state) w.render();
}

void BM_WeekViewScrollHour(benchmark::State& state) {
  ViewWeek w(static_cast<int>(state.range(0)));
  QScrollBar* bar = w.view.verticalScrollBar();
  w.view.scrollToTime(QTime(6, 0));
  const auto before = w.view.layoutStatistics();
  int step = w.view.hourHeight();
  for (auto _ : state) {
    bar->setValue(bar->value() + step);
    step = -step;
    w.render();
  }
  const auto after = w.view.layoutStatistics();
  const double laid = static_cast<double>(after.days - before.days + after.lanes - before.lanes);
  state.counters["layouts"] = laid / static_cast<double>(state.iterations());
  if (laid != 0) state.SkipWithError("a scroll laid the week out again");
}

BENCHMARK(BM_ClassicPaint)->ArgName("events")->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeekViewFirstPaint)
    ->ArgName("events")
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeekViewRepaint)
    ->ArgName("events")
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeekViewScrollHour)
    ->ArgName("events")
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

// The console output, then first paint and repaint over the classic paint per case.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions, the median stands for the case.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const std::string name = run.run_name.str();
      const auto slash = name.find('/');
      if (slash == std::string::npos) continue;
      times_[name.substr(slash)][name.substr(0, slash)] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-14s %12s %12s %7s %12s %7s\n", "case", "classic", "first paint", "ratio",
                "repaint", "ratio");
    for (const auto& entry : times_) {
      const std::string& args = entry.first;
      const auto& byName = entry.second;
      const auto get = [&](const char* n) {
        const auto it = byName.find(n);
        return it == byName.end() ? 0.0 : it->second;
      };
      const double classic = get("BM_ClassicPaint"), first = get("BM_WeekViewFirstPaint"),
                   repaint = get("BM_WeekViewRepaint");
      if (classic <= 0) continue;
      std::printf("%-14s %10.1fus %10.1fus %7.3f %10.1fus %7.3f\n", args.c_str(), classic, first,
                  first / classic, repaint, repaint / classic);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
