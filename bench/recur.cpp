// SPDX-License-Identifier: MIT
// The recurrence expander on the rules that are slow to expand by a plain
// walk: sub-daily rules whose BY parts seldom match, rules far from DTSTART,
// and COUNT rules of short frequency walked from a DTSTART long ago.
//
// Each case expands one week, 21-27 December 2026 (wall clock), and reports
// the starts found ("starts") and the budget steps taken ("steps").
// BM_Rule/i: the i-th rule of kRules, named in the output.
#include <benchmark/benchmark.h>

extern "C" {
#include <libical/ical.h>
}

#include <chrono>
#include <cstdlib>
#include <string>
#include <variant>

#include "Recur.h"

namespace {

using namespace hebdora::ical::recur;
using namespace std::chrono;

struct Case {
  const char* name;
  LocalTime dtstart;
  const char* rule;
};

LocalTime At(year_month_day day, int hour = 0) { return local_days{day} + hours{hour}; }

const Case kRules[] = {
    // Refused as the RFC forbids a BYDAY ordinal with HOURLY: measured as BYDAY=MO.
    {"HOURLY;COUNT=2;BYDAY=MO", At(2026y / 1 / 1, 9), "FREQ=HOURLY;COUNT=2;BYDAY=MO"},
    {"MINUTELY;INTERVAL=5;COUNT=30;BYHOUR=9,17 (DATE start)", At(2026y / 12 / 21),
     "FREQ=MINUTELY;INTERVAL=5;COUNT=30;BYHOUR=9,17"},
    {"MINUTELY;INTERVAL=5;COUNT=30;BYHOUR=9,17 (years before)", At(2020y / 1 / 1),
     "FREQ=MINUTELY;INTERVAL=5;COUNT=30;BYHOUR=9,17"},
    {"SECONDLY;BYMONTHDAY=31;BYDAY=MO,WE,FR", At(2026y / 1 / 1),
     "FREQ=SECONDLY;BYMONTHDAY=31;BYDAY=MO,WE,FR"},
    {"SECONDLY;BYYEARDAY=1,-1,366", At(2026y / 1 / 1), "FREQ=SECONDLY;BYYEARDAY=1,-1,366"},
    {"SECONDLY;BYYEARDAY=1,-1,366;BYHOUR=12;BYMINUTE=0", At(2026y / 1 / 1),
     "FREQ=SECONDLY;BYYEARDAY=1,-1,366;BYHOUR=12;BYMINUTE=0"},
    {"SECONDLY;BYMONTH=2;BYMONTHDAY=30 (never)", At(2026y / 1 / 1),
     "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30"},
    {"SECONDLY;COUNT=5;BYMONTH=2;BYMONTHDAY=30 (never, from year 1)", At(1y / 1 / 1),
     "FREQ=SECONDLY;COUNT=5;BYMONTH=2;BYMONTHDAY=30"},
    {"HOURLY;INTERVAL=5 from 1900", At(1900y / 1 / 1, 3), "FREQ=HOURLY;INTERVAL=5"},
    {"HOURLY;COUNT=100000 from 2020", At(2020y / 1 / 1, 3), "FREQ=HOURLY;COUNT=100000"},
    {"MINUTELY;COUNT=1000000 from 2025", At(2025y / 1 / 1, 3), "FREQ=MINUTELY;COUNT=1000000"},
    {"YEARLY;BYWEEKNO=1,52;BYDAY=MO from year 1", At(1y / 1 / 1),
     "FREQ=YEARLY;BYWEEKNO=1,52;BYDAY=MO"},
    {"MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1 from 1601", At(1601y / 1 / 31, 17),
     "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"},
};

void BM_Rule(benchmark::State& state) {
  const Case& c = kRules[state.range(0)];
  icalrecurrencetype parsed = icalrecurrencetype_from_string(c.rule);
  const auto rule = fromLibical(parsed);
  std::free(parsed.rscale);
  if (std::holds_alternative<std::string>(rule)) {
    state.SkipWithError(std::get<std::string>(rule).c_str());
    return;
  }
  const LocalTime from = At(2026y / 12 / 21), to = At(2026y / 12 / 28);
  std::int64_t starts = 0, steps = 0;
  for (auto _ : state) {
    Budget budget(seconds{1});
    starts = 0;
    const Outcome outcome =
        expand(std::get<Rule>(rule), c.dtstart, from, to, budget, [&](LocalTime t) {
          benchmark::DoNotOptimize(t);
          ++starts;
          return true;
        });
    if (outcome != Outcome::Complete) state.SkipWithError("budget spent");
    steps = static_cast<std::int64_t>(budget.steps());
  }
  state.SetLabel(c.name);
  state.counters["starts"] = static_cast<double>(starts);
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_Rule)->DenseRange(0, std::size(kRules) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
