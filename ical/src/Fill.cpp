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

// 0001-01-01 and 10000-01-01 on a wall clock: the years a calendar can show.
constexpr Seconds kFirstWall = -719162 * kDay;
constexpr Seconds kEndWall = 2932897 * kDay;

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
  Expander(const CalendarSet::State& s, const Window& w, std::size_t maxPerSeries,
           recur::Budget& budget)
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

  // The occurrences of a series that touch the window: DTSTART, the RDATEs
  // and each rule's starts, on the series' wall clock (so a series in a zone
  // keeps its wall time across that zone's changes), less the EXDATEs and the
  // overridden ones.
  void Expand(const detail::Series& s) {
    const Event& m = s.Master;
    const Seconds from = m.Floating ? W.WallStart : W.UtcStart;
    const Seconds to = m.Floating ? W.WallEnd : W.UtcEnd;
    if (m.Start >= to) return;  // no occurrence starts before DTSTART
    if (Time.spent()) {
      Cut(s, SeriesCut::Why::Budget);
      return;
    }
    // The longest an occurrence can last: its nominal days may gain a change
    // of the zone's offset.
    const Seconds reach = s.NominalDays * kDay + (s.NominalDays > 0 ? kDay : 0) + s.ExactSeconds;
    std::set<Seconds> starts;
    bool tooMany = false;
    bool outOfTime = false;
    const auto endOf = [&](Seconds key) {
      if (s.NominalDays == 0) return key + s.ExactSeconds;
      return s.KeyOf(s.WallOf(key) + Seconds{s.NominalDays} * kDay) + s.ExactSeconds;
    };
    // Takes key when it is an occurrence in the window; false once the
    // series has more than it may show.
    const auto consider = [&](Seconds key) {
      if (!Overlaps(key, endOf(key), from, to)) return true;
      if (std::binary_search(s.Excluded.begin(), s.Excluded.end(), key)) return true;
      if (!s.ExcludedDays.empty()) {
        const Seconds wall = s.WallOf(key);
        if (std::binary_search(s.ExcludedDays.begin(), s.ExcludedDays.end(),
                               FloorDiv(wall, kDay) * kDay))
          return true;
      }
      if (starts.size() >= MaxPerSeries && starts.count(key) == 0) {
        tooMany = true;
        return false;
      }
      starts.insert(key);
      return true;
    };

    consider(m.Start);
    for (const Seconds key : s.Dates) {
      if (!consider(key)) break;
    }
    if (!s.Rules.empty() && !tooMany) {
      // The window on the series' wall clock. Wall time runs with the instant
      // but for the zone's changes back, which the margin takes in.
      const Seconds low = std::max(from - reach, kFirstWall - kDay);
      const Seconds margin = s.Zone == nullptr
                                 ? 0
                                 : 3 * 3600 + std::abs(detail::OffsetAt(low - kDay, s.Zone) -
                                                       detail::OffsetAt(low + kDay, s.Zone));
      const Seconds wallFrom = std::max(s.WallOf(low) - margin, kFirstWall);
      const Seconds wallTo = std::min(s.WallOf(to) + margin + 3 * 3600, kEndWall);
      const recur::LocalTime dtstart{std::chrono::seconds{s.WallStart}};
      for (const recur::Rule& rule : s.Rules) {
        if (tooMany || wallFrom >= wallTo) break;
        const recur::Outcome outcome = recur::expand(
            rule, dtstart, recur::LocalTime{std::chrono::seconds{wallFrom}},
            recur::LocalTime{std::chrono::seconds{wallTo}}, Time, [&](recur::LocalTime wall) {
              return consider(s.KeyOf(wall.time_since_epoch().count()));
            });
        if (outcome == recur::Outcome::BudgetSpent) {
          outOfTime = true;
          break;
        }
      }
    }
    if (outOfTime) {
      Cut(s, SeriesCut::Why::Budget);
    } else if (tooMany) {
      Cut(s, SeriesCut::Why::TooMany);
    }
    for (Seconds key : starts) {
      Push(m, key, endOf(key), detail::Stamp(key, !m.Floating, m.IsDate));
      Out.back().OfSeries = true;
    }
  }

  const CalendarSet::State& S;
  const Window& W;
  std::size_t MaxPerSeries;
  recur::Budget& Time;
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
                        std::chrono::milliseconds budget, std::uint64_t maxSteps) {
  recur::Budget time(budget, maxSteps);
  Expander x(d, w, maxPerSeries, time);
  x.Singles(d.Timed, d.LongestTimed, w.UtcStart, w.UtcEnd);
  x.Singles(d.Floating, d.LongestFloating, w.WallStart, w.WallEnd);
  for (const Event& e : d.Long) {
    if (e.Floating ? Overlaps(e.Start, e.End, w.WallStart, w.WallEnd)
                   : Overlaps(e.Start, e.End, w.UtcStart, w.UtcEnd)) {
      x.AddSingle(e);
    }
  }
  for (const detail::Series& s : d.Series) x.Expand(s);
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
  d->Sort();
  Collected x =
      OccurrencesIn(*d, w, options.MaxOccurrencesPerEvent, options.Budget, options.MaxSteps);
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

  d->Sort();
  Collected x =
      OccurrencesIn(*d, w, options.MaxOccurrencesPerEvent, options.Budget, options.MaxSteps);
  RangeResult result;
  result.CutSeries = x.Cuts.size();
  result.Cuts = std::move(x.Cuts);
  // The earliest MaxEvents by (start, end, id): those up to the MaxEvents-th
  // (start, end), ties with it included, are made into events and sorted.
  std::vector<const Occurrence*> kept;
  kept.reserve(x.Out.size());
  for (const Occurrence& o : x.Out) kept.push_back(&o);
  const auto span = [](const Occurrence* o) { return std::pair{o->Start, o->End}; };
  const auto bySpan = [&](const Occurrence* a, const Occurrence* b) { return span(a) < span(b); };
  if (kept.size() > options.MaxEvents) {
    result.LeftOut = kept.size() - options.MaxEvents;
    if (options.MaxEvents == 0) {
      kept.clear();
    } else {
      const auto last = kept.begin() + static_cast<std::ptrdiff_t>(options.MaxEvents - 1);
      std::nth_element(kept.begin(), last, kept.end(), bySpan);
      const auto pivot = span(*last);
      kept.erase(std::partition(kept.begin(), kept.end(),
                                [&](const Occurrence* o) { return span(o) <= pivot; }),
                 kept.end());
    }
  }
  std::vector<agenda::Event> events;
  events.reserve(kept.size());
  for (const Occurrence* o : kept) {
    const Event& e = *o->Ev;
    const Source& source = d->SourceInfo[e.Source];
    agenda::Event a;
    a.id = e.Uid.empty() ? source.Name + ":" + std::to_string(e.Line) : e.Uid;
    if (o->OfSeries) a.id += "/" + o->Stamp;
    a.start = agenda::LocalTime{seconds{o->Start}};
    a.end = agenda::LocalTime{seconds{o->End}};
    a.allDay = e.IsDate;
    a.title = e.Summary;
    a.location = e.Location;
    a.calendar = source.Name;
    a.color = Rgb(e.Color.value_or(source.Color));
    a.readOnly = source.ReadOnly;
    events.push_back(std::move(a));
  }
  std::sort(events.begin(), events.end(), [](const agenda::Event& a, const agenda::Event& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end < b.end;
    return a.id < b.id;
  });
  if (events.size() > options.MaxEvents) events.resize(options.MaxEvents);
  result.Events = std::move(events);
  return result;
}

}  // namespace hebdora::ical
