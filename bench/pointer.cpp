// SPDX-License-Identifier: MIT
// Pointer benchmarks: one WM_MOUSEMOVE dispatch and one MousetoDateTime with
// 10 to 100,000 appointments spread over the week, against one full 700 x 400
// paint of 100 appointments through the Qt raster driver.
//
//   QT_QPA_PLATFORM=offscreen bench_pointer
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "hebdora/Hebdora.h"
#include "hebdora/qt/driver/QtImageHost.h"
#include "hebdora/qt/driver/QtRasterDevice.h"

namespace {

using hebdora::TApptTimes;
using hebdora::THebdora;
using vcl::Integer;

std::string TimeText(int minutes) {
  return std::to_string(minutes / 60) + ":" + (minutes % 60 < 10 ? "0" : "") +
         std::to_string(minutes % 60);
}

// n appointments round the seven days, 45 minutes each, starting on the
// quarter hours from 8:00 to 15:45, in several users.
vcl::TStringList Week(int n) {
  vcl::TStringList list;
  for (int i = 0; i < n; ++i) {
    auto record = std::make_shared<TApptTimes>();
    const int start = 8 * 60 + ((i / 7) % 32) * 15;
    record->sStart = TimeText(start);
    record->sEnd = TimeText(start + 45);
    record->sText = "Item " + std::to_string(i);
    record->sUser = "user" + std::to_string(i % 5);
    record->sMisc = "ref " + std::to_string(i);
    list.AddObject(vcl::IntToStr(i % 7), record);
  }
  return list;
}

// A 700 x 400 control holding n appointments, painted once so that every box
// has its extent and the control has its dates. No graphics driver: the move
// and MousetoDateTime never draw.
std::unique_ptr<THebdora> PaintedControl(int n) {
  const auto previous = vcl::SetGraphicsDriver(nullptr);
  auto control = std::make_unique<THebdora>(nullptr);
  vcl::SetGraphicsDriver(previous);
  control->SetBounds(0, 0, 700, 400);
  control->SetWeekDate(vcl::EncodeDate(2000, 1, 4));
  const vcl::TStringList week = Week(n);
  control->SetTimes(&week);
  control->PaintControl();
  return control;
}

// The top row of the first box on Tuesday.
Integer FirstTuesdayTop(const THebdora& control) {
  const vcl::TStringList& times = *control.Times();
  const auto& record = dynamic_cast<const TApptTimes&>(*times.Objects(times.IndexOf("2")));
  return record.iTop;
}

// Alternates between a box and the headings above every box (row 5) in
// Tuesday's column, so each dispatch scans the day and every second one
// raises OnOverAppt, the others OnOffAppt.
void BM_MouseMove(benchmark::State& state) {
  const auto control = PaintedControl(static_cast<int>(state.range(0)));
  long events = 0;
  control->SetOnOverAppt([&events](vcl::TObject*, Integer&, Integer&, std::string) { ++events; });
  control->SetOnOffAppt([&events](vcl::TObject*) { ++events; });
  const vcl::LPARAM points[2] = {vcl::MakeLParam(250, FirstTuesdayTop(*control)),
                                 vcl::MakeLParam(250, 5)};
  unsigned next = 0;
  for (auto _ : state) {
    control->Perform(vcl::WM_MOUSEMOVE, 0, points[next++ & 1u]);
  }
  if (events != static_cast<long>(state.iterations())) state.SkipWithError("events were lost");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MouseMove)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity();

void BM_MousetoDateTime(benchmark::State& state) {
  const auto control = PaintedControl(static_cast<int>(state.range(0)));
  control->Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(250, 100));
  Integer y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(control->MousetoDateTime(250, y));
    y = (y + 7) % 400;
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MousetoDateTime)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity();

// The whole paint as an application sees it: into the QImage bitmap and the
// copy to a QImage screen.
void BM_PaintQt100(benchmark::State& state) {
  const auto previous = vcl::SetGraphicsDriver(std::make_shared<vclqt::QtGraphicsDriver>());
  vclqt::QtImageHost host;  // declared before the control, so it outlives it
  THebdora control(nullptr);
  vcl::SetGraphicsDriver(previous);
  control.SetBounds(0, 0, 700, 400);
  control.SetWeekDate(vcl::EncodeDate(2000, 1, 4));
  const vcl::TStringList week = Week(100);
  control.SetTimes(&week);
  host.bind(control);
  for (auto _ : state) {
    control.PaintControl();
    benchmark::DoNotOptimize(host.image().constBits());
  }
  control.Bind(nullptr);
}
BENCHMARK(BM_PaintQt100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
