// SPDX-License-Identifier: MIT
// The QML WeekView (module Hebdora, software scene graph) against the
// widget hebdora::WeekView, in the same run, over the same events.
//
// BM_QuickFirstFrame: a new WeekView item over a QStandardItemModel of N
// events in one week at 1400 x 900, its layout and its first frame rendered
// into an image (QQuickWindow::grabWindow; every event's texture painted
// anew, as the item is new).
// BM_QuickScrollHour: the grid of one item scrolled by an hour (down and up
// in turn) and the frame rendered; textures are kept between frames.
// BM_WidgetFirstPaint, BM_WidgetScrollHour: the same for the widget
// (reset() and a render of its viewport; a scroll bar step of an hour).
// The summary at the end gives each Quick case over the widget's.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "hebdora/qt/EventRoles.h"
#include "hebdora/qt/WeekView.h"

namespace {

constexpr int kWidth = 1400;
constexpr int kHeight = 900;
const QDate kWeek(2026, 1, 12);  // a Monday

// N events over the days and working hours, in four calendars.
void Fill(QStandardItemModel& model, int count) {
  static const char* const calendars[] = {"Work", "Home", "Travel", "Team"};
  for (int i = 0; i < count; ++i) {
    const int start = 8 * 60 + (i * 37) % (8 * 60);
    const int end = std::min(start + 30 + (i * 13) % 120, 23 * 60 + 59);
    auto* item = new QStandardItem(QStringLiteral("Event %1").arg(i));
    const QDate date = kWeek.addDays(i % 7);
    item->setData(QDateTime(date, QTime(start / 60, start % 60)), hebdora::StartRole);
    item->setData(QDateTime(date, QTime(end / 60, end % 60)), hebdora::EndRole);
    item->setData(QString::fromLatin1(calendars[i % 4]), hebdora::CalendarRole);
    model.appendRow(item);
  }
}

struct QuickWeek {
  explicit QuickWeek(int count) : component(view.engine()) {
    Fill(model, count);
    view.engine()->addImportPath(QStringLiteral(HEBDORA_BENCH_QML_DIR));
    view.resize(kWidth, kHeight);
    view.show();
    component.setData("import Hebdora\nWeekView { showNowLine: false }", QUrl());
    if (!component.isReady()) {
      std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
      std::exit(1);
    }
  }
  QQuickItem* create() {
    auto* item = qobject_cast<QQuickItem*>(component.create());
    item->setParentItem(view.contentItem());
    item->setSize(QSizeF(kWidth, kHeight));
    item->setProperty("week", kWeek);
    item->setProperty("model", QVariant::fromValue(static_cast<QAbstractItemModel*>(&model)));
    return item;
  }
  void render() {
    const QImage frame = view.grabWindow();
    benchmark::DoNotOptimize(frame.constBits());
  }
  QStandardItemModel model;
  QQuickView view;
  QQmlComponent component;
};

struct WidgetWeek {
  explicit WidgetWeek(int count) : image(kWidth, kHeight, QImage::Format_RGB32) {
    Fill(model, count);
    view.setModel(&model);
    view.setShowNowLine(false);
    view.setWeek(kWeek);
    view.resize(kWidth, kHeight);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    render();
  }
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

void BM_QuickFirstFrame(benchmark::State& state) {
  QuickWeek w(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<QQuickItem> item(w.create());
    w.render();
  }
}

void BM_QuickScrollHour(benchmark::State& state) {
  QuickWeek w(static_cast<int>(state.range(0)));
  std::unique_ptr<QQuickItem> item(w.create());
  item->setProperty("contentY", 6 * 48);
  w.render();
  qreal step = 48;
  for (auto _ : state) {
    item->setProperty("contentY", item->property("contentY").toReal() + step);
    step = -step;
    w.render();
  }
}

void BM_WidgetFirstPaint(benchmark::State& state) {
  WidgetWeek w(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    w.view.reset();
    w.render();
  }
}

void BM_WidgetScrollHour(benchmark::State& state) {
  WidgetWeek w(static_cast<int>(state.range(0)));
  QScrollBar* bar = w.view.verticalScrollBar();
  w.view.scrollToTime(QTime(6, 0));
  int step = w.view.hourHeight();
  for (auto _ : state) {
    bar->setValue(bar->value() + step);
    step = -step;
    w.render();
  }
}

BENCHMARK(BM_QuickFirstFrame)->ArgName("events")->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidgetFirstPaint)->ArgName("events")->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickScrollHour)->ArgName("events")->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidgetScrollHour)->ArgName("events")->Arg(1000)->Unit(benchmark::kMillisecond);

// The console output, then each Quick case over the widget's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto ratio = [&](const char* quick, const char* widget) {
      const double w = times_[widget];
      if (w > 0) std::printf("%-20s / %-20s %7.2f\n", quick, widget, times_[quick] / w);
    };
    std::printf("\n");
    ratio("BM_QuickFirstFrame", "BM_WidgetFirstPaint");
    ratio("BM_QuickScrollHour", "BM_WidgetScrollHour");
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_QUICK_BACKEND", "software", 1);
  QApplication app(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
