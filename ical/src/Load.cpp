// SPDX-License-Identifier: MIT
// Loading: libical parses a source; its events are taken into the set's own
// compact form and the parse tree is freed.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <variant>

#include "Internal.h"

namespace hebdora::ical {

using detail::Event;
using detail::Seconds;

std::string Problem::Text() const {
  std::string text = File;
  if (Line > 0) text += ":" + std::to_string(Line);
  text += ": ";
  text += Message;
  return text;
}

namespace {

struct ComponentFree {
  void operator()(icalcomponent* c) const noexcept { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The length of the well-formed UTF-8 sequence at the start of s, or 0 when
// it does not start with one; then maximal is the length of its longest
// prefix that could still begin a sequence (at least 1), which is the part
// one U+FFFD replaces (Unicode's "maximal subpart").
std::size_t Utf8Sequence(std::string_view s, std::size_t& maximal) noexcept {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = at(0);
  maximal = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte, narrower after some leads
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return 0;
    const unsigned char b = at(i);
    if (i == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return 0;
    maximal = i + 1;
  }
  return length;
}

bool IsUtf8(std::string_view s) noexcept {
  for (std::size_t i = 0; i < s.size();) {
    // ASCII runs are the common case.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t maximal = 0;
    const std::size_t n = Utf8Sequence(s.substr(i), maximal);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// s with each ill-formed part replaced by U+FFFD.
std::string Utf8Repaired(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size();) {
    std::size_t maximal = 0;
    const std::size_t n = Utf8Sequence(s.substr(i), maximal);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += maximal;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace

std::string detail::PlainText(std::string_view text) {
  std::string out = IsUtf8(text) ? std::string(text) : Utf8Repaired(text);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F) c = ' ';
  }
  // libical drops the blanks around a value, so a written text keeps none.
  const auto first = out.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  out.erase(out.find_last_not_of(" \t") + 1);
  out.erase(0, first);
  return out;
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The days from 0001-01-01 to 9999-12-31, the longest an event can last.
constexpr detail::Seconds kCalendarDays = 3652058;

// The deepest nesting of components read, the VCALENDAR counted. Calendars
// nest three or four deep (VCALENDAR, VEVENT, VALARM); libical frees and
// copies components recursively, so a file nesting thousands deep would
// overflow the stack.
constexpr std::size_t kMaxDepth = 32;

// The most commas and semicolons (value and parameter separators) one
// content line may hold. libical's parser takes time in the square of their
// number on a line: 2.5 million took seconds, and a file of 64 MiB could hold
// 30 million. Ten thousand cost well under a millisecond.
constexpr std::size_t kMaxSeparators = 10000;

// Where the components of a text begin, read from its BEGIN and END lines, so
// that problems can name a line (libical does not report lines). Also finds
// where a truncated text stops being whole, and what is changed before libical
// reads the text.
struct Outline {
  std::vector<int> CalendarLines;                  // BEGIN:VCALENDAR lines
  std::vector<std::vector<int>> ComponentLines;    // per calendar, its children's BEGIN lines
  std::size_t WholeUpTo = std::string_view::npos;  // npos: every component is closed
  std::string OpenKind;                            // the innermost component left open
  int OpenLine = 0;
  std::string OpenChildKind;  // the calendar's child left open, if any
  int OpenChildLine = 0;
  int NulLine = 0;  // the first line holding a NUL byte, 0 when none
  // A part of the text that libical is not given as it stands, from its
  // first line: a content line (with the lines folded into it) that is not
  // UTF-8 and is given repaired; one with more than kMaxSeparators
  // separators, which is left out; a component in which components nest
  // deeper than kMaxDepth (a calendar's child, or a component outside any
  // calendar), which is left out with all it holds. Sorted, none inside
  // another.
  struct Edit {
    enum class Kind { Repair, DropLine, DropComponent } What;
    std::size_t From, To;
    int Line;
    std::string Name;  // the property or component left out
  };
  std::vector<Edit> Edits;
};

// The name of the property a content line holds.
std::string PropertyName(std::string_view line) {
  return Upper(Utf8Repaired(line.substr(0, std::min(line.find_first_of(";:"), std::size_t{40}))));
}

// Lines are numbered as written; a content line and the folded lines that
// continue it (those starting with a blank) are read as one, at its first.
Outline Scan(std::string_view text) {
  using Edit = Outline::Edit;
  Outline outline;
  struct Open {
    std::string Kind;
    int Line;
    std::size_t From;
  };
  std::vector<Open> stack;  // at most kMaxDepth deep; deeper counts the rest
  std::size_t deeper = 0;
  bool tooDeep = false;  // the component to be cut nests too deep
  // Where the text is last whole: after a calendar's BEGIN line, before a
  // child's, after a child's END line (a calendar cut inside its first child
  // is still a calendar, with its own properties).
  std::size_t lastWhole = 0;
  int line = 0;
  std::size_t pos = 0;
  std::string unfolded;
  while (pos < text.size()) {
    const int first = line + 1;
    std::size_t next = pos;
    std::string_view row;  // the content line: in the text, or unfolded when folded
    do {
      std::size_t end = text.find('\n', next);
      const std::size_t after = end == std::string_view::npos ? text.size() : end + 1;
      if (end == std::string_view::npos) end = text.size();
      std::string_view physical = text.substr(next, end - next);
      ++line;
      if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
      if (outline.NulLine == 0 && physical.find('\0') != std::string_view::npos)
        outline.NulLine = line;
      if (next == pos) {
        row = physical;
      } else {
        if (row.data() != unfolded.data()) unfolded.assign(row);
        physical.remove_prefix(1);  // the blank that marks a fold
        unfolded += physical;
        row = unfolded;
      }
      next = after;
    } while (next < text.size() && (text[next] == ' ' || text[next] == '\t'));
    const bool utf8 = IsUtf8(row);
    const bool begin = StartsWithNoCase(row, "BEGIN:");
    const bool end = StartsWithNoCase(row, "END:");
    // At most one edit a line, so that the edits stay in the order of the text.
    if (!begin && !end &&
        static_cast<std::size_t>(std::count(row.begin(), row.end(), ',') +
                                 std::count(row.begin(), row.end(), ';')) > kMaxSeparators) {
      outline.Edits.push_back({Edit::Kind::DropLine, pos, next, first, PropertyName(row)});
    } else if (!utf8) {
      outline.Edits.push_back({Edit::Kind::Repair, pos, next, first, {}});
    }
    if (begin) {
      if (stack.size() == kMaxDepth) {
        ++deeper;
        tooDeep = true;
      } else {
        // libical reads a BEGIN line with blanks after its name; so does the outline.
        std::string_view name = row.substr(6);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        const std::string kind = Upper(utf8 ? std::string(name) : Utf8Repaired(name));
        if (stack.empty() && kind == "VCALENDAR") {
          outline.CalendarLines.push_back(first);
          outline.ComponentLines.emplace_back();
          lastWhole = next;
        } else if (stack.size() == 1 && !outline.ComponentLines.empty()) {
          outline.ComponentLines.back().push_back(first);
          lastWhole = pos;
        }
        stack.push_back({kind, first, pos});
      }
    } else if (end && deeper > 0) {
      --deeper;
    } else if (end && !stack.empty()) {
      // What is cut: a calendar's child, or what lies outside any calendar.
      const std::size_t cutLevel = stack.front().Kind == "VCALENDAR" ? 2 : 1;
      if (tooDeep && stack.size() == cutLevel) {
        const Open& cut = stack.back();
        if (cutLevel == 2) outline.ComponentLines.back().pop_back();
        while (!outline.Edits.empty() && outline.Edits.back().From >= cut.From)
          outline.Edits.pop_back();
        outline.Edits.push_back({Edit::Kind::DropComponent, cut.From, next, cut.Line, cut.Kind});
        tooDeep = false;
      }
      stack.pop_back();
      if (stack.size() <= 1) lastWhole = next;
    }
    pos = next;
  }
  if (!stack.empty()) {
    outline.WholeUpTo = stack.size() == 1 ? text.size() : lastWhole;
    outline.OpenKind = stack.back().Kind;
    outline.OpenLine = stack.back().Line;
    if (stack.size() >= 2) {
      outline.OpenChildKind = stack[1].Kind;
      outline.OpenChildLine = stack[1].Line;
    }
  }
  return outline;
}

// The lines of a content line joined as one, without their line ends and
// the blanks that mark the folds.
std::string Unfolded(std::string_view lines) {
  std::string unfolded;
  for (std::size_t at = 0; at < lines.size();) {
    std::size_t end = lines.find('\n', at);
    const std::size_t after = end == std::string_view::npos ? lines.size() : end + 1;
    if (end == std::string_view::npos) end = lines.size();
    std::string_view row = lines.substr(at, end - at);
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    if (at != 0) row.remove_prefix(1);
    unfolded += row;
    at = after;
  }
  return unfolded;
}

// The text as libical is given it, with the outline's edits made.
std::string ParserInput(std::string_view text, const Outline& outline) {
  std::string input;
  input.reserve(text.size() + 16);
  std::size_t done = 0;
  for (const Outline::Edit& edit : outline.Edits) {
    if (edit.To > text.size()) break;
    input.append(text.substr(done, edit.From - done));
    if (edit.What == Outline::Edit::Kind::Repair) {
      input += Utf8Repaired(Unfolded(text.substr(edit.From, edit.To - edit.From)));
      input += "\r\n";
    }
    done = edit.To;
  }
  input.append(text.substr(done));
  return input;
}

std::string BaseName(const std::string& path) {
  std::filesystem::path p(path);
  std::string stem = p.stem().string();
  return stem.empty() ? p.filename().string() : stem;
}

const char* TextOf(const char* text) { return text != nullptr ? text : ""; }

std::string PlainTextOf(const char* text) { return detail::PlainText(TextOf(text)); }

class Loader {
 public:
  Loader(CalendarSet::State& state, std::string file, std::uint32_t source)
      : S(state), File(std::move(file)), SourceIndex(source) {}

  void Problem(int line, std::string message) {
    S.Problems.push_back({File, line, std::move(message)});
  }

  void Skip(int line, icalcomponent* c, std::string kind, std::string reason) {
    SkippedComponent skipped{File, line, std::move(kind), std::move(reason), {}, {}};
    if (c != nullptr) {
      skipped.Uid = TextOf(icalcomponent_get_uid(c));
      skipped.Summary = TextOf(icalcomponent_get_summary(c));
    }
    S.Skipped.push_back(std::move(skipped));
  }

  // The zone of a property's TZID: the calendar's own VTIMEZONE first, then a
  // zone of the system's zoneinfo by that name.
  bool ZoneOf(icalproperty* p, icaltimezone*& zone, std::string& tzid) {
    zone = nullptr;
    icalparameter* param = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    if (param == nullptr) return true;
    tzid = TextOf(icalparameter_get_tzid(param));
    if (auto found = Zones.find(tzid); found != Zones.end()) {
      zone = found->second;
      return true;
    }
    // libical looks its zones up by a walk over all of them; a file names few.
    if (auto known = SystemZones.find(tzid); known != SystemZones.end()) {
      zone = known->second;
      return zone != nullptr;
    }
    zone = icaltimezone_get_builtin_timezone_from_tzid(tzid.c_str());
    if (zone == nullptr) zone = icaltimezone_get_builtin_timezone(tzid.c_str());
    SystemZones.emplace(tzid, zone);
    return zone != nullptr;
  }

  // How problems name an event: by its summary, else its UID.
  static std::string Label(const Event& e) {
    if (!e.Summary.empty()) return "VEVENT '" + e.Summary + "'";
    if (!e.Uid.empty()) return "VEVENT " + e.Uid;
    return "VEVENT";
  }

  static bool Usable(const icaltimetype& t) {
    if (icaltime_is_null_time(t)) return false;
    if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12) return false;
    if (t.day < 1 || t.day > icaltime_days_in_month(t.month, t.year)) return false;
    if (t.is_date) return true;
    return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
           t.second <= 60;
  }

  // The time of a DTSTART-like property with its zone attached; false (with
  // why) when it cannot be used.
  bool TimeOf(icalproperty* p, icaltimetype& t, std::string& why) {
    icalvalue* value = icalproperty_get_value(p);
    if (value == nullptr) {
      why = "has no value";
      return false;
    }
    const icalvalue_kind kind = icalvalue_isa(value);
    if (kind == ICAL_DATETIMEPERIOD_VALUE) {
      const icaldatetimeperiodtype dp = icalvalue_get_datetimeperiod(value);
      t = icaltime_is_null_time(dp.time) ? dp.period.start : dp.time;
    } else if (kind == ICAL_PERIOD_VALUE) {
      t = icalvalue_get_period(value).start;
    } else if (kind == ICAL_DATE_VALUE || kind == ICAL_DATETIME_VALUE) {
      t = icalvalue_get_datetime(value);
    } else {
      why = "is not a date or date-time";
      return false;
    }
    if (!Usable(t)) {
      why = "'" + std::string(TextOf(icalproperty_get_value_as_string(p))) +
            "' is not a usable date or time";
      return false;
    }
    if (t.is_date || icaltime_is_utc(t)) {
      t.zone = t.is_date ? nullptr : icaltimezone_get_utc_timezone();
      return true;
    }
    icaltimezone* zone = nullptr;
    std::string tzid;
    if (!ZoneOf(p, zone, tzid)) {
      why = "has the unknown time zone '" + tzid + "'";
      return false;
    }
    t.zone = zone;
    return true;
  }

  // At most this many onsets a year for one rule of a zone: the most a real
  // zone has is one a month.
  static constexpr long kMaxOnsetsPerYear = 12;

  // A bound of the onsets a year of a yearly rule on days, from the sizes of
  // its BY parts.
  static long OnsetsPerYear(const icalrecurrencetype& r) {
    const auto count = [](const short* values, int size) {
      long n = 0;
      while (n < size && values[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
      return n;
    };
    const long months = count(r.by_month, ICAL_BY_MONTH_SIZE);
    const long monthDays = count(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const long weekdays = count(r.by_day, ICAL_BY_DAY_SIZE);
    bool ordinals = weekdays > 0;  // every BYDAY names one day (2SU, -1SU) of its period
    for (long i = 0; i < weekdays; ++i) {
      if (icalrecurrencetype_day_position(r.by_day[i]) == 0) ordinals = false;
    }
    long days = 0;
    if (const long yearDays = count(r.by_year_day, ICAL_BY_YEARDAY_SIZE); yearDays > 0) {
      days = yearDays;
    } else if (const long weeks = count(r.by_week_no, ICAL_BY_WEEKNO_SIZE); weeks > 0) {
      days = weeks * 7;
    } else {
      const long perMonth = monthDays > 0 ? monthDays : ordinals ? weekdays : weekdays > 0 ? 31 : 1;
      days = (months > 0 ? months : (monthDays > 0 || weekdays > 0) ? 12 : 1) * perMonth;
    }
    if (const long setPos = count(r.by_set_pos, ICAL_BY_SETPOS_SIZE); setPos > 0)
      days = std::min(days, setPos);
    return days;
  }

  // Why a VTIMEZONE's rules cannot be used, empty when they can. libical
  // works out every onset of a zone's rules from the first to the year a
  // time is converted in, so a rule that repeats often (FREQ=MINUTELY from
  // 1601) costs millions of onsets, and minutes, at the first conversion.
  // Zones change their offset on a few days a year: only yearly rules with
  // at most kMaxOnsetsPerYear days a year are taken.
  static std::string RuleFault(icalcomponent* zone) {
    for (icalcomponent* o = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT);
         o != nullptr; o = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
      for (icalproperty* p = icalcomponent_get_first_property(o, ICAL_RRULE_PROPERTY); p != nullptr;
           p = icalcomponent_get_next_property(o, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype r = icalproperty_get_rrule(p);
        const bool onDays = r.by_hour[0] == ICAL_RECURRENCE_ARRAY_MAX &&
                            r.by_minute[0] == ICAL_RECURRENCE_ARRAY_MAX &&
                            r.by_second[0] == ICAL_RECURRENCE_ARRAY_MAX;
        if (r.freq != ICAL_YEARLY_RECURRENCE || !onDays || OnsetsPerYear(r) > kMaxOnsetsPerYear) {
          const char* kind = icalcomponent_kind_to_string(icalcomponent_isa(o));
          return std::string("the RRULE '") + TextOf(icalproperty_get_value_as_string(p)) +
                 "' of its " + TextOf(kind) + " is not a yearly rule of at most " +
                 std::to_string(kMaxOnsetsPerYear) + " days a year";
        }
      }
    }
    return {};
  }

  void LoadCalendar(icalcomponent* calendar, const std::vector<int>* lines) {
    for (icalproperty* p = icalcomponent_get_first_property(calendar, ICAL_ANY_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(calendar, ICAL_ANY_PROPERTY)) {
      const char* name = icalproperty_get_property_name(p);
      if (name == nullptr) continue;
      if (CalName.empty() && std::strcmp(name, "X-WR-CALNAME") == 0) {
        // The text itself: the value as a string is escaped again (a
        // backslash doubled, a line feed as "\n").
        icalvalue* value = icalproperty_get_value(p);
        CalName = PlainTextOf(value != nullptr && icalvalue_isa(value) == ICAL_X_VALUE
                                  ? icalvalue_get_x(value)
                                  : icalproperty_get_value_as_string(p));
      } else if (!HasColor && std::strcmp(name, "COLOR") == 0) {
        const std::string text = TextOf(icalproperty_get_value_as_string(p));
        if (ParseColor(text, Color)) {
          HasColor = true;
        } else {
          Problem(0, "COLOR '" + text + "' is not a CSS colour name; a colour of its own is used");
        }
      }
    }
    // Zones first: events may come before the VTIMEZONE they use.
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
         c != nullptr; c = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
      icalproperty* idProp = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
      if (idProp == nullptr) continue;
      const std::string tzid = TextOf(icalproperty_get_tzid(idProp));
      if (Zones.count(tzid) != 0) continue;
      if (const std::string why = RuleFault(c); !why.empty()) {
        Problem(0, "VTIMEZONE '" + tzid + "' cannot be used: " + why);
        continue;
      }
      icaltimezone* zone = icaltimezone_new();
      if (zone == nullptr || icaltimezone_set_component(zone, icalcomponent_new_clone(c)) == 0) {
        if (zone != nullptr) icaltimezone_free(zone, 1);
        Problem(0, "VTIMEZONE '" + tzid + "' cannot be used");
        continue;
      }
      Owned.push_back(zone);
      Zones.emplace(tzid, zone);
    }
    std::size_t index = 0;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT);
         c != nullptr;
         c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT), ++index) {
      const int line = lines != nullptr && index < lines->size() ? (*lines)[index] : 0;
      switch (icalcomponent_isa(c)) {
        case ICAL_VEVENT_COMPONENT:
          LoadEvent(c, line);
          break;
        case ICAL_VTIMEZONE_COMPONENT:
          break;
        case ICAL_VTODO_COMPONENT:
          ++S.Counts.Todos;
          Skip(line, c, "VTODO", "to-dos are not shown");
          break;
        case ICAL_VJOURNAL_COMPONENT:
          ++S.Counts.Journals;
          Skip(line, c, "VJOURNAL", "journal entries are not shown");
          break;
        default: {
          ++S.Counts.Other;
          const char* kind = icalcomponent_kind_to_string(icalcomponent_isa(c));
          Skip(line, c, kind != nullptr && *kind != '\0' ? kind : "X-COMPONENT", "not an event");
          break;
        }
      }
    }
  }

  void LoadEvent(icalcomponent* c, int line) {
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
      Problem(line, std::string("VEVENT: ") + TextOf(icalproperty_get_xlicerror(p)));
    }
    const bool cancelled = icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED;

    Event e;
    e.Source = SourceIndex;
    e.Line = line;
    e.Uid = TextOf(icalcomponent_get_uid(c));
    e.Summary = PlainTextOf(icalcomponent_get_summary(c));
    e.Location = PlainTextOf(icalcomponent_get_location(c));
    if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_COLOR_PROPERTY)) {
      const std::string text = TextOf(icalproperty_get_color(p));
      if (TColor color = 0; ParseColor(text, color)) {
        e.Color = color;
      } else {
        Problem(line, Label(e) + ": COLOR '" + text +
                          "' is not a CSS colour name; the calendar's colour is used");
      }
    }
    // libical reads each value of a CATEGORIES list as a property of its own,
    // so the first property is the first value (a comma in it was escaped).
    if (icalproperty* cat = icalcomponent_get_first_property(c, ICAL_CATEGORIES_PROPERTY))
      e.Category = PlainTextOf(icalproperty_get_categories(cat));

    std::optional<Seconds> rid;
    std::string ridStamp;
    if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
      icaltimetype t;
      std::string why;
      if (TimeOf(p, t, why)) {
        rid = detail::Instant(t);
        ridStamp = detail::Stamp(*rid, t.zone != nullptr, t.is_date != 0);
      } else {
        Problem(line, "VEVENT: RECURRENCE-ID " + why + "; taken as an event of its own");
      }
    }

    if (cancelled) {
      ++S.Counts.Cancelled;
      Skip(line, c, "VEVENT", rid ? "cancelled occurrence" : "cancelled");
      if (rid && !e.Uid.empty()) Overrides.emplace_back(e.Uid, *rid);
      return;
    }

    icalproperty* startProp = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    icaltimetype start;
    std::string why = "has no DTSTART";
    if (startProp == nullptr || !TimeOf(startProp, start, why)) {
      if (startProp != nullptr) why = "DTSTART " + why;
      ++S.Counts.NoStart;
      Problem(line, Label(e) + " " + why + "; left out");
      Skip(line, c, "VEVENT", why);
      return;
    }
    e.IsDate = start.is_date != 0;
    e.Floating = start.zone == nullptr;
    e.Start = detail::Instant(start);

    int nominalDays = 0;
    Seconds exact = 0;
    if (icalproperty* endProp = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
      icaltimetype end;
      std::string endWhy;
      if (!TimeOf(endProp, end, endWhy)) {
        Problem(line, Label(e) + ": DTEND " + endWhy + "; shown with no length");
      } else if (e.IsDate) {
        nominalDays = static_cast<int>((detail::WallSeconds(end) - e.Start) / detail::kDay);
      } else {
        if (end.is_date) end.zone = start.zone;
        if (end.zone == nullptr && !e.Floating) end.zone = start.zone;
        exact = detail::Instant(end) - e.Start;
      }
    } else if (icalproperty* durProp =
                   icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
      // libical's fields are unsigned ints: the sums are formed in 64 bits.
      const icaldurationtype d = icalproperty_get_duration(durProp);
      const Seconds days = Seconds{d.weeks} * 7 + Seconds{d.days};
      const Seconds seconds = Seconds{d.hours} * 3600 + Seconds{d.minutes} * 60 + d.seconds;
      if (days > kCalendarDays || seconds / detail::kDay > kCalendarDays) {
        Problem(line, Label(e) + ": DURATION '" +
                          TextOf(icalproperty_get_value_as_string(durProp)) +
                          "' is longer than the years 1 to 9999; shown with no length");
      } else {
        const int sign = d.is_neg ? -1 : 1;
        nominalDays = sign * static_cast<int>(days);
        exact = sign * seconds;
      }
    } else if (e.IsDate) {
      nominalDays = 1;
    }
    if (e.IsDate) exact = 0;
    if (nominalDays < 0 || exact < 0 || (nominalDays > 0 && exact < -detail::kDay * nominalDays)) {
      Problem(line, Label(e) + " ends before it starts; shown with no length");
      nominalDays = 0;
      exact = 0;
    }
    e.End = EndOf(start, nominalDays, exact);

    // A zoned series' wall clock is its zone's; a DATE or floating one's is its key.
    const icaltimezone* zone = e.Floating ? nullptr : start.zone;
    // A DATE value of a series with a zone: that day's midnight in the zone.
    const auto dayKey = [&](const icaltimetype& t) {
      const Seconds wall = detail::WallSeconds(t);
      return zone == nullptr ? wall : detail::UtcOf(wall, zone);
    };
    std::vector<recur::Rule> rules;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
      const icalrecurrencetype r = icalproperty_get_rrule(p);
      auto parsed = recur::fromLibical(r);
      if (auto* why = std::get_if<std::string>(&parsed)) {
        Problem(line, Label(e) + ": RRULE '" + TextOf(icalproperty_get_value_as_string(p)) +
                          "' cannot be used (" + *why + "); left out of the series");
        continue;
      }
      recur::Rule rule = std::get<recur::Rule>(std::move(parsed));
      if (e.IsDate && (rule.frequency == recur::Frequency::Hourly ||
                       rule.frequency == recur::Frequency::Minutely ||
                       rule.frequency == recur::Frequency::Secondly || !rule.byHour.empty() ||
                       !rule.byMinute.empty() || !rule.bySecond.empty())) {
        // An all-day series has days, not times: a rule that places times
        // would make all-day events at hours of the day.
        Problem(line, Label(e) + ": RRULE '" + TextOf(icalproperty_get_value_as_string(p)) +
                          "' cannot be used (it places times, and the event is all-day); left "
                          "out of the series");
        continue;
      }
      if (rule.until && !icaltime_is_null_time(r.until)) {
        Seconds until = detail::WallSeconds(r.until);
        // A UTC UNTIL of a zoned series is read on the series' clock; a DATE
        // UNTIL of a timed series takes in the whole of its day.
        if (icaltime_is_utc(r.until) && zone != nullptr) until = detail::WallIn(until, zone);
        if (r.until.is_date && !e.IsDate) until += detail::kDay - 1;
        rule.until = recur::LocalTime{std::chrono::seconds{until}};
      }
      rules.push_back(std::move(rule));
    }
    std::vector<Seconds> dates;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
      icaltimetype t;
      std::string rwhy;
      if (TimeOf(p, t, rwhy)) {
        if (t.is_date) {
          dates.push_back(dayKey(t));
        } else {
          if (t.zone == nullptr && !e.Floating) t.zone = start.zone;
          dates.push_back(detail::Instant(t));
        }
      } else {
        Problem(line, Label(e) + ": RDATE " + rwhy + "; left out");
      }
    }

    if (rid || (rules.empty() && dates.empty())) {
      if (rid) {
        e.RecurrenceId = *rid;
        e.RecurrenceStamp = ridStamp;
        if (!e.Uid.empty()) Overrides.emplace_back(e.Uid, *rid);
      }
      Add(std::move(e));
      return;
    }

    detail::Series s;
    s.Zone = zone;
    s.WallStart = detail::WallSeconds(start);
    s.Rules = std::move(rules);
    s.Dates = std::move(dates);
    s.NominalDays = nominalDays;
    s.ExactSeconds = exact;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
      icaltimetype t;
      std::string xwhy;
      if (!TimeOf(p, t, xwhy)) {
        Problem(line, Label(e) + ": EXDATE " + xwhy + "; ignored");
        continue;
      }
      if (t.is_date && !e.IsDate) {
        s.ExcludedDays.push_back(detail::WallSeconds(t));
      } else {
        if (t.zone == nullptr && !e.Floating) t.zone = start.zone;
        s.Excluded.push_back(detail::Instant(t));
      }
    }
    s.Master = std::move(e);
    if (!s.Master.Uid.empty()) Masters.emplace(s.Master.Uid, S.Series.size());
    S.Series.push_back(std::move(s));
    ++Events;
  }

  // The end of an occurrence that starts at start (in its zone): its nominal
  // days on the wall clock, then its exact seconds.
  static Seconds EndOf(const icaltimetype& start, int nominalDays, Seconds exact) {
    if (nominalDays == 0) return detail::Instant(start) + exact;
    const Seconds wall = detail::WallSeconds(start) + Seconds{nominalDays} * detail::kDay;
    if (start.is_date || start.zone == nullptr || icaltime_is_utc(start)) return wall + exact;
    return detail::UtcOf(wall, start.zone) + exact;
  }

  void Add(Event e) {
    ++Events;
    const Seconds length = e.End - e.Start;
    if (length > 7 * detail::kDay) {
      S.Long.push_back(std::move(e));
    } else if (e.Floating) {
      S.LongestFloating = std::max(S.LongestFloating, length);
      S.Floating.push_back(std::move(e));
    } else {
      S.LongestTimed = std::max(S.LongestTimed, length);
      S.Timed.push_back(std::move(e));
    }
  }

  // Overridden and cancelled occurrences leave their series.
  void LinkOverrides() {
    for (const auto& [uid, key] : Overrides) {
      auto found = Masters.find(uid);
      if (found != Masters.end()) S.Series[found->second].Excluded.push_back(key);
    }
    for (const auto& [uid, index] : Masters) {
      (void)uid;
      auto& ex = S.Series[index].Excluded;
      std::sort(ex.begin(), ex.end());
      auto& days = S.Series[index].ExcludedDays;
      std::sort(days.begin(), days.end());
    }
  }

  CalendarSet::State& S;
  std::string File;
  std::uint32_t SourceIndex;
  std::string CalName;
  TColor Color = 0;
  bool HasColor = false;
  std::size_t Events = 0;
  std::map<std::string, icaltimezone*> Zones;
  std::unordered_map<std::string, icaltimezone*> SystemZones;  // by TZID, null when unknown
  std::vector<icaltimezone*> Owned;
  std::unordered_map<std::string, std::size_t> Masters;
  std::vector<std::pair<std::string, Seconds>> Overrides;
};

}  // namespace

CalendarSet::State::~State() {
  for (auto& source : Sources) {
    for (icaltimezone* zone : source.Zones) icaltimezone_free(zone, 1);
  }
}

void CalendarSet::State::Sort() {
  // A total order, so that no temporary copy of the events is needed to keep
  // equal starts in the order they were read.
  const auto byStart = [](const detail::Event& a, const detail::Event& b) {
    if (a.Start != b.Start) return a.Start < b.Start;
    if (a.Source != b.Source) return a.Source < b.Source;
    return a.Line < b.Line;
  };
  if (Sorted.load(std::memory_order_acquire)) return;
  const std::lock_guard<std::mutex> lock(SortLock);
  if (Sorted.load(std::memory_order_relaxed)) return;
  // The events loaded since the last sort follow a sorted run: only they are
  // sorted, then merged into it.
  for (auto* list : {&Timed, &Floating}) {
    const auto run = std::is_sorted_until(list->begin(), list->end(), byStart);
    std::sort(run, list->end(), byStart);
    std::inplace_merge(list->begin(), run, list->end(), byStart);
  }
  Sorted.store(true, std::memory_order_release);
}

CalendarSet::CalendarSet() : d(std::make_unique<State>()) {}
CalendarSet::~CalendarSet() = default;
CalendarSet::CalendarSet(CalendarSet&&) noexcept = default;
CalendarSet& CalendarSet::operator=(CalendarSet&&) noexcept = default;

const std::vector<Source>& CalendarSet::Sources() const noexcept { return d->SourceInfo; }
const std::vector<Problem>& CalendarSet::Problems() const noexcept { return d->Problems; }
const std::vector<SkippedComponent>& CalendarSet::Skipped() const noexcept { return d->Skipped; }
const SkippedCounts& CalendarSet::SkippedCount() const noexcept { return d->Counts; }
LoadLimits& CalendarSet::Limits() noexcept { return d->Limits; }

std::size_t CalendarSet::EventCount() const noexcept {
  return d->Timed.size() + d->Floating.size() + d->Long.size() + d->Series.size();
}

bool CalendarSet::AddFile(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
      !std::filesystem::is_directory(status)) {
    // A pipe or a device (a shell's <(...), /dev/stdin) has no size: it is
    // read up to one byte beyond the limit.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      d->Problems.push_back({path, 0, "cannot be opened"});
      return false;
    }
    std::string text;
    char buffer[1 << 16];
    while (text.size() <= d->Limits.MaxBytes &&
           in.read(buffer, static_cast<std::streamsize>(sizeof buffer)).gcount() > 0) {
      text.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
      d->Problems.push_back({path, 0, "cannot be read"});
      return false;
    }
    if (text.size() > d->Limits.MaxBytes) {
      d->Problems.push_back({path, 0,
                             "holds more than the limit of " + std::to_string(d->Limits.MaxBytes) +
                                 " bytes; not loaded"});
      return false;
    }
    return AddTextAs(text, BaseName(path), path);
  }
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    d->Problems.push_back({path, 0, "cannot be read: " + ec.message()});
    return false;
  }
  if (size > d->Limits.MaxBytes) {
    d->Problems.push_back({path, 0,
                           "is " + std::to_string(size) + " bytes, more than the limit of " +
                               std::to_string(d->Limits.MaxBytes) + "; not loaded"});
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    d->Problems.push_back({path, 0, "cannot be opened"});
    return false;
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    d->Problems.push_back({path, 0, "cannot be read"});
    return false;
  }
  if (!AddTextAs(text, BaseName(path), path)) return false;
  detail::LoadedSource& source = d->Sources.back();
  source.FromFile = true;
  // A file is read again when it is edited: a set holds no copy of it.
  std::string().swap(source.Original);
  source.Held = false;
  source.Info.ReadOnly = ::access(path.c_str(), W_OK) != 0;
  d->SourceInfo.back() = source.Info;
  return true;
}

bool CalendarSet::AddText(std::string_view text, const std::string& name) {
  return AddTextAs(text, name, name);
}

bool CalendarSet::AddTextAs(std::string_view text, const std::string& name,
                            const std::string& file) {
  const auto index = static_cast<std::uint32_t>(d->Sources.size());
  if (!d->Load(text, name, file, index)) return false;
  detail::LoadedSource& source = d->Sources[index];
  source.Given = name;
  source.Original = std::string(text);
  source.Held = true;
  source.Hash = detail::ContentHash(text);
  source.Size = text.size();
  return true;
}

bool CalendarSet::State::Load(std::string_view text, const std::string& name,
                              const std::string& file, std::uint32_t sourceIndex) {
  State* const d = this;
  if (text.size() > d->Limits.MaxBytes) {
    d->Problems.push_back({file, 0,
                           "is " + std::to_string(text.size()) + " bytes, more than the limit of " +
                               std::to_string(d->Limits.MaxBytes) + "; not loaded"});
    return false;
  }
  // Windows tools start a UTF-8 file with a byte-order mark.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  const Outline outline = Scan(text);
  if (outline.NulLine > 0) {
    d->Problems.push_back(
        {file, outline.NulLine, "holds binary data (a NUL byte); not an iCalendar file"});
    return false;
  }
  if (outline.CalendarLines.empty()) {
    d->Problems.push_back({file, 0, "is not an iCalendar file: no BEGIN:VCALENDAR line"});
    return false;
  }
  const std::string_view whole = text.substr(0, std::min(text.size(), outline.WholeUpTo));
  std::string input = ParserInput(whole, outline);
  std::vector<const Outline::Edit*> repaired;
  std::vector<const Outline::Edit*> dropped;  // components, reported once they are loaded
  for (const Outline::Edit& edit : outline.Edits) {
    if (edit.To > whole.size()) break;
    switch (edit.What) {
      case Outline::Edit::Kind::Repair:
        repaired.push_back(&edit);
        break;
      case Outline::Edit::Kind::DropLine:
        d->Problems.push_back({file, edit.Line,
                               edit.Name + ": more than " + std::to_string(kMaxSeparators) +
                                   " commas and semicolons on one line; the line is left out"});
        break;
      case Outline::Edit::Kind::DropComponent:
        dropped.push_back(&edit);
        break;
    }
  }
  if (!repaired.empty()) {
    std::string message = "invalid UTF-8 replaced by U+FFFD";
    if (repaired.size() > 1) {
      message += " on " + std::to_string(repaired.size()) + " lines, the last at line " +
                 std::to_string(repaired.back()->Line);
    }
    d->Problems.push_back({file, repaired.front()->Line, std::move(message)});
  }
  if (outline.WholeUpTo != std::string_view::npos) {
    d->Problems.push_back(
        {file, outline.OpenLine,
         "the file ends inside " + outline.OpenKind + "; what is complete is loaded"});
    // A child left open is dropped with what follows it; the calendar is closed for libical.
    if (!input.empty() && input.back() != '\n') input += "\r\n";
    input += "END:VCALENDAR\r\n";
  }

  ComponentPtr root(icalparser_parse_string(input.c_str()));
  if (!root) {
    d->Problems.push_back(
        {file, outline.CalendarLines.front(), "libical cannot read it as iCalendar"});
    return false;
  }
  std::vector<icalcomponent*> calendars;
  if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
    calendars.push_back(root.get());
  } else if (icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT) {
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
         c != nullptr; c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
      calendars.push_back(c);
    }
  }
  if (calendars.empty()) {
    d->Problems.push_back({file, 0, "is not an iCalendar file: it holds no VCALENDAR"});
    return false;
  }

  Loader loader(*d, file, sourceIndex);
  for (std::size_t i = 0; i < calendars.size(); ++i) {
    const bool outlined = calendars.size() == outline.ComponentLines.size();
    loader.LoadCalendar(calendars[i], outlined ? &outline.ComponentLines[i] : nullptr);
  }
  for (const Outline::Edit* cut : dropped) {
    ++d->Counts.Other;
    d->Skipped.push_back({file, cut->Line, cut->Name, "components nested too deep", {}, {}});
    d->Problems.push_back({file, cut->Line,
                           cut->Name + ": components nest more than " + std::to_string(kMaxDepth) +
                               " deep in it; left out"});
  }
  if (!outline.OpenChildKind.empty()) {
    ++d->Counts.Incomplete;
    d->Skipped.push_back(
        {file, outline.OpenChildLine, outline.OpenChildKind, "the file ends inside it", {}, {}});
  }
  loader.LinkOverrides();
  root.reset();

  if (sourceIndex == d->Sources.size()) {
    d->Sources.emplace_back();
    d->SourceInfo.emplace_back();
  }
  detail::LoadedSource& source = d->Sources[sourceIndex];
  for (icaltimezone* zone : source.Zones) icaltimezone_free(zone, 1);
  source.Info.File = file;
  source.Info.Name = loader.CalName.empty() ? name : loader.CalName;
  source.Info.HasOwnColor = loader.HasColor;
  source.Info.Color = loader.HasColor ? loader.Color : ColorForName(source.Info.Name);
  source.Info.Events = loader.Events;
  source.Zones = std::move(loader.Owned);
  d->SourceInfo[sourceIndex] = source.Info;
  d->Sorted.store(false, std::memory_order_relaxed);
  return true;
}

}  // namespace hebdora::ical
