// SPDX-License-Identifier: MIT
// Edits of a source: its text is cut into its top-level components once, the
// components an edit touches are parsed by libical, changed and written anew,
// and the source is loaded again from the text that results, so that what
// Events shows is what a reload of the saved file would show.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "Internal.h"

namespace hebdora::ical {

using detail::kDay;
using detail::LoadedSource;
using detail::Piece;
using detail::Seconds;

namespace {

struct ComponentFree {
  void operator()(icalcomponent* c) const noexcept { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

constexpr Seconds FloorDiv(Seconds a, Seconds b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The value of a content line: what follows the first colon outside quotes.
std::string ValueOf(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return std::string(line.substr(i + 1));
  }
  return {};
}

// The parts of a text: each child component of a VCALENDAR as one piece (its
// kind and UID read from its lines), the text between them as others.
std::vector<Piece> Cut(const std::string& text) {
  std::vector<Piece> pieces;
  std::size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::size_t depth = 0;  // 1 inside a VCALENDAR
  std::size_t gapFrom = 0;
  Piece component;
  const auto closeGap = [&](std::size_t to) {
    if (to > gapFrom) {
      Piece gap;
      gap.From = gapFrom;
      gap.To = to;
      pieces.push_back(std::move(gap));
    }
    gapFrom = to;
  };
  std::string unfolded;
  while (pos < text.size()) {
    unfolded.clear();
    std::size_t next = pos;
    do {
      std::size_t end = text.find('\n', next);
      const std::size_t after = end == std::string::npos ? text.size() : end + 1;
      if (end == std::string::npos) end = text.size();
      std::string_view row(text.data() + next, end - next);
      if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
      if (next != pos) row.remove_prefix(1);
      unfolded += row;
      next = after;
    } while (next < text.size() && (text[next] == ' ' || text[next] == '\t'));
    const std::string_view row = unfolded;
    // As libical reads them: the name ends at ':' or ';', the kind is the value.
    const std::string_view name = row.substr(0, row.find_first_of(":;"));
    const bool begin = name.size() == 5 && StartsWithNoCase(name, "BEGIN");
    const bool end = name.size() == 3 && StartsWithNoCase(name, "END");
    if (begin) {
      std::string kind;
      for (char c : ValueOf(row))
        kind += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (depth == 0 && kind == "VCALENDAR") {
        depth = 1;
      } else if (depth == 1) {
        closeGap(pos);
        component = Piece{};
        component.From = pos;
        component.Kind = std::move(kind);
        depth = 2;
      } else if (depth >= 2) {
        ++depth;
      }
    } else if (end) {
      if (depth == 2) {
        component.To = next;
        pieces.push_back(std::move(component));
        gapFrom = next;
        depth = 1;
      } else if (depth == 1) {
        // END:VCALENDAR starts a piece of its own: new components go before it.
        closeGap(pos);
        depth = 0;
        if (std::none_of(pieces.begin(), pieces.end(),
                         [](const Piece& p) { return p.CalendarEnd; })) {
          Piece end;
          end.From = pos;
          end.To = pos;
          end.CalendarEnd = true;
          pieces.push_back(end);
        }
      } else if (depth > 2) {
        --depth;
      }
    } else if (depth == 2 && (StartsWithNoCase(row, "UID:") || StartsWithNoCase(row, "UID;"))) {
      component.Uid = ValueOf(row);
      while (!component.Uid.empty() &&
             (component.Uid.back() == ' ' || component.Uid.back() == '\t'))
        component.Uid.pop_back();
    }
    pos = next;
  }
  // A component left open by the end of the text stays text.
  gapFrom = std::min(gapFrom, text.size());
  if (depth >= 2) gapFrom = std::min(gapFrom, component.From);
  Piece rest;
  rest.From = gapFrom;
  rest.To = text.size();
  pieces.push_back(std::move(rest));
  return pieces;
}

std::string_view TextOf(const LoadedSource& s, const Piece& p) {
  if (p.Replaced) return p.Text;
  return std::string_view(s.Original).substr(p.From, p.To - p.From);
}

std::string Joined(const LoadedSource& s) {
  if (s.Pieces.empty()) return s.Original;
  std::string text;
  text.reserve(s.Original.size() + 256);
  for (const Piece& p : s.Pieces) text += TextOf(s, p);
  return text;
}

const char* Text(const char* text) { return text != nullptr ? text : ""; }

icaltimezone* DisplayZone(const std::string& name) {
  const std::string zoneName = name.empty() ? SystemZoneName() : name;
  if (zoneName == "UTC" || zoneName == "Etc/UTC" || zoneName == "Z")
    return icaltimezone_get_utc_timezone();
  icaltimezone* zone = icaltimezone_get_builtin_timezone(zoneName.c_str());
  if (zone == nullptr) throw Error("unknown time zone '" + zoneName + "'");
  return zone;
}

// A content line: its text unfolded, and its physical lines as written.
struct ContentLine {
  std::string Unfolded;
  std::string_view Physical;
};

std::vector<ContentLine> ContentLines(std::string_view text) {
  std::vector<ContentLine> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    ContentLine line;
    std::size_t next = pos;
    do {
      std::size_t end = text.find('\n', next);
      const std::size_t after = end == std::string_view::npos ? text.size() : end + 1;
      if (end == std::string_view::npos) end = text.size();
      std::string_view row = text.substr(next, end - next);
      if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
      if (next != pos) row.remove_prefix(1);
      line.Unfolded += row;
      next = after;
    } while (next < text.size() && (text[next] == ' ' || text[next] == '\t'));
    line.Physical = text.substr(pos, next - pos);
    lines.push_back(std::move(line));
    pos = next;
  }
  return lines;
}

// A content line's name, in capitals.
std::string NameOf(std::string_view line) {
  std::string name(line.substr(0, line.find_first_of(":;")));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// How a date-time property of an event is written.
struct Clock {
  enum class Kind { Date, Floating, Utc, Zoned } What = Kind::Utc;
  icaltimezone* Zone = nullptr;
  std::string Tzid;
};

// A parsed component and the source it belongs to, for one edit.
class Editor {
 public:
  Editor(LoadedSource& source, const std::string& zoneName)
      : S(source), Display(DisplayZone(zoneName)) {
    detail::Acquire(S);
    if (S.Pieces.empty()) S.Pieces = Cut(S.Original);
    LfOnly =
        S.Original.find("\r\n") == std::string::npos && S.Original.find('\n') != std::string::npos;
  }

  icaltimezone* ZoneFor(const std::string& tzid) const {
    for (icaltimezone* z : S.Zones) {
      if (tzid == Text(icaltimezone_get_tzid(z))) return z;
    }
    icaltimezone* zone = icaltimezone_get_builtin_timezone_from_tzid(tzid.c_str());
    if (zone == nullptr) zone = icaltimezone_get_builtin_timezone(tzid.c_str());
    if (zone == nullptr) throw Error("the time zone '" + tzid + "' of the event is not known");
    return zone;
  }

  Clock ClockOf(icalproperty* p) const {
    Clock clock;
    if (p == nullptr) return clock;
    const icaltimetype t = icalvalue_get_datetime(icalproperty_get_value(p));
    if (t.is_date) {
      clock.What = Clock::Kind::Date;
    } else if (icaltime_is_utc(t)) {
      clock.What = Clock::Kind::Utc;
    } else if (icalparameter* tz = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
      clock.What = Clock::Kind::Zoned;
      clock.Tzid = Text(icalparameter_get_tzid(tz));
      clock.Zone = ZoneFor(clock.Tzid);
    } else {
      clock.What = Clock::Kind::Floating;
    }
    return clock;
  }

  // The key of a time on clock: an instant, or wall seconds when floating or a date.
  static Seconds KeyOf(const Clock& clock, const icaltimetype& t) {
    const Seconds wall = detail::WallSeconds(t);
    if (clock.What == Clock::Kind::Zoned) return detail::UtcOf(wall, clock.Zone);
    return wall;
  }

  // A display wall time as a value on clock (a date: its day).
  Seconds OnClock(const Clock& clock, Seconds displayWall, bool floatingEvent) const {
    switch (clock.What) {
      case Clock::Kind::Date:
        return FloorDiv(displayWall, kDay) * kDay;
      case Clock::Kind::Floating:
        return displayWall;
      case Clock::Kind::Utc:
        return floatingEvent ? displayWall : detail::UtcOf(displayWall, Display);
      case Clock::Kind::Zoned:
        return detail::WallIn(detail::UtcOf(displayWall, Display), clock.Zone);
    }
    return displayWall;
  }

  // Sets p's value to seconds on clock, its TZID as the clock has it.
  static void SetTime(icalproperty* p, const Clock& clock, Seconds value) {
    icaltimetype t = detail::WallTime(value, clock.What == Clock::Kind::Date);
    if (clock.What == Clock::Kind::Utc) t.zone = icaltimezone_get_utc_timezone();
    icalproperty_remove_parameter_by_kind(p, ICAL_VALUE_PARAMETER);
    if (clock.What == Clock::Kind::Zoned) {
      if (icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) == nullptr)
        icalproperty_add_parameter(p, icalparameter_new_tzid(clock.Tzid.c_str()));
    } else {
      icalproperty_remove_parameter_by_kind(p, ICAL_TZID_PARAMETER);
    }
    icalproperty_set_value(p, t.is_date ? icalvalue_new_date(t) : icalvalue_new_datetime(t));
    if (t.is_date) icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
  }

  ComponentPtr Parse(const Piece& p) const {
    const std::string text(TextOf(S, p));
    ComponentPtr c(icalparser_parse_string(text.c_str()));
    if (!c || icalcomponent_isa(c.get()) != ICAL_VEVENT_COMPONENT)
      throw Error("the event's text cannot be read back by libical");
    return c;
  }

  // c as libical writes it, without the X-LIC-ERROR lines libical adds to
  // what it could not read (they are its notes, not the calendar's).
  std::string Serialized(icalcomponent* c) const {
    StripErrors(c);
    char* raw = icalcomponent_as_ical_string_r(c);
    std::string text = raw != nullptr ? raw : "";
    icalmemory_free_buffer(raw);
    if (LfOnly) {
      std::string lf;
      lf.reserve(text.size());
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf += text[i];
      }
      text = std::move(lf);
    }
    return text;
  }

  static void StripErrors(icalcomponent* c) {
    while (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY)) {
      icalcomponent_remove_property(c, p);
      icalproperty_free(p);
    }
    for (icalcomponent* sub = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT);
         sub != nullptr; sub = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
      StripErrors(sub);
  }

  // c as libical writes it, but each of its lines that libical also writes
  // for raw, the text c was read from, in raw's own form, and the lines of
  // raw that libical drops (an empty DESCRIPTION) where they stood: an edit
  // changes the lines it changes, not the folding, the parts of a rule
  // (libical drops WKST) or the quoting around them. Where raw's lines and
  // libical's cannot be paired in order, c is written as libical writes it.
  std::string Written(icalcomponent* c, std::string_view raw = {}) const {
    std::string text = Serialized(c);
    if (raw.empty()) return text;
    ComponentPtr plain(icalparser_parse_string(std::string(raw).c_str()));
    if (!plain) return text;
    const std::string canonicalText = Serialized(plain.get());
    const std::vector<ContentLine> before = ContentLines(raw);
    const std::vector<ContentLine> canonical = ContentLines(canonicalText);
    // Pairs each of libical's lines with the next of raw's of the same name;
    // raw's lines passed over are those libical dropped.
    std::vector<std::size_t> pair(canonical.size());
    std::vector<std::string> droppedBefore(canonical.size());
    std::size_t i = 0;
    for (std::size_t j = 0; j < canonical.size(); ++j) {
      const std::string name = NameOf(canonical[j].Unfolded);
      while (i < before.size() && NameOf(before[i].Unfolded) != name)
        droppedBefore[j] += before[i++].Physical;
      if (i == before.size()) return text;
      pair[j] = i++;
    }
    if (i != before.size()) return text;
    // c's lines are libical's lines of raw, some changed in place, some taken
    // out, some added: each is paired with the next of libical's of its
    // name, within the same component, or is new.
    std::string out;
    out.reserve(text.size() + 64);
    std::size_t next = 0;
    for (const ContentLine& line : ContentLines(text)) {
      const std::string name = NameOf(line.Unfolded);
      const bool boundary = name == "BEGIN" || name == "END";
      std::size_t k = next;
      while (k < canonical.size() && NameOf(canonical[k].Unfolded) != name) {
        const std::string other = NameOf(canonical[k].Unfolded);
        if (!boundary && (other == "BEGIN" || other == "END")) break;
        ++k;
      }
      if (k == canonical.size() || NameOf(canonical[k].Unfolded) != name) {
        out += line.Physical;  // new
        continue;
      }
      for (; next <= k; ++next) out += droppedBefore[next];
      out += canonical[k].Unfolded == line.Unfolded ? before[pair[k]].Physical : line.Physical;
    }
    return out;
  }

  void Store(std::size_t piece, icalcomponent* c) {
    std::string text = Written(c, TextOf(S, S.Pieces[piece]));
    S.Pieces[piece].Replaced = true;
    S.Pieces[piece].Text = std::move(text);
  }

  void Remove(std::size_t piece) {
    S.Pieces[piece].Replaced = true;
    S.Pieces[piece].Text.clear();
  }

  // Inserts c after piece after (a copy of whose component it is), or before
  // the calendar's end.
  void Insert(std::optional<std::size_t> after, icalcomponent* c, const std::string& uid) {
    Piece p;
    p.Replaced = true;
    p.Text = Written(c, after ? TextOf(S, S.Pieces[*after]) : std::string_view());
    p.Kind = "VEVENT";
    p.Uid = uid;
    std::optional<std::size_t> at;
    if (after) {
      at = *after + 1;
    } else {
      for (std::size_t i = 0; i < S.Pieces.size(); ++i) {
        if (S.Pieces[i].CalendarEnd) {
          at = i;
          break;
        }
      }
    }
    // A file cut off inside its calendar has no place that is surely inside it.
    if (!at)
      throw Error("the calendar '" + S.Info.Name +
                  "' ends before its END:VCALENDAR; no event can be added to it");
    at = std::min(*at, S.Pieces.size());
    S.Pieces.insert(S.Pieces.begin() + static_cast<std::ptrdiff_t>(*at), std::move(p));
  }

  // The pieces of the VEVENTs with uid, in order.
  std::vector<std::size_t> WithUid(const std::string& uid) const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < S.Pieces.size(); ++i) {
      const Piece& p = S.Pieces[i];
      if (p.Kind == "VEVENT" && p.Uid == uid && !(p.Replaced && p.Text.empty())) found.push_back(i);
    }
    return found;
  }

  // The piece whose VEVENT starts at line (1-based) of the current text.
  std::optional<std::size_t> AtLine(int line) const {
    int at = 1;
    for (std::size_t i = 0; i < S.Pieces.size(); ++i) {
      const std::string_view text = TextOf(S, S.Pieces[i]);
      if (S.Pieces[i].Kind == "VEVENT" && at == line && !text.empty()) return i;
      at += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    return std::nullopt;
  }

  // The RECURRENCE-ID of a component as Events names it, empty without one.
  std::string RecurrenceStamp(icalcomponent* c) const {
    icalproperty* p = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
    if (p == nullptr) return {};
    const Clock clock = ClockOf(p);
    const icaltimetype t = icalproperty_get_recurrenceid(p);
    return detail::Stamp(KeyOf(clock, t),
                         clock.What == Clock::Kind::Zoned || clock.What == Clock::Kind::Utc,
                         clock.What == Clock::Kind::Date);
  }

  LoadedSource& S;
  icaltimezone* Display;
  bool LfOnly = false;
};

// SEQUENCE raised, DTSTAMP and LAST-MODIFIED now.
void Touch(icalcomponent* c) {
  const int sequence = icalcomponent_get_first_property(c, ICAL_SEQUENCE_PROPERTY) != nullptr
                           ? icalcomponent_get_sequence(c)
                           : 0;
  icalcomponent_set_sequence(c, sequence + 1);
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  icaltimetype t = detail::WallTime(now, false);
  t.zone = icaltimezone_get_utc_timezone();
  for (icalproperty_kind kind : {ICAL_DTSTAMP_PROPERTY, ICAL_LASTMODIFIED_PROPERTY}) {
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    if (p == nullptr) {
      p = kind == ICAL_DTSTAMP_PROPERTY ? icalproperty_new_dtstamp(t)
                                        : icalproperty_new_lastmodified(t);
      icalcomponent_add_property(c, p);
    } else {
      icalproperty_remove_parameter_by_kind(p, ICAL_TZID_PARAMETER);
      icalproperty_set_value(p, icalvalue_new_datetime(t));
    }
  }
}

void RemoveAll(icalcomponent* c, icalproperty_kind kind) {
  while (icalproperty* p = icalcomponent_get_first_property(c, kind)) {
    icalcomponent_remove_property(c, p);
    icalproperty_free(p);
  }
}

// An id split into its event and occurrence.
struct Target {
  std::uint32_t Source = 0;
  std::string Uid;
  int Line = 0;                // of an event without UID
  std::optional<Seconds> Key;  // the occurrence's recurrence id (as Series keys are)
  std::string Stamp;           // as the id writes it
  bool OfSeries = false;       // a series with this uid is loaded
  agenda::Event Shown;         // the occurrence as Events gives it in UTC
};

// The key a stamp of an id stands for: an instant for "...Z", else wall seconds.
std::optional<Seconds> StampKey(std::string_view stamp) {
  const auto digits = [&](std::size_t from, std::size_t n) {
    if (stamp.size() < from + n) return false;
    return std::all_of(stamp.begin() + static_cast<std::ptrdiff_t>(from),
                       stamp.begin() + static_cast<std::ptrdiff_t>(from + n),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  const bool date = stamp.size() == 8 && digits(0, 8);
  const bool time = (stamp.size() == 15 || (stamp.size() == 16 && stamp[15] == 'Z')) &&
                    digits(0, 8) && stamp[8] == 'T' && digits(9, 6);
  if (!date && !time) return std::nullopt;
  const auto number = [&](std::size_t from, std::size_t n) {
    return std::stoi(std::string(stamp.substr(from, n)));
  };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > icaltime_days_in_month(month, year))
    return std::nullopt;
  if (date) return detail::WallSeconds(year, month, day, 0, 0, 0);
  const int hour = number(9, 2), minute = number(11, 2), second = number(13, 2);
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  return detail::WallSeconds(year, month, day, hour, minute, second);
}

}  // namespace

namespace detail {

// What an edit needs of the set: the source of an id, and a reload after it.
struct Edits {
  CalendarSet& Set;
  CalendarSet::State& S;

  // Where id is, or Error. An occurrence of a series must be one that
  // Events gives.
  Target Find(const std::string& id) const {
    // The first event of an id in order of start is the one edited.
    S.Sort();
    Target t;
    const auto named = [&](const detail::Event& e) {
      return e.Uid.empty() && S.SourceInfo[e.Source].Name + ":" + std::to_string(e.Line) == id;
    };
    const auto seriesOf = [&](const std::string& uid) -> const detail::Series* {
      for (const detail::Series& s : S.Series) {
        if (!uid.empty() && s.Master.Uid == uid) return &s;
      }
      return nullptr;
    };
    const auto eventWhere = [&](const auto& match) -> const detail::Event* {
      for (const auto* list : {&S.Timed, &S.Floating, &S.Long}) {
        for (const detail::Event& e : *list) {
          if (match(e)) return &e;
        }
      }
      return nullptr;
    };
    const detail::Event* single = eventWhere([&](const detail::Event& e) {
      return !e.RecurrenceId && ((!e.Uid.empty() && e.Uid == id) || named(e));
    });
    if (single != nullptr && seriesOf(single->Uid) == nullptr) {
      t.Source = single->Source;
      t.Uid = single->Uid;
      if (t.Uid.empty()) t.Line = single->Line;
      t.Shown = Occurrence(*single);
      return t;
    }
    const auto slash = id.rfind('/');
    if (slash != std::string::npos) {
      t.Uid = id.substr(0, slash);
      t.Stamp = id.substr(slash + 1);
      t.Key = StampKey(t.Stamp);
      const detail::Series* series = seriesOf(t.Uid);
      const detail::Event* override = eventWhere([&](const detail::Event& e) {
        return e.RecurrenceId && !e.Uid.empty() && e.Uid == t.Uid && e.RecurrenceStamp == t.Stamp;
      });
      if (t.Key && override != nullptr) {
        t.Source = override->Source;
        t.OfSeries = series != nullptr && series->Master.Source == override->Source;
        t.Shown = Occurrence(*override);
        return t;
      }
      if (t.Key && series != nullptr) {
        t.Source = series->Master.Source;
        t.OfSeries = true;
        // The occurrence as Events shows it, to be sure it is one.
        RangeOptions options;
        options.Zone = "UTC";
        const agenda::LocalDate first{std::chrono::days{FloorDiv(*t.Key, kDay) - 1}};
        for (const agenda::Event& e : Set.Events(first, 3, options).Events) {
          if (e.id == id) {
            t.Shown = e;
            return t;
          }
        }
      }
    }
    throw Error("no event has the id '" + id + "'");
  }

  // An event (not an occurrence of a series) as Events gives it in UTC.
  agenda::Event Occurrence(const detail::Event& e) const {
    const std::string id = e.Uid.empty()
                               ? S.SourceInfo[e.Source].Name + ":" + std::to_string(e.Line)
                           : e.RecurrenceId ? e.Uid + "/" + e.RecurrenceStamp
                                            : e.Uid;
    RangeOptions options;
    options.Zone = "UTC";
    const agenda::LocalDate first{std::chrono::days{FloorDiv(e.Start, kDay)}};
    for (const agenda::Event& a : Set.Events(first, 1, options).Events) {
      if (a.id == id) return a;
    }
    throw Error("the event '" + id + "' cannot be edited");
  }

  void Writable(std::uint32_t source) const {
    if (source >= S.Sources.size()) throw Error("there is no calendar " + std::to_string(source));
    if (S.Sources[source].Info.ReadOnly)
      throw Error("the calendar '" + S.Sources[source].Info.Name + "' is read-only");
  }

  // Loads the source again from its edited text, then checks that the
  // event edited is there to be seen (text that is damaged around it may
  // hide it); on failure its pieces are put back and the error passes on.
  template <typename Change>
  void Apply(std::uint32_t source, Change&& change, const std::function<bool()>& shown) {
    LoadedSource& src = S.Sources[source];
    std::vector<Piece> before = src.Pieces;
    try {
      change();
      Reload(source);
      if (shown && !shown())
        throw Error("the text of the calendar '" + src.Info.Name +
                    "' around the event is damaged: the edit would not be seen; nothing is "
                    "changed");
    } catch (...) {
      src.Pieces = std::move(before);
      Reload(source);
      throw;
    }
    src.Info.Modified = true;
    S.SourceInfo[source].Modified = true;
  }

  void Reload(std::uint32_t source) {
    const auto ofSource = [source](const auto& e) { return e.Source == source; };
    const auto ofSeries = [source](const detail::Series& s) { return s.Master.Source == source; };
    // The load's problems and counts stay those of the first load.
    std::vector<Problem> problems = S.Problems;
    std::vector<SkippedComponent> skipped = S.Skipped;
    const SkippedCounts counts = S.Counts;
    std::erase_if(S.Timed, ofSource);
    std::erase_if(S.Floating, ofSource);
    std::erase_if(S.Long, ofSource);
    std::erase_if(S.Series, ofSeries);
    LoadedSource& src = S.Sources[source];
    const std::string text = Joined(src);
    const bool loaded = S.Load(text, src.Given, src.Info.File, source);
    S.Problems = std::move(problems);
    S.Skipped = std::move(skipped);
    S.Counts = counts;
    if (!loaded) throw Error("the edited calendar cannot be read back");
  }
};

}  // namespace detail

namespace {

// The days of rules that name days or times, which a move of the series
// across them would no longer match.
void CheckRules(icalcomponent* c, bool dayChanges, bool timeChanges) {
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
    const icalrecurrencetype r = icalproperty_get_rrule(p);
    const bool days = r.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                      r.by_month_day[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                      r.by_year_day[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                      r.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                      r.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                      r.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX;
    const bool times = r.by_hour[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                       r.by_minute[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                       r.by_second[0] != ICAL_RECURRENCE_ARRAY_MAX;
    const std::string rule = Text(icalproperty_get_value_as_string(p));
    if (dayChanges && days)
      throw Error("the series' rule '" + rule + "' names its days; it cannot move to another day");
    if (timeChanges && times)
      throw Error("the series' rule '" + rule +
                  "' names its times; it cannot move to another time");
  }
}

// A time property's value moved by delta on its own clock (whole days for a DATE).
void Shift(icalproperty* p, Seconds delta) {
  icalvalue* v = icalproperty_get_value(p);
  if (v == nullptr) return;
  icaltimetype t;
  const icalvalue_kind kind = icalvalue_isa(v);
  if (kind == ICAL_DATE_VALUE || kind == ICAL_DATETIME_VALUE) {
    t = icalvalue_get_datetime(v);
  } else if (kind == ICAL_DATETIMEPERIOD_VALUE) {
    t = icalvalue_get_datetimeperiod(v).time;  // a period is kept as written
  } else {
    return;
  }
  if (icaltime_is_null_time(t)) return;
  const bool utc = icaltime_is_utc(t);
  const Seconds step = t.is_date ? FloorDiv(delta, kDay) * kDay : delta;
  icaltimetype moved = detail::WallTime(detail::WallSeconds(t) + step, t.is_date != 0);
  if (utc) moved.zone = icaltimezone_get_utc_timezone();
  icalproperty_set_value(p,
                         moved.is_date ? icalvalue_new_date(moved) : icalvalue_new_datetime(moved));
}

std::string NewUid() {
  std::random_device random;
  char text[64];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%04x%08x@hebdora", random(),
                random() & 0xFFFFu, (random() & 0x0FFFu) | 0x4000u, (random() & 0x3FFFu) | 0x8000u,
                random() & 0xFFFFu, random());
  return text;
}

}  // namespace

namespace {

// The range of an edit, checked: an all-day one to whole days.
std::pair<Seconds, Seconds> Checked(agenda::LocalTime start, agenda::LocalTime end, bool allDay) {
  Seconds from = start.time_since_epoch().count();
  Seconds to = end.time_since_epoch().count();
  if (allDay) {
    from = FloorDiv(from, kDay) * kDay;
    to = FloorDiv(to + kDay - 1, kDay) * kDay;
    if (to <= from) throw Error("an all-day event must last at least one day");
  }
  if (to < from) throw Error("the event would end before it starts");
  if (from < detail::WallSeconds(1, 1, 2, 0, 0, 0) ||
      to > detail::WallSeconds(9999, 12, 30, 0, 0, 0))
    throw Error("the event would lie outside the years 1 to 9999");
  return {from, to};
}

icaldurationtype DurationOf(Seconds length, bool allDay) {
  icaldurationtype d = icaldurationtype_null_duration();
  if (allDay) {
    d.days = static_cast<unsigned>(length / kDay);
  } else {
    d.hours = static_cast<unsigned>(length / 3600);
    d.minutes = static_cast<unsigned>(length / 60 % 60);
    d.seconds = static_cast<unsigned>(length % 60);
  }
  return d;
}

// The event's pieces in a source: its series' event (or the event itself)
// and its overrides.
struct Parts {
  std::vector<std::size_t> All;
  std::optional<std::size_t> Master;
  ComponentPtr MasterEvent;
  std::vector<std::size_t> Overrides;
  std::optional<std::size_t> Override;  // the one of the target's occurrence
};

Parts PartsOf(const Editor& editor, const Target& t) {
  Parts parts;
  if (t.Uid.empty()) {
    if (auto at = editor.AtLine(t.Line)) parts.All.push_back(*at);
  } else {
    parts.All = editor.WithUid(t.Uid);
  }
  for (std::size_t i : parts.All) {
    ComponentPtr c = editor.Parse(editor.S.Pieces[i]);
    const std::string stamp = editor.RecurrenceStamp(c.get());
    if (stamp.empty()) {
      if (!parts.Master) {
        parts.Master = i;
        parts.MasterEvent = std::move(c);
      }
    } else {
      parts.Overrides.push_back(i);
      if (stamp == t.Stamp) parts.Override = i;
    }
  }
  return parts;
}

}  // namespace

void CalendarSet::MoveEvent(const std::string& id, agenda::LocalTime start, agenda::LocalTime end,
                            bool allDay, EditScope scope, const std::string& zone) {
  detail::Edits edits{*this, *d};
  const Target t = edits.Find(id);
  edits.Writable(t.Source);
  const std::pair<Seconds, Seconds> range = Checked(start, end, allDay);
  const Seconds from = range.first;
  const Seconds to = range.second;
  Editor editor(d->Sources[t.Source], zone);
  const Seconds shownFrom = t.Shown.start.time_since_epoch().count();
  const Seconds shownTo = t.Shown.end.time_since_epoch().count();

  // Gives c the new times, keeping its clock and the form of its end.
  const auto retime = [&](icalcomponent* c) {
    icalproperty* startProp = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (startProp == nullptr) throw Error("the event has no DTSTART");
    Clock clock = editor.ClockOf(startProp);
    const bool floating = clock.What == Clock::Kind::Floating;
    if (allDay) {
      clock = Clock{Clock::Kind::Date, nullptr, {}};
    } else if (clock.What == Clock::Kind::Date) {
      clock = Clock{Clock::Kind::Utc, nullptr, {}};
    }
    icalproperty* endProp = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY);
    icalproperty* durProp = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY);
    Editor::SetTime(startProp, clock, editor.OnClock(clock, from, floating));
    // The exact length, as Events measures it.
    const Seconds length = floating || allDay ? to - from
                                              : detail::UtcOf(to, editor.Display) -
                                                    detail::UtcOf(from, editor.Display);
    if (durProp != nullptr && endProp == nullptr) {
      if (length != shownTo - shownFrom || allDay != t.Shown.allDay)
        icalproperty_set_duration(durProp, DurationOf(length, allDay));
      return;
    }
    if (endProp == nullptr) {
      if (length == (allDay ? kDay : 0)) return;  // what no end stands for
      endProp = icalproperty_new_dtend(icaltime_null_time());
      icalcomponent_add_property(c, endProp);
    }
    Clock endClock = clock;
    if (!allDay && !floating) {
      const Clock own = editor.ClockOf(endProp);
      if (own.What == Clock::Kind::Zoned || own.What == Clock::Kind::Utc) endClock = own;
    }
    Editor::SetTime(endProp, endClock, editor.OnClock(endClock, to, floating));
  };

  edits.Apply(
      t.Source,
      [&] {
        Parts parts = PartsOf(editor, t);
        if (t.Key && parts.Override && (scope == EditScope::ThisOccurrence || !parts.MasterEvent)) {
          ComponentPtr c = editor.Parse(editor.S.Pieces[*parts.Override]);
          retime(c.get());
          Touch(c.get());
          editor.Store(*parts.Override, c.get());
          return;
        }
        if (!parts.MasterEvent) throw Error("no event has the id '" + id + "'");
        if (!t.Key) {  // an event of its own
          retime(parts.MasterEvent.get());
          Touch(parts.MasterEvent.get());
          editor.Store(*parts.Master, parts.MasterEvent.get());
          return;
        }
        icalcomponent* master = parts.MasterEvent.get();
        icalproperty* startProp = icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY);
        const Clock clock = editor.ClockOf(startProp);

        if (scope == EditScope::ThisOccurrence) {
          // A new override: a copy of the series' event for the one occurrence.
          ComponentPtr c(icalcomponent_new_clone(master));
          for (icalproperty_kind kind : {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY,
                                         ICAL_EXDATE_PROPERTY, ICAL_EXRULE_PROPERTY})
            RemoveAll(c.get(), kind);
          const Seconds key =
              clock.What == Clock::Kind::Zoned ? detail::WallIn(*t.Key, clock.Zone) : *t.Key;
          icalproperty* rid = icalproperty_new_recurrenceid(icaltime_null_time());
          icalcomponent_add_property(c.get(), rid);
          Editor::SetTime(rid, clock, key);
          retime(c.get());
          Touch(c.get());
          editor.Insert(parts.Master, c.get(), t.Uid);
          return;
        }

        // The whole series, by as much as the occurrence moved on its clock.
        const bool floating = clock.What == Clock::Kind::Floating;
        if ((clock.What == Clock::Kind::Date) != allDay)
          throw Error("a whole series cannot change between all-day and timed");
        // t.Shown is in UTC: a floating or date series' wall clock is as shown.
        const Seconds oldAt =
            clock.What == Clock::Kind::Zoned ? detail::WallIn(shownFrom, clock.Zone) : shownFrom;
        const Seconds newAt = editor.OnClock(clock, from, floating);
        const Seconds delta = newAt - oldAt;
        const auto timeOfDay = [](Seconds s) { return s - FloorDiv(s, kDay) * kDay; };
        CheckRules(master, FloorDiv(newAt, kDay) != FloorDiv(oldAt, kDay),
                   timeOfDay(newAt) != timeOfDay(oldAt));
        const Seconds newLength = floating || allDay ? to - from
                                                     : detail::UtcOf(to, editor.Display) -
                                                           detail::UtcOf(from, editor.Display);
        const bool lengthChanges = newLength != shownTo - shownFrom;
        icalproperty* endProp = icalcomponent_get_first_property(master, ICAL_DTEND_PROPERTY);
        icalproperty* durProp = icalcomponent_get_first_property(master, ICAL_DURATION_PROPERTY);
        Shift(startProp, delta);
        if (!lengthChanges) {
          if (endProp != nullptr) Shift(endProp, delta);
        } else if (durProp != nullptr && endProp == nullptr) {
          icalproperty_set_duration(durProp, DurationOf(newLength, allDay));
        } else {
          if (endProp == nullptr) {
            endProp = icalproperty_new_dtend(icaltime_null_time());
            icalcomponent_add_property(master, endProp);
          }
          // The moved start plus the new length, on the end's clock.
          const Seconds startWall = detail::WallSeconds(icalproperty_get_dtstart(startProp));
          const Seconds endInstant =
              (clock.What == Clock::Kind::Zoned ? detail::UtcOf(startWall, clock.Zone)
                                                : startWall) +
              newLength;
          Clock endClock = editor.ClockOf(endProp);
          if (endClock.What != Clock::Kind::Zoned && endClock.What != Clock::Kind::Utc)
            endClock = clock;
          Seconds endValue = endInstant;
          if (endClock.What == Clock::Kind::Zoned)
            endValue = detail::WallIn(endInstant, endClock.Zone);
          if (allDay) endValue = startWall + newLength;
          Editor::SetTime(endProp, endClock, endValue);
        }
        for (icalproperty_kind kind : {ICAL_EXDATE_PROPERTY, ICAL_RDATE_PROPERTY}) {
          for (icalproperty* p = icalcomponent_get_first_property(master, kind); p != nullptr;
               p = icalcomponent_get_next_property(master, kind))
            Shift(p, delta);
        }
        for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY);
             p != nullptr; p = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY)) {
          icalrecurrencetype r = icalproperty_get_rrule(p);
          if (icaltime_is_null_time(r.until)) continue;
          const bool utc = icaltime_is_utc(r.until);
          const Seconds step = r.until.is_date ? FloorDiv(delta, kDay) * kDay : delta;
          icaltimetype until =
              detail::WallTime(detail::WallSeconds(r.until) + step, r.until.is_date != 0);
          if (utc) until.zone = icaltimezone_get_utc_timezone();
          r.until = until;
          icalproperty_set_rrule(p, r);
        }
        Touch(master);
        editor.Store(*parts.Master, master);
        for (std::size_t i : parts.Overrides) {
          ComponentPtr c = editor.Parse(editor.S.Pieces[i]);
          if (icalproperty* rid =
                  icalcomponent_get_first_property(c.get(), ICAL_RECURRENCEID_PROPERTY))
            Shift(rid, delta);
          // The override that was moved takes the new times; the others keep theirs.
          if (parts.Override && i == *parts.Override) retime(c.get());
          Touch(c.get());
          editor.Store(i, c.get());
        }
      },
      [&] {
        if (scope == EditScope::AllOccurrences && t.Key) return true;  // new ids
        try {
          edits.Find(id);
          return true;
        } catch (const Error&) {
          return false;
        }
      });
}

void CalendarSet::DeleteEvent(const std::string& id, EditScope scope) {
  detail::Edits edits{*this, *d};
  const Target t = edits.Find(id);
  edits.Writable(t.Source);
  Editor editor(d->Sources[t.Source], "UTC");
  edits.Apply(t.Source,
              [&] {
                Parts parts = PartsOf(editor, t);
                if (!t.Key) {  // an event of its own (another of the same UID stays)
                  if (parts.Master) editor.Remove(*parts.Master);
                  return;
                }
                if (scope == EditScope::AllOccurrences && t.OfSeries) {
                  for (std::size_t i : parts.All) editor.Remove(i);
                  return;
                }
                if (parts.Override) editor.Remove(*parts.Override);
                if (!t.OfSeries || !parts.MasterEvent) return;
                icalcomponent* master = parts.MasterEvent.get();
                const Clock clock =
                    editor.ClockOf(icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY));
                const Seconds key =
                    clock.What == Clock::Kind::Zoned ? detail::WallIn(*t.Key, clock.Zone) : *t.Key;
                icalproperty* exdate = icalproperty_new_exdate(icaltime_null_time());
                icalcomponent_add_property(master, exdate);
                Editor::SetTime(exdate, clock, key);
                Touch(master);
                editor.Store(*parts.Master, master);
              },
              {});
}

std::string CalendarSet::CreateEvent(std::size_t source, const NewEvent& event,
                                     const std::string& zone) {
  detail::Edits edits{*this, *d};
  if (source >= d->Sources.size()) throw Error("there is no calendar " + std::to_string(source));
  edits.Writable(static_cast<std::uint32_t>(source));
  const std::pair<Seconds, Seconds> range = Checked(event.Start, event.End, event.AllDay);
  const Seconds from = range.first;
  const Seconds to = range.second;
  Editor editor(d->Sources[source], zone);
  const std::string uid = NewUid();
  edits.Apply(
      static_cast<std::uint32_t>(source),
      [&] {
        ComponentPtr c(icalcomponent_new_vevent());
        icalcomponent_add_property(c.get(), icalproperty_new_uid(uid.c_str()));
        const Clock clock{event.AllDay ? Clock::Kind::Date : Clock::Kind::Utc, nullptr, {}};
        icalproperty* start = icalproperty_new_dtstart(icaltime_null_time());
        icalcomponent_add_property(c.get(), start);
        Editor::SetTime(start, clock, editor.OnClock(clock, from, false));
        icalproperty* end = icalproperty_new_dtend(icaltime_null_time());
        icalcomponent_add_property(c.get(), end);
        Editor::SetTime(end, clock, editor.OnClock(clock, to, false));
        const std::string title = detail::PlainText(event.Title);
        const std::string location = detail::PlainText(event.Location);
        if (!title.empty())
          icalcomponent_add_property(c.get(), icalproperty_new_summary(title.c_str()));
        if (!location.empty())
          icalcomponent_add_property(c.get(), icalproperty_new_location(location.c_str()));
        Touch(c.get());
        icalcomponent_set_sequence(c.get(), 0);
        editor.Insert(std::nullopt, c.get(), uid);
      },
      [&] {
        const auto has = [&](const auto& list) {
          return std::any_of(list.begin(), list.end(),
                             [&](const detail::Event& e) { return e.Uid == uid; });
        };
        return has(d->Timed) || has(d->Floating) || has(d->Long);
      });
  return uid;
}

void CalendarSet::SetReadOnly(std::size_t source, bool readOnly) {
  if (source >= d->Sources.size()) throw Error("there is no calendar " + std::to_string(source));
  d->Sources[source].Info.ReadOnly = readOnly;
  d->SourceInfo[source].ReadOnly = readOnly;
}

std::string CalendarSet::Text(std::size_t source) const {
  if (source >= d->Sources.size()) throw Error("there is no calendar " + std::to_string(source));
  const LoadedSource& s = d->Sources[source];
  return s.Held ? Joined(s) : detail::Reread(s);
}

}  // namespace hebdora::ical
