// SPDX-License-Identifier: MIT
// The week view's layout of any events (times anywhere, all day or not), any
// range and any options: std::invalid_argument for a range or options out of
// their bounds and nothing else; otherwise every piece and bar within the
// range, no two pieces that share a minute in one column or widened over one
// another, bars of a lane apart, and each day laid out alone as in the range.
#include "hebdora/agenda/Layout.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzContract.h"

using namespace hebdora::fuzz;
namespace agenda = hebdora::agenda;

namespace {

using std::chrono::days;
using std::chrono::local_days;
using std::chrono::seconds;

// Mostly times near the range, sometimes anything a 64-bit count holds.
agenda::LocalTime ConsumeTime(FuzzedDataProvider& input, agenda::LocalDate first) {
  if (input.ConsumeIntegralInRange(0, 15) == 0)
    return agenda::LocalTime{seconds{input.ConsumeIntegral<std::int64_t>()}};
  return agenda::LocalTime{first} +
         seconds{input.ConsumeIntegralInRange<std::int64_t>(-10 * 86400, 20 * 86400)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const agenda::LocalDate first =
      local_days{std::chrono::year{2026} / 1 / 1} + days{input.ConsumeIntegralInRange(-400, 400)};
  const agenda::DayRange range{first, input.ConsumeIntegralInRange(-1, 9)};
  agenda::LayoutOptions options;
  options.minimumMinutes = input.ConsumeIntegralInRange(-5, 1500);
  options.barMinutes = input.ConsumeBool() ? 24 * 60 : input.ConsumeIntegralInRange(-5, 20000);
  std::vector<agenda::Event> events;
  while (input.remaining_bytes() > 0 && events.size() < 200) {
    agenda::Event event;
    event.id = input.ConsumeRandomLengthString(8);
    event.allDay = input.ConsumeIntegralInRange(0, 7) == 0;
    event.start = ConsumeTime(input, first);
    // A length (when the start leaves room for one) or a second time.
    const bool length = input.ConsumeBool() && event.start.time_since_epoch().count() <
                                                   std::numeric_limits<std::int64_t>::max() / 2;
    event.end = length ? event.start + seconds{input.ConsumeIntegralInRange(0, 86400)}
                       : ConsumeTime(input, first);
    events.push_back(std::move(event));
  }

  const bool validRange = range.days >= 1 && range.days <= 7;
  const bool validOptions =
      options.minimumMinutes >= 0 && options.minimumMinutes <= 1440 && options.barMinutes >= 1;
  agenda::Layout layout;
  const bool laid = Returns<std::invalid_argument>(
      "layoutRange", [&] { layout = agenda::layoutRange(events, range, options); });
  FUZZ_REQUIRE(laid == (validRange && validOptions),
               "days " + std::to_string(range.days) + ", minimum " +
                   std::to_string(options.minimumMinutes) + ", bar " +
                   std::to_string(options.barMinutes));
  if (!laid) return 0;

  const int least = std::max(options.minimumMinutes, 1);
  const auto room = [least](const agenda::TimedPiece& p) {
    return std::max(p.endMinute, p.startMinute + least);
  };
  for (const agenda::TimedPiece& p : layout.pieces) {
    FUZZ_REQUIRE(p.event < events.size() && p.day >= 0 && p.day < range.days, "piece out of range");
    FUZZ_REQUIRE(0 <= p.startMinute && p.startMinute <= p.endMinute && p.endMinute <= 1440,
                 std::to_string(p.startMinute) + "-" + std::to_string(p.endMinute));
    FUZZ_REQUIRE(p.span >= 1 && p.column >= 0 && p.column + p.span <= p.columns,
                 "column " + std::to_string(p.column) + " span " + std::to_string(p.span) + " of " +
                     std::to_string(p.columns));
    for (const agenda::TimedPiece& q : layout.pieces) {
      if (&p == &q || p.day != q.day) continue;
      if (!(p.startMinute < room(q) && q.startMinute < room(p))) continue;
      FUZZ_REQUIRE(p.columns == q.columns && p.column != q.column &&
                       !(q.column > p.column && q.column < p.column + p.span),
                   "pieces share a column");
    }
  }
  for (const agenda::Bar& a : layout.bars) {
    FUZZ_REQUIRE(a.event < events.size() && 0 <= a.firstDay && a.firstDay <= a.lastDay &&
                     a.lastDay < range.days && 0 <= a.lane && a.lane < layout.lanes,
                 "bar out of range");
    for (const agenda::Bar& b : layout.bars)
      FUZZ_REQUIRE(&a == &b || a.lane != b.lane || a.lastDay < b.firstDay || b.lastDay < a.firstDay,
                   "bars overlap in lane " + std::to_string(a.lane));
  }
  for (int day = 0; day < range.days; ++day) {
    const auto alone = agenda::layoutDay(events, range.first + days{day}, options);
    std::size_t at = 0;
    for (const agenda::TimedPiece& p : layout.pieces) {
      if (p.day != day) continue;
      FUZZ_REQUIRE(at < alone.size() && alone[at].event == p.event &&
                       alone[at].column == p.column && alone[at].span == p.span,
                   "day " + std::to_string(day) + " alone differs");
      ++at;
    }
    FUZZ_REQUIRE(at == alone.size(), "day " + std::to_string(day) + " alone has more pieces");
  }
  return 0;
}
