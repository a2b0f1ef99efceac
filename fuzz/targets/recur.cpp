// SPDX-License-Identifier: MIT
// The recurrence expander on any rule: RRULE text through libical's parser and
// fromLibical, or a Rule made field by field (values libical would not pass
// on). A rule is refused with a reason or expanded; an expansion ends within
// its budget (steps and one second), hands out starts in increasing order
// inside the window, DTSTART first, no rule start after UNTIL, at most COUNT
// in all; and where both finish, the shortcuts hand out what the plain walk
// does.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

extern "C" {
#include <libical/ical.h>
}

#include "FuzzContract.h"
#include "Recur.h"

using namespace hebdora::fuzz;
namespace recur = hebdora::ical::recur;

namespace {

using std::chrono::days;
using std::chrono::local_days;
using std::chrono::seconds;

constexpr std::uint64_t kSteps = 50000;

std::vector<int> ConsumeValues(FuzzedDataProvider& input, int low, int high) {
  std::vector<int> values(input.ConsumeIntegralInRange(0, 4));
  for (int& v : values) v = input.ConsumeIntegralInRange(low, high);
  return values;
}

recur::Rule ConsumeRule(FuzzedDataProvider& input) {
  recur::Rule r;
  r.frequency = static_cast<recur::Frequency>(input.ConsumeIntegralInRange(0, 6));
  r.interval = input.ConsumeBool() ? 1 : input.ConsumeIntegralInRange(-2, 1000000);
  if (input.ConsumeBool()) r.count = input.ConsumeIntegralInRange<std::int64_t>(-1, 10000000);
  if (input.ConsumeBool())
    r.until = recur::LocalTime{seconds{input.ConsumeIntegralInRange<std::int64_t>(
        -62135596800LL - 86400, 253402300800LL + 86400)}};
  r.bySecond = ConsumeValues(input, -1, 61);
  r.byMinute = ConsumeValues(input, -1, 60);
  r.byHour = ConsumeValues(input, -1, 24);
  r.byMonthDay = ConsumeValues(input, -32, 32);
  r.byYearDay = ConsumeValues(input, -367, 367);
  r.byWeekNo = ConsumeValues(input, -54, 54);
  r.byMonth = ConsumeValues(input, 0, 13);
  r.bySetPos = ConsumeValues(input, -367, 367);
  for (int i = input.ConsumeIntegralInRange(0, 4); i > 0; --i)
    r.byDay.push_back({std::chrono::weekday{input.ConsumeIntegralInRange(0u, 7u)},
                       input.ConsumeIntegralInRange(-54, 54)});
  r.weekStart = std::chrono::weekday{input.ConsumeIntegralInRange(0u, 6u)};
  return r;
}

// A wall time in (and a little outside) the years 1 to 9999.
recur::LocalTime ConsumeTime(FuzzedDataProvider& input) {
  return recur::LocalTime{seconds{
      input.ConsumeIntegralInRange<std::int64_t>(-62135596800LL - 86400, 253402300800LL + 86400)}};
}

struct Run {
  recur::Outcome outcome;
  std::vector<recur::LocalTime> starts;
};

template <typename Expand>
Run Expanded(Expand expand, const recur::Rule& rule, recur::LocalTime dtstart,
             recur::LocalTime from, recur::LocalTime to) {
  recur::Budget budget(std::chrono::seconds{1}, kSteps);
  Run run;
  const auto began = hebdora::fuzz::ThreadCpuTime();
  run.outcome = expand(rule, dtstart, from, to, budget, [&](recur::LocalTime t) {
    run.starts.push_back(t);
    return run.starts.size() < 2000;
  });
  if (hebdora::fuzz::ThreadCpuTime() - began > std::chrono::seconds{2})
    Broken("an expansion ran past its budget", std::to_string(budget.steps()) + " steps");
  if (budget.steps() > kSteps + 1) Broken("steps past the budget", std::to_string(budget.steps()));
  return run;
}

void Check(const recur::Rule& rule, recur::LocalTime dtstart, recur::LocalTime from,
           recur::LocalTime to) {
  const auto why = recur::validate(rule);
  const Run run = Expanded(recur::expand, rule, dtstart, from, to);
  if (why && run.outcome != recur::Outcome::Refused) Broken("an invalid rule was expanded", *why);
  if (run.outcome == recur::Outcome::Refused) {
    if (!run.starts.empty()) Broken("a refused rule handed out starts", "");
    return;
  }
  const bool dtstartInWindow = dtstart >= from && dtstart < to;
  for (std::size_t i = 0; i < run.starts.size(); ++i) {
    const recur::LocalTime t = run.starts[i];
    if (t < from || t >= to) Broken("a start outside the window", "");
    if (i > 0 && t <= run.starts[i - 1]) Broken("starts not in increasing order", "");
    if (t < dtstart) Broken("a start before DTSTART", "");
    if (t != dtstart && rule.until && t > *rule.until) Broken("a start after UNTIL", "");
    const auto day = std::chrono::floor<days>(t);
    if (day < local_days{std::chrono::year{1} / 1 / 1} ||
        day > local_days{std::chrono::year{9999} / 12 / 31})
      Broken("a start outside the years 1 to 9999", "");
  }
  if (dtstartInWindow && (run.starts.empty() || run.starts.front() != dtstart))
    Broken("DTSTART in the window is not the first start", "");
  // From DTSTART on, COUNT bounds the starts handed out.
  if (rule.count && from <= dtstart && run.starts.size() < 2000 &&
      static_cast<std::int64_t>(run.starts.size()) > *rule.count)
    Broken("more starts than COUNT", std::to_string(run.starts.size()));
  const Run plain = Expanded(recur::expandByFullWalk, rule, dtstart, from, to);
  if (run.outcome == recur::Outcome::Complete && plain.outcome == recur::Outcome::Complete &&
      run.starts != plain.starts)
    Broken("the shortcuts and the plain walk differ", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::variant<recur::Rule, std::string> rule;
  if (input.ConsumeBool()) {
    const std::string text = input.ConsumeRandomLengthString(300);
    icalrecurrencetype parsed = icalrecurrencetype_from_string(text.c_str());
    rule = recur::fromLibical(parsed);
    std::free(parsed.rscale);
    icalerror_clear_errno();
  } else {
    rule = ConsumeRule(input);
  }
  if (const auto* why = std::get_if<std::string>(&rule)) {
    if (why->empty()) Broken("a refusal without a reason", "");
    return 0;
  }
  const recur::LocalTime dtstart = ConsumeTime(input);
  // Mostly a window near DTSTART (so the plain walk finishes), sometimes anywhere.
  recur::LocalTime from =
      dtstart + seconds{input.ConsumeIntegralInRange<std::int64_t>(-86400, 40LL * 86400)};
  if (input.ConsumeIntegralInRange(0, 7) == 0) from = ConsumeTime(input);
  const recur::LocalTime to =
      from + seconds{input.ConsumeIntegralInRange<std::int64_t>(0, 14LL * 86400)};
  Check(std::get<recur::Rule>(rule), dtstart, from, to);
  return 0;
}
