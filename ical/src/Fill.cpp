// SPDX-License-Identifier: MIT
// The occurrences of a stretch of days in a display zone, and their two
// forms: FillWeek cuts those of a Sunday-Saturday week into one box per day
// and hands them to the control in one SetTimes; Events gives them whole as
// dated events.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "Internal.h"

namespace hebdora::ical {

using detail::Event;
using detail::kDay;
using detail::Seconds;

namespace {

constexpr Seconds FloorDiv(Seconds a, Seconds b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

struct Occurrence {
  const Event* Ev;
  Seconds Start;  // wall-clock seconds in the display zone
  Seconds End;
  std::string Stamp;      // the occurrence's RECURRENCE-ID/start for sMisc
  bool OfSeries = false;  // an occurrence of a recurring series, or an override of one
};

// The days asked for: from midnight to midnight in the display zone.
struct Window {
  Seconds WallStart;
  Seconds WallEnd;
  Seconds UtcStart;
  Seconds UtcEnd;
  icaltimezone* Zone;
};

Window MakeWindow(Seconds wallStart, Seconds wallEnd, icaltimezone* zone) {
  return {wallStart, wallEnd, detail::UtcOf(wallStart, zone), detail::UtcOf(wallEnd, zone), zone};
}

// The time an expansion may take, checked inside every loop that walks a rule.
class Budget {
 public:
  explicit Budget(std::chrono::milliseconds limit)
      : Deadline(std::chrono::steady_clock::now() + limit) {}
  bool Spent() {
    if (!IsSpent) IsSpent = std::chrono::steady_clock::now() >= Deadline;
    return IsSpent;
  }

 private:
  std::chrono::steady_clock::time_point Deadline;
  bool IsSpent = false;
};

bool Overlaps(Seconds start, Seconds end, Seconds from, Seconds to) {
  if (start == end) return start >= from && start < to;
  return start < to && end > from;
}

icaltimezone* DisplayZone(const std::string& name) {
  const std::string zoneName = name.empty() ? SystemZoneName() : name;
  if (zoneName == "UTC" || zoneName == "Etc/UTC" || zoneName == "Z")
    return icaltimezone_get_utc_timezone();
  icaltimezone* zone = icaltimezone_get_builtin_timezone(zoneName.c_str());
  if (zone == nullptr) throw Error("unknown time zone '" + zoneName + "'");
  return zone;
}

class Expander {
 public:
  Expander(const CalendarSet::State& s, const Window& w, std::size_t maxPerSeries, Budget& budget)
      : S(s), W(w), MaxPerSeries(maxPerSeries), Time(budget) {}

  // An occurrence from start to end (instants, or wall seconds when floating)
  // on the display zone's wall clock. Where the clock falls back inside it and
  // its end would come before its start, it keeps its length.
  void Push(const Event& e, Seconds start, Seconds end, std::string stamp) {
    if (e.Floating) {
      Out.push_back({&e, start, end, std::move(stamp)});
      return;
    }
    const Seconds wallStart = detail::WallIn(start, W.Zone);
    Seconds wallEnd = detail::WallIn(end, W.Zone);
    if (wallEnd < wallStart) wallEnd = wallStart + (end - start);
    Out.push_back({&e, wallStart, wallEnd, std::move(stamp)});
  }

  void AddSingle(const Event& e) {
    Push(e, e.Start, e.End,
         e.RecurrenceId ? e.RecurrenceStamp : detail::Stamp(e.Start, !e.Floating, e.IsDate));
    Out.back().OfSeries = e.RecurrenceId.has_value();
  }

  void Cut(const detail::Series& s, SeriesCut::Why why) {
    const Event& m = s.Master;
    Cuts.push_back({m.Uid, S.SourceInfo[m.Source].Name, m.Summary, m.Line, why});
  }

  void Singles(const std::vector<Event>& events, Seconds longest, Seconds from, Seconds to) {
    const auto first = std::lower_bound(events.begin(), events.end(), from - longest,
                                        [](const Event& e, Seconds key) { return e.Start < key; });
    for (auto it = first; it != events.end() && it->Start < to; ++it) {
      if (Overlaps(it->Start, it->End, from, to)) AddSingle(*it);
    }
  }

  void Expand(const detail::Series& s) {
    const Event& m = s.Master;
    const Seconds from = m.Floating ? W.WallStart : W.UtcStart;
    const Seconds to = m.Floating ? W.WallEnd : W.UtcEnd;
    // The longest an occurrence can last: its nominal days may gain an hour.
    const Seconds reach = s.NominalDays * kDay + 3600 + s.ExactSeconds;
    if (m.Start >= to) return;  // a rule's occurrences start no earlier than DTSTART
    if (Time.Spent()) {
      Cut(s, SeriesCut::Why::Budget);
      return;
    }
    std::set<Seconds> starts;
    bool cut = false;
    bool outOfTime = false;
    const auto take = [&](Seconds key) {
      if (std::binary_search(s.Excluded.begin(), s.Excluded.end(), key)) return;
      if (!s.ExcludedDays.empty()) {
        const Seconds wall = m.Floating ? key : detail::WallIn(key, s.DtStart.zone);
        const Seconds day = wall - ((wall % kDay) + kDay) % kDay;
        if (std::binary_search(s.ExcludedDays.begin(), s.ExcludedDays.end(), day)) return;
      }
      if (starts.size() >= MaxPerSeries) {
        cut = cut || starts.count(key) == 0;
        return;
      }
      starts.insert(key);
    };
    const auto endOf = [&](Seconds key) {
      if (s.NominalDays == 0) return key + s.ExactSeconds;
      icaltimetype t = OccurrenceTime(s, key);
      icaltime_adjust(&t, s.NominalDays, 0, 0, 0);
      return detail::Instant(t) + s.ExactSeconds;
    };
    const auto consider = [&](Seconds key) {
      if (Overlaps(key, endOf(key), from, to)) take(key);
    };

    consider(m.Start);
    for (const icaltimetype& t : s.Dates) consider(detail::Instant(t));
    for (std::size_t index = 0; !outOfTime && index < s.Rules.size(); ++index) {
      icalrecurrencetype rule = icalrecurrencetype_from_string(s.Rules[index].c_str());
      // The parse gives an RSCALE name of its own, for the caller to free.
      const std::unique_ptr<char, decltype(&std::free)> rscale(rule.rscale, &std::free);
      if (rule.freq == ICAL_NO_RECURRENCE) continue;
      if (rule.count == 0 && !icaltime_is_null_time(rule.until)) {
        icaltimetype until = rule.until;
        if (!until.is_date && !icaltime_is_utc(until) && until.zone == nullptr)
          until.zone = s.DtStart.zone;
        if (detail::Instant(until) < from - reach) continue;  // the rule ended before the week
      }
      if (ExpandByArithmetic(s, rule, from, to, reach, consider, Time, outOfTime)) continue;
      if (!AnyDayCanMatch(s, rule, from - reach, to)) continue;
      if (const auto last = LastDayOfCount(s, rule);
          last && *last + 2 < FloorDiv(WallOfSeries(s, from - reach), kDay)) {
        continue;  // a COUNT rule that has surely ended before the week
      }
      detail::RuleCache& cache = s.Caches[index];
      if (cache.CountEnd != detail::RuleCache::kUnknown && cache.CountEnd < from - reach)
        continue;  // a COUNT rule that an earlier fill walked to its end
      if (cache.GapFrom != detail::RuleCache::kUnknown && cache.GapFrom < from - reach &&
          to <= cache.GapTo) {
        continue;  // an earlier fill saw that no occurrence starts near this week
      }
      icalrecur_iterator* it = icalrecur_iterator_new(rule, s.DtStart);
      if (it == nullptr) continue;
      Seconds walkedFrom = m.Start;
      const Seconds jump = from - reach - kDay;
      if (rule.count == 0 && jump > m.Start) {
        // Jump close to the week; a rule that will not jump is walked from its start.
        if (icalrecur_iterator_set_start(it, OccurrenceTime(s, jump)) == 0) {
          icalrecur_iterator_free(it);
          it = icalrecur_iterator_new(rule, s.DtStart);
          if (it == nullptr) continue;
        } else {
          walkedFrom = jump;
        }
      }
      Seconds lastSeen = walkedFrom;
      Seconds stoppedAt = std::numeric_limits<Seconds>::max();  // the rule ended
      bool walked = true;
      for (;;) {
        const icaltimetype next = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(next)) break;
        if (cut) {
          walked = false;
          break;
        }
        if (Time.Spent()) {
          outOfTime = true;
          walked = false;
          break;
        }
        icaltimetype occurrence = next;
        occurrence.zone = s.DtStart.zone;
        const Seconds key = detail::Instant(occurrence);
        if (key >= to) {
          stoppedAt = key;
          break;
        }
        lastSeen = std::max(lastSeen, key);
        consider(key);
      }
      icalrecur_iterator_free(it);
      if (walked) {
        cache.GapFrom = lastSeen;
        cache.GapTo = stoppedAt;
        // Walked from DTSTART to the end: the rule's last occurrence is known.
        if (walkedFrom == m.Start && stoppedAt == std::numeric_limits<Seconds>::max())
          cache.CountEnd = lastSeen;
      }
    }
    if (outOfTime) {
      Cut(s, SeriesCut::Why::Budget);
    } else if (cut) {
      Cut(s, SeriesCut::Why::TooMany);
    }
    for (Seconds key : starts) {
      Push(m, key, endOf(key), detail::Stamp(key, !m.Floating, m.IsDate));
      Out.back().OfSeries = true;
    }
  }

  // A rule of FREQ and INTERVAL alone (DAILY to YEARLY, with COUNT or UNTIL):
  // its n-th occurrence is DTSTART's wall clock moved by n intervals, so the
  // few near the week are worked out directly, without libical's iterator,
  // whose making and walking from DTSTART is most of a first fill. Rules that
  // name days, months or positions, and those whose day is missing from some
  // months or years (the 29th to the 31st, 29 February), stay libical's.
  // Returns false for a rule it leaves to the iterator.
  template <typename Consider>
  static bool ExpandByArithmetic(const detail::Series& s, const icalrecurrencetype& rule,
                                 Seconds from, Seconds to, Seconds reach, Consider& consider,
                                 Budget& time, bool& outOfTime) {
    if (rule.rscale != nullptr || rule.interval < 1) return false;
    if (rule.by_second[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_minute[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_hour[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_month_day[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_year_day[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX) {
      return false;
    }
    const icaltimetype& start = s.DtStart;
    const bool isDate = start.is_date != 0;
    const bool floating = s.Master.Floating;
    std::optional<Seconds> until;
    if (!icaltime_is_null_time(rule.until)) {
      // The forms a well-made file uses: UTC for a start with a zone, the
      // start's own form otherwise; any other mix is compared as libical does.
      const bool utcUntil = icaltime_is_utc(rule.until) != 0;
      const bool sameForm =
          isDate ? rule.until.is_date != 0 : !rule.until.is_date && utcUntil == !floating;
      if (!sameForm) return false;
      until = detail::Instant(rule.until);
    }
    const Seconds interval = rule.interval;
    Seconds months = 0;  // the step in months (MONTHLY, YEARLY) or seconds (DAILY, WEEKLY)
    Seconds step = 0;
    switch (rule.freq) {
      case ICAL_DAILY_RECURRENCE:
        step = interval * kDay;
        break;
      case ICAL_WEEKLY_RECURRENCE:
        step = interval * 7 * kDay;
        break;
      case ICAL_MONTHLY_RECURRENCE:
        if (start.day > 28) return false;
        months = interval;
        break;
      case ICAL_YEARLY_RECURRENCE:
        if (start.month == 2 && start.day == 29) return false;
        months = 12 * interval;
        break;
      default:
        return false;
    }
    // Wall clock and instants differ by less than a day either way; the
    // margin takes in every start that can reach into the week.
    const Seconds first = detail::WallSeconds(start);
    // A start in the hour a clock change skips is moved by libical, and its
    // later occurrences with it.
    if (!floating && !isDate && detail::WallIn(detail::Instant(start), start.zone) != first)
      return false;
    const Seconds low = from - reach - 2 * kDay;
    const Seconds high = to + 2 * kDay;
    Seconds n = 0;
    if (step > 0) {
      if (low > first) n = (low - first) / step;
    } else {
      const Seconds startMonth = Seconds{start.year} * 12 + (start.month - 1);
      const icaltimetype lowTime = detail::WallTime(low, false);
      const Seconds lowMonth = Seconds{lowTime.year} * 12 + (lowTime.month - 1);
      if (lowMonth - 1 > startMonth) n = (lowMonth - 1 - startMonth) / months;
    }
    for (;; ++n) {
      if (rule.count > 0 && n >= rule.count) break;
      if (time.Spent()) {
        outOfTime = true;
        break;
      }
      Seconds wall = 0;
      if (step > 0) {
        wall = first + n * step;
      } else {
        const Seconds month = (start.month - 1) + n * months;
        const Seconds year = start.year + month / 12;
        if (year > 9999) break;
        wall = detail::WallSeconds(static_cast<int>(year), static_cast<int>(month % 12) + 1,
                                   start.day, start.hour, start.minute, start.second);
      }
      if (wall >= high) break;
      icaltimetype t = detail::WallTime(wall, isDate);
      t.zone = start.zone;
      const Seconds key = detail::Instant(t);
      if (until && key > *until) break;
      consider(key);
    }
    return true;
  }

  // Whether any day from the one of from to the one of to (on the series' wall
  // clock, a day more either side) passes the rule's day parts: its month,
  // day of the month, weekday (and, for a MONTHLY rule, the week of the month
  // an ordinal names) and its place among the intervals from DTSTART. Every
  // occurrence's day passes them all, so a false needs no iterator: most
  // monthly rules and every-other rules are not near a given week.
  static bool AnyDayCanMatch(const detail::Series& s, const icalrecurrencetype& rule, Seconds from,
                             Seconds to) {
    if (rule.rscale != nullptr || rule.interval < 1) return true;
    const icaltimetype& start = s.DtStart;
    const auto wallOf = [&](Seconds key) {
      return s.Master.Floating || start.zone == nullptr ? key : detail::WallIn(key, start.zone);
    };
    const Seconds firstDay = FloorDiv(detail::WallSeconds(start), kDay);
    const Seconds low = std::max(FloorDiv(wallOf(from), kDay) - 1, firstDay);
    const Seconds high = FloorDiv(wallOf(to), kDay) + 1;
    if (high - low > 62) return true;  // a long event: not worth the days
    const Seconds startMonth = Seconds{start.year} * 12 + (start.month - 1);
    const int weekStart = rule.week_start == ICAL_NO_WEEKDAY ? 2 : rule.week_start;  // 1 = Sunday
    // Days since 1970-01-01 (a Thursday) back to the week's first day.
    const auto weekOf = [&](Seconds day) {
      const Seconds weekday = ((day + 4) % 7 + 7) % 7 + 1;  // 1 = Sunday
      return day - ((weekday - weekStart) % 7 + 7) % 7;
    };
    for (Seconds day = low; day <= high; ++day) {
      const icaltimetype t = detail::WallTime(day * kDay, true);
      const int length = icaltime_days_in_month(t.month, t.year);
      const Seconds month = Seconds{t.year} * 12 + (t.month - 1);
      switch (rule.freq) {
        case ICAL_DAILY_RECURRENCE:
          if ((day - firstDay) % rule.interval != 0) continue;
          break;
        case ICAL_WEEKLY_RECURRENCE:
          if ((weekOf(day) - weekOf(firstDay)) / 7 % rule.interval != 0) continue;
          break;
        case ICAL_MONTHLY_RECURRENCE:
          if ((month - startMonth) % rule.interval != 0) continue;
          break;
        case ICAL_YEARLY_RECURRENCE:
          if ((t.year - start.year) % rule.interval != 0) continue;
          break;
        default:
          return true;  // rules of hours and less: left to the iterator
      }
      if (rule.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX) {
        bool found = false;
        for (int i = 0; i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX;
             ++i)
          found = found || rule.by_month[i] == t.month;
        if (!found) continue;
      }
      if (rule.by_month_day[0] != ICAL_RECURRENCE_ARRAY_MAX) {
        bool found = false;
        for (int i = 0;
             i < ICAL_BY_MONTHDAY_SIZE && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
          const int v = rule.by_month_day[i];
          found = found || v == t.day || (v < 0 && length + 1 + v == t.day);
        }
        if (!found) continue;
      }
      if (rule.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX) {
        const int weekday = static_cast<int>(((day + 4) % 7 + 7) % 7) + 1;
        bool found = false;
        for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
          const short v = rule.by_day[i];
          if (static_cast<int>(icalrecurrencetype_day_day_of_week(v)) != weekday) continue;
          const int position = icalrecurrencetype_day_position(v);
          if (position == 0 || rule.freq != ICAL_MONTHLY_RECURRENCE) {
            found = true;
          } else if (position > 0) {
            found = found || (t.day > 7 * (position - 1) && t.day <= 7 * position);
          } else {
            found =
                found || (t.day > length + 7 * position && t.day <= length + 7 * (position + 1));
          }
        }
        if (!found) continue;
      }
      return true;
    }
    return false;
  }

  // The wall clock of the series at an instant (floating: the seconds as given).
  static Seconds WallOfSeries(const detail::Series& s, Seconds key) {
    return s.Master.Floating || s.DtStart.zone == nullptr ? key
                                                          : detail::WallIn(key, s.DtStart.zone);
  }

  // For a COUNT rule whose every interval holds the same days (WEEKLY on plain
  // weekdays, MONTHLY on days of the month that every month has), a day by
  // which its COUNT is surely spent: DTSTART's interval, then enough whole
  // intervals for COUNT. Nothing for any other rule.
  static std::optional<Seconds> LastDayOfCount(const detail::Series& s,
                                               const icalrecurrencetype& rule) {
    if (rule.count <= 0 || rule.rscale != nullptr || rule.interval < 1) return std::nullopt;
    if (rule.by_second[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_minute[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_hour[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_year_day[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX) {
      return std::nullopt;
    }
    const Seconds firstDay = FloorDiv(detail::WallSeconds(s.DtStart), kDay);
    int perInterval = 0;
    if (rule.freq == ICAL_WEEKLY_RECURRENCE && rule.by_month_day[0] == ICAL_RECURRENCE_ARRAY_MAX &&
        rule.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX) {
      std::set<int> days;
      for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0) return std::nullopt;
        days.insert(static_cast<int>(icalrecurrencetype_day_day_of_week(rule.by_day[i])));
      }
      perInterval = static_cast<int>(days.size());
      const Seconds intervals = (rule.count + perInterval - 1) / perInterval + 1;
      return firstDay + (intervals + 1) * rule.interval * 7;
    }
    if (rule.freq == ICAL_MONTHLY_RECURRENCE && rule.by_day[0] == ICAL_RECURRENCE_ARRAY_MAX &&
        rule.by_month_day[0] != ICAL_RECURRENCE_ARRAY_MAX) {
      std::set<int> days;
      for (int i = 0;
           i < ICAL_BY_MONTHDAY_SIZE && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const int v = rule.by_month_day[i];
        if (v < 1 || v > 28) return std::nullopt;
        days.insert(v);
      }
      perInterval = static_cast<int>(days.size());
      const Seconds intervals = (rule.count + perInterval - 1) / perInterval + 1;
      return firstDay + (intervals + 1) * rule.interval * 31;
    }
    return std::nullopt;
  }

  // The occurrence at key written in the series' own zone and form.
  static icaltimetype OccurrenceTime(const detail::Series& s, Seconds key) {
    const bool floating = s.Master.Floating;
    icaltimetype t = detail::WallTime(floating ? key : detail::WallIn(key, s.DtStart.zone),
                                      s.DtStart.is_date != 0);
    t.zone = s.DtStart.zone;
    return t;
  }

  const CalendarSet::State& S;
  const Window& W;
  std::size_t MaxPerSeries;
  Budget& Time;
  std::vector<Occurrence> Out;
  std::vector<SeriesCut> Cuts;
};

// Every occurrence that touches the window: the single events and overrides
// first, then the series in the order they were loaded.
struct Collected {
  std::vector<Occurrence> Out;
  std::vector<SeriesCut> Cuts;
};

Collected OccurrencesIn(const CalendarSet::State& d, const Window& w, std::size_t maxPerSeries,
                        std::chrono::milliseconds budget) {
  Budget time(budget);
  Expander x(d, w, maxPerSeries, time);
  x.Singles(d.Timed, d.LongestTimed, w.UtcStart, w.UtcEnd);
  x.Singles(d.Floating, d.LongestFloating, w.WallStart, w.WallEnd);
  for (const Event& e : d.Long) {
    if (e.Floating ? Overlaps(e.Start, e.End, w.WallStart, w.WallEnd)
                   : Overlaps(e.Start, e.End, w.UtcStart, w.UtcEnd)) {
      x.AddSingle(e);
    }
  }
  {
    const std::lock_guard<std::mutex> lock(d.CacheLock);
    for (const detail::Series& s : d.Series) x.Expand(s);
  }
  return {std::move(x.Out), std::move(x.Cuts)};
}

// 0x00BBGGRR -> 0xRRGGBB.
std::uint32_t Rgb(TColor color) {
  const auto c = static_cast<std::uint32_t>(color);
  return (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

// "9:05" for the seconds since midnight (seconds are dropped).
std::string TimeText(Seconds sinceMidnight) {
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(sinceMidnight / 3600),
                static_cast<int>(sinceMidnight / 60 % 60));
  return text;
}

std::string ReadFirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

}  // namespace

std::string SystemZoneName() {
  if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
    std::string name = tz[0] == ':' ? tz + 1 : tz;
    const auto marker = name.find("zoneinfo/");
    if (marker != std::string::npos) name = name.substr(marker + 9);
    if (name == "UTC" || icaltimezone_get_builtin_timezone(name.c_str()) != nullptr) return name;
  }
  std::error_code ec;
  const auto target = std::filesystem::read_symlink("/etc/localtime", ec);
  if (!ec) {
    const std::string text = target.string();
    const auto marker = text.find("zoneinfo/");
    if (marker != std::string::npos) return text.substr(marker + 9);
  }
  const std::string line = ReadFirstLine("/etc/timezone");
  if (!line.empty()) return line;
  return "UTC";
}

std::string SeriesCut::Text(std::size_t maxOccurrences) const {
  std::string text = Calendar + ": ";
  text += Summary.empty() ? "a series" : "'" + Summary + "'";
  if (!Uid.empty()) text += " (" + Uid + ")";
  if (Reason == Why::TooMany) {
    const std::string n = std::to_string(maxOccurrences);
    text += ": more than " + n + " occurrences in the days; the first " + n + " are shown";
  } else {
    text += ": not worked out within the time allowed; some occurrences may be missing";
  }
  return text;
}

FillResult CalendarSet::FillWeek(THebdora& control, TDateTime when,
                                 const FillOptions& options) const {
  const Seconds wallStart = detail::WeekStart(when);
  icaltimezone* zone = DisplayZone(options.Zone);
  const Window w = MakeWindow(wallStart, wallStart + 7 * kDay, zone);

  FillResult result;
  Collected x = OccurrencesIn(*d, w, options.MaxOccurrencesPerEvent, options.Budget);
  result.Occurrences = x.Out.size();
  result.CutSeries = x.Cuts.size();
  result.Cuts = std::move(x.Cuts);

  struct Box {
    int Day;
    Seconds Start;
    const Occurrence* Of;
    std::shared_ptr<TApptTimes> Record;
  };
  std::vector<Box> boxes;
  const String dayStart = control.DayStart();
  const String dayEnd = control.DayEnd();
  for (const Occurrence& o : x.Out) {
    for (int day = 0; day < 7; ++day) {
      const Seconds from = w.WallStart + day * kDay;
      const Seconds to = from + kDay;
      if (!Overlaps(o.Start, o.End, from, to)) continue;
      if (boxes.size() >= options.MaxAppointments) {
        ++result.LeftOut;
        continue;
      }
      auto r = std::make_shared<TApptTimes>();
      const Seconds start = std::max(o.Start, from);
      if (o.Ev->IsDate) {
        r->sStart = dayStart;
        r->sEnd = dayEnd;
      } else {
        const Seconds end = std::min(o.End, to);
        r->sStart = TimeText(start - from);
        r->sEnd = end == to ? "23:59" : TimeText(end - from);
      }
      r->sText = o.Ev->Summary;
      const std::string& source = d->SourceInfo[o.Ev->Source].Name;
      r->sUser = options.User == FillOptions::UserFrom::Categories && !o.Ev->Category.empty()
                     ? o.Ev->Category
                     : source;
      r->sMisc = o.Ev->Uid.empty() ? o.Stamp : o.Ev->Uid + " " + o.Stamp;
      boxes.push_back({day, o.Ev->IsDate ? -1 : start, &o, std::move(r)});
    }
  }
  std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
    if (a.Day != b.Day) return a.Day < b.Day;
    if (a.Start != b.Start) return a.Start < b.Start;
    return a.Of->Ev->Source < b.Of->Ev->Source;
  });

  vcl::TStringList list;
  for (Box& b : boxes) list.AddObject(vcl::IntToStr(b.Day), std::move(b.Record));
  result.Appointments = boxes.size();

  // Each source's colour, and a colour of its own for each other user (a
  // category); a name the control already has a colour for keeps it.
  for (const Source& source : d->SourceInfo) {
    if (control.UserColors().IndexOf(source.Name) < 0)
      control.SetUserColor(source.Name, source.HasOwnColor
                                            ? source.Color
                                            : ColorForName(source.Name, options.DarkPalette));
  }
  for (const vcl::TStringList::Entry& entry : list.Entries()) {
    const auto& user = static_cast<const TApptTimes&>(*entry.Object).sUser;
    if (control.UserColors().IndexOf(user) < 0)
      control.SetUserColor(user, ColorForName(user, options.DarkPalette));
  }
  control.SetTimes(&list);
  control.SetWeekDate(when);
  control.PaintControl();
  return result;
}

RangeResult CalendarSet::Events(agenda::LocalDate first, int days,
                                const RangeOptions& options) const {
  using namespace std::chrono;
  if (days < 1 || days > 366)
    throw Error("a range of " + std::to_string(days) + " days; from 1 to 366 can be shown");
  const year_month_day from{sys_days{first.time_since_epoch()}};
  const year_month_day last{sys_days{first.time_since_epoch() + std::chrono::days{days - 1}}};
  if (!from.ok() || from.year() < year{1} || last.year() > year{9999})
    throw Error("the days asked for lie outside the years 1 to 9999");
  icaltimezone* zone = DisplayZone(options.Zone);
  const Seconds wallStart = static_cast<Seconds>(first.time_since_epoch().count()) * kDay;
  const Window w = MakeWindow(wallStart, wallStart + days * kDay, zone);

  Collected x = OccurrencesIn(*d, w, options.MaxOccurrencesPerEvent, options.Budget);
  RangeResult result;
  result.CutSeries = x.Cuts.size();
  result.Cuts = std::move(x.Cuts);
  std::vector<agenda::Event> events;
  events.reserve(x.Out.size());
  for (const Occurrence& o : x.Out) {
    const Event& e = *o.Ev;
    const Source& source = d->SourceInfo[e.Source];
    agenda::Event a;
    a.id = e.Uid.empty() ? source.Name + ":" + std::to_string(e.Line) : e.Uid;
    if (o.OfSeries) a.id += "/" + o.Stamp;
    a.start = agenda::LocalTime{seconds{o.Start}};
    a.end = agenda::LocalTime{seconds{o.End}};
    a.allDay = e.IsDate;
    a.title = e.Summary;
    a.location = e.Location;
    a.calendar = source.Name;
    a.color = Rgb(e.Color.value_or(source.Color));
    events.push_back(std::move(a));
  }
  std::sort(events.begin(), events.end(), [](const agenda::Event& a, const agenda::Event& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end < b.end;
    return a.id < b.id;
  });
  if (events.size() > options.MaxEvents) {
    result.LeftOut = events.size() - options.MaxEvents;
    events.resize(options.MaxEvents);
  }
  result.Events = std::move(events);
  return result;
}

}  // namespace hebdora::ical
