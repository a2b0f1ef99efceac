// SPDX-License-Identifier: MIT
// Export: a control's appointments of one week as an iCalendar text.
#include <cctype>
#include <cmath>
#include <set>
#include <string>

#include "Internal.h"

namespace hebdora::ical {

namespace {

struct ComponentFree {
  void operator()(icalcomponent* c) const noexcept { icalcomponent_free(c); }
};

bool IsStamp(std::string_view s) {
  const auto digits = [&](std::size_t from, std::size_t n) {
    for (std::size_t i = from; i < from + n; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
  };
  if (s.size() == 8) return digits(0, 8);
  if (s.size() != 15 && s.size() != 16) return false;
  if (!digits(0, 8) || s[8] != 'T' || !digits(9, 6)) return false;
  return s.size() == 15 || s[15] == 'Z';
}

// Seconds since midnight of a time text as the control reads it.
bool SecondsOf(const String& text, int& seconds) {
  try {
    const TDateTime t = vcl::StrToDateTime(text);
    vcl::Word h = 0, m = 0, s = 0, ms = 0;
    vcl::DecodeTime(t, h, m, s, ms);
    seconds = h * 3600 + m * 60 + s;
    return true;
  } catch (const vcl::Exception&) {
    return false;
  }
}

// A floating DTSTART or DTEND. libical's date-time values hold no year after
// 3000 (icalvalue_new_datetime writes 00000000T000000 for one) while its
// parser reads them, so the property is made from its text.
icalproperty* WallProperty(const char* name, detail::Seconds wall) {
  const std::string text = std::string(name) + ":" + detail::Stamp(wall, false, false);
  return icalproperty_new_from_string(text.c_str());
}

// A TEXT value with the characters iCalendar text escapes escaped.
std::string EscapedText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    if (c == '\\' || c == ';' || c == ',') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// A content line as written: folded into lines of at most 75 bytes (the
// blank that starts a continuation counted), never inside a UTF-8 sequence,
// each ended by CRLF.
std::string Folded(std::string_view line) {
  std::string out;
  std::size_t limit = 75;
  while (line.size() > limit) {
    std::size_t cut = limit;
    while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    limit = 74;
  }
  out.append(line);
  out += "\r\n";
  return out;
}

std::string TextOf(icalcomponent* c) {
  char* text = icalcomponent_as_ical_string_r(c);
  std::string out = text != nullptr ? text : "";
  icalmemory_free_buffer(text);
  return out;
}

// Puts a content line before the END line that closes text.
void InsertBeforeEnd(std::string& text, const std::string& lines) {
  const auto end = text.rfind("END:");
  text.insert(end == std::string::npos ? text.size() : end, lines);
}

}  // namespace

std::string UidFromMisc(std::string_view misc) {
  const auto space = misc.rfind(' ');
  if (space == std::string_view::npos || space == 0) return {};
  if (!IsStamp(misc.substr(space + 1))) return {};
  return std::string(misc.substr(0, space));
}

ExportResult ExportWeek(const THebdora& control, TDateTime weekDate) {
  using detail::kDay;
  using detail::Seconds;
  ExportResult result;
  const Seconds weekStart = detail::WeekStart(weekDate);
  // The days the calendar holds: a week at either end of it reaches a day beyond.
  const Seconds firstDay = detail::WallSeconds(1, 1, 1, 0, 0, 0);
  const Seconds lastDay = detail::WallSeconds(9999, 12, 31, 0, 0, 0);
  const std::string weekStamp = detail::Stamp(weekStart, false, true);

  std::unique_ptr<icalcomponent, ComponentFree> calendar(icalcomponent_new_vcalendar());
  icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(calendar.get(),
                             icalproperty_new_prodid("-//Hebdora//Hebdora week calendar//EN"));
  const icaltimetype now = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());

  std::set<std::string> uids;
  std::string events;  // the VEVENTs as written
  const auto& entries = control.Times()->Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string where =
        "entry " + std::to_string(i + 1) + " (day key '" + entries[i].Text + "')";
    const auto* r = dynamic_cast<const TApptTimes*>(entries[i].Object.get());
    if (r == nullptr) {
      result.Skipped.push_back(where + ": no appointment record");
      continue;
    }
    const std::string& key = entries[i].Text;
    if (key.size() != 1 || key[0] < '0' || key[0] > '6') {
      result.Skipped.push_back(where + ": not a day of the week");
      continue;
    }
    const Seconds dayStart = weekStart + (key[0] - '0') * kDay;
    if (dayStart < firstDay || dayStart > lastDay) {
      result.Skipped.push_back(where + ": the day lies outside the years 1 to 9999");
      continue;
    }
    int start = 0;
    int end = 0;
    if (!SecondsOf(r->sStart, start)) {
      result.Skipped.push_back(where + ": '" + r->sStart + "' is not a time");
      continue;
    }
    if (!SecondsOf(r->sEnd, end)) {
      result.Skipped.push_back(where + ": '" + r->sEnd + "' is not a time");
      continue;
    }
    if (r->sEnd == "23:59") end = static_cast<int>(kDay);
    if (end < start) {
      result.Skipped.push_back(where + ": ends (" + r->sEnd + ") before it starts (" + r->sStart +
                               ")");
      continue;
    }

    std::string uid = detail::PlainText(UidFromMisc(r->sMisc));
    if (uid.empty()) uid = "hebdora-" + weekStamp + "-" + std::to_string(i + 1);
    if (!uids.insert(uid).second) {
      // Several boxes of one event (its days, or a series' occurrences) each need a UID of their
      // own.
      const std::string base = uid + "-" + detail::Stamp(dayStart + start, false, false);
      uid = base;
      for (int n = 2; !uids.insert(uid).second; ++n) uid = base + "-" + std::to_string(n);
    }

    std::unique_ptr<icalcomponent, ComponentFree> owned(icalcomponent_new_vevent());
    icalcomponent* event = owned.get();
    icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(now));
    icalcomponent_add_property(event, WallProperty("DTSTART", dayStart + start));
    icalcomponent_add_property(event, WallProperty("DTEND", dayStart + end));
    // libical refuses an empty SUMMARY on reading; an entry whose text is
    // empty as written (blanks and control characters only) has none.
    const std::string summary = detail::PlainText(r->sText);
    if (!summary.empty())
      icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
    std::string written = TextOf(event);
    // libical writes the commas and semicolons of a CATEGORIES value as they
    // are, so that a reader takes one user for several: the line is written here.
    const std::string category = detail::PlainText(r->sUser);
    if (!category.empty()) InsertBeforeEnd(written, Folded("CATEGORIES:" + EscapedText(category)));
    events += written;
    ++result.Written;
  }
  result.Text = TextOf(calendar.get());
  InsertBeforeEnd(result.Text, events);
  return result;
}

}  // namespace hebdora::ical
