// SPDX-License-Identifier: MIT
// The week view's layout of 1,000 to 100,000 events in one week: the cost
// per event should stay flat (the layout is O(n log n)), within 1.5 times from
// the smallest to the largest week.
//
// Each size is measured twice. BM_LayoutWeek lays out the same events in every
// iteration, so a small week stays in the processor's caches between
// iterations (warm) while a large one cannot. BM_LayoutWeekCold lays out a
// different copy of the same events in each iteration, cycling through
// enough copies to exceed the last-level cache, so every size starts from
// memory (cold), as a view's first layout of events just read does. The
// flatness goal is judged on the cold figures, which measure every size the
// same way.
//
//   bench_layout [--benchmark_repetitions=3 --benchmark_report_aggregates_only=true]
#include "hebdora/agenda/Layout.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;
namespace agenda = hebdora::agenda;

const agenda::DayRange kWeek{local_days{2026y / January / 5}, 7};

// n events in the week, the same for every n from the same seed: nine in ten
// timed (starting on the quarter hour from 7:00 to 19:45, 15 minutes to 3
// hours, one in fifty across midnight), one in ten all day or a trip of up to
// three days, some reaching in from before the week or out past it.
std::vector<agenda::Event> Week(int n) {
  std::mt19937 random(20260105);
  std::uniform_int_distribution<int> day(0, 6), quarter(28, 79), length(1, 12), span(1, 3);
  std::uniform_int_distribution<int> kind(0, 99);
  std::vector<agenda::Event> events(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    agenda::Event& event = events[static_cast<std::size_t>(i)];
    event.id = "event-" + std::to_string(i) + "@bench.example";
    event.title = "Event " + std::to_string(i);
    event.calendar = "calendar-" + std::to_string(i % 3);
    const agenda::LocalTime midnight{kWeek.first + days{day(random)}};
    const int k = kind(random);
    if (k < 10) {
      event.allDay = true;
      event.start = midnight - days{k < 2 ? 2 : 0};
      event.end = midnight + days{span(random)};
    } else if (k < 12) {
      event.start = midnight + hours{22};
      event.end = event.start + hours{8};
    } else {
      event.start = midnight + minutes{15 * quarter(random)};
      event.end = event.start + minutes{15 * length(random)};
    }
  }
  return events;
}

// Lays out inputs[0], inputs[1], ... in turn, one per iteration.
void LayoutWeeks(benchmark::State& state, const std::vector<std::vector<agenda::Event>>& inputs) {
  std::size_t pieces = 0;
  int lanes = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    const agenda::Layout layout = agenda::layoutRange(inputs[next], kWeek);
    next = next + 1 == inputs.size() ? 0 : next + 1;
    pieces = layout.pieces.size();
    lanes = layout.lanes;
    benchmark::DoNotOptimize(layout.pieces.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  // Seconds per event (shown with a unit prefix: 1.2u is 1.2 microseconds).
  state.counters["per_event"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["pieces"] = static_cast<double>(pieces);
  state.counters["lanes"] = lanes;
  state.counters["copies"] = static_cast<double>(inputs.size());
}

void BM_LayoutWeek(benchmark::State& state) {
  LayoutWeeks(state, {Week(static_cast<int>(state.range(0)))});
}
BENCHMARK(BM_LayoutWeek)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Copies of the week whose events and ids together take at least 256 MiB,
// several times any last-level cache of this machine, so that none of them is still cached when
// its turn comes again. Each copy owns its strings.
void BM_LayoutWeekCold(benchmark::State& state) {
  const std::vector<agenda::Event> week = Week(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (const agenda::Event& event : week)
    bytes += sizeof event + event.id.capacity() + event.title.capacity() +
             event.location.capacity() + event.calendar.capacity();
  constexpr std::size_t kColdBytes = std::size_t{256} << 20;
  const std::size_t copies = std::max<std::size_t>(2, (kColdBytes + bytes - 1) / bytes);
  const std::vector<std::vector<agenda::Event>> inputs(copies, week);
  LayoutWeeks(state, inputs);
}
BENCHMARK(BM_LayoutWeekCold)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One day laid out again alone, as a view does when only that day changed.
void BM_LayoutDay(benchmark::State& state) {
  const std::vector<agenda::Event> events = Week(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto pieces = agenda::layoutDay(events, kWeek.first + days{2});
    benchmark::DoNotOptimize(pieces.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.counters["per_event"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayoutDay)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Prints the cost per event of the largest week over that of the smallest,
// from the medians when run with repetitions.
class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const std::string name = run.run_name.function_name;
      const auto counter = run.counters.find("per_event");
      if (counter == run.counters.end()) continue;
      const std::string arg = run.run_name.args;
      perEvent_[name][arg] = counter->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, byArg] : perEvent_) {
      const auto small = byArg.find("1000");
      const auto large = byArg.find("100000");
      if (small == byArg.end() || large == byArg.end() || small->second <= 0) continue;
      std::printf("%s: cost per event at 100,000 / at 1,000 = %.2f%s\n", name.c_str(),
                  large->second / small->second,
                  name == "BM_LayoutWeekCold" ? " (goal: at most 1.5)" : "");
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> perEvent_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
