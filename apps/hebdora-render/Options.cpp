// SPDX-License-Identifier: MIT
#include "Options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "Quote.h"
#include "vcl50/SysUtils.h"

namespace hebdora::render {

namespace {

using apps::Quote;

constexpr int kMaxSide = 10000;

// Whole decimal number within [lo, hi], nothing else.
std::optional<int> ParseBounded(std::string_view text, int lo, int hi) {
  int value = 0;
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < lo || value > hi) return std::nullopt;
  return value;
}

std::string IsoDate(vcl::TDateTime date) {
  vcl::Word y = 0, m = 0, d = 0;
  vcl::DecodeDate(date, y, m, d);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{y}, unsigned{m}, unsigned{d});
  return text;
}

// The Sunday of the week that holds date, as a day serial.
vcl::TDateTime WeekStart(vcl::TDateTime date) { return date - (vcl::DayOfWeek(date) - 1); }

// A date whose whole week, Sunday to Saturday, lies within the years 1 to
// 9999: the control shows all seven days, and each must have a date text.
void ParseWeek(Options& options, const std::string& text) {
  const UsageError bad{"--week: " + Quote(text) + " is not a date of the form YYYY-MM-DD"};
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') throw bad;
  const auto year = ParseBounded(std::string_view(text).substr(0, 4), 1, 9999);
  const auto month = ParseBounded(std::string_view(text).substr(5, 2), 1, 12);
  const auto day = ParseBounded(std::string_view(text).substr(8, 2), 1, 31);
  if (!year || !month || !day) throw bad;
  vcl::TDateTime date = 0;
  try {
    date = vcl::EncodeDate(static_cast<vcl::Word>(*year), static_cast<vcl::Word>(*month),
                           static_cast<vcl::Word>(*day));
  } catch (const vcl::Exception&) {
    throw UsageError{"--week: " + Quote(text) + " is not a valid date"};
  }
  const vcl::TDateTime first = vcl::EncodeDate(1, 1, 1);
  const vcl::TDateTime last = vcl::EncodeDate(9999, 12, 31);
  const vcl::TDateTime start = WeekStart(date);
  if (start < first || start + 6 > last) {
    const vcl::TDateTime firstWeek = WeekStart(first) < first ? WeekStart(first) + 7 : first;
    const vcl::TDateTime lastWeek = WeekStart(last) + 6 > last ? WeekStart(last) - 1 : last;
    throw UsageError{"--week: the week of " + Quote(text) +
                     " reaches beyond the years 1 to 9999; give a date from " + IsoDate(firstWeek) +
                     " to " + IsoDate(lastWeek)};
  }
  options.week = date;
}

void ParseSize(Options& options, const std::string& text) {
  const auto x = text.find('x');
  const UsageError bad{"--size: " + Quote(text) + " is not WxH with each side from 1 to " +
                       std::to_string(kMaxSide)};
  if (x == std::string::npos) throw bad;
  const auto w = ParseBounded(std::string_view(text).substr(0, x), 1, kMaxSide);
  const auto h = ParseBounded(std::string_view(text).substr(x + 1), 1, kMaxSide);
  if (!w || !h) throw bad;
  options.width = *w;
  options.height = *h;
}

// The raster driver draws at ratios from 0.25 to 8.
constexpr double kMinScale = 0.25;
constexpr double kMaxScale = 8;

void ParseScale(Options& options, const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || ec != std::errc() || stop != end ||
      !(value >= kMinScale && value <= kMaxScale)) {
    throw UsageError{"--scale: " + Quote(text) + " is not a number from 0.25 to 8"};
  }
  options.scale = value;
}

// A time of day H:MM or HH:MM (0:00 to 24:00) as minutes since midnight.
bool EndsWithPdf(const std::string& out) {
  if (out.size() < 4) return false;
  std::string end = out.substr(out.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".pdf";
}

std::optional<int> ParseMinute(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() != colon + 3)
    return std::nullopt;
  const auto h = ParseBounded(text.substr(0, colon), 0, 24);
  const auto m = ParseBounded(text.substr(colon + 1), 0, 59);
  if (!h || !m || (*h == 24 && *m != 0)) return std::nullopt;
  return *h * 60 + *m;
}

void ParseView(Options& options, const std::string& text) {
  if (text != "classic" && text != "week") {
    throw UsageError{"--view: " + Quote(text) + " is neither classic nor week"};
  }
  options.view = text == "week" ? Options::View::Week : Options::View::Classic;
}

// Letters, digits, '_', '-', '.' and '@' as locale names have them; whether
// Qt knows the locale is checked once Qt runs.
void ParseLocale(Options& options, const std::string& text) {
  const bool plain =
      !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.' || c == '@';
      });
  if (!plain) throw UsageError{"--locale: " + Quote(text) + " is not a locale name such as de_DE"};
  options.locale = text;
}

void ParseDays(Options& options, const std::string& text) {
  const auto days = ParseBounded(text, 1, 7);
  if (!days) throw UsageError{"--days: " + Quote(text) + " is not a number from 1 to 7"};
  options.days = *days;
}

void ParseScrollTime(Options& options, const std::string& text) {
  const auto minute = ParseMinute(text);
  if (!minute || *minute == 24 * 60)
    throw UsageError{"--scroll-time: " + Quote(text) + " is not a time from 0:00 to 23:59"};
  options.scrollMinute = minute;
}

// FROM-TO, each a whole hour (7) or a time (7:30), FROM before TO.
void ParseHours(Options& options, const std::string& text) {
  const UsageError bad{"--hours: " + Quote(text) +
                       " is not FROM-TO, two times of day such as 7-19 or 7:30-18:00, FROM "
                       "before TO"};
  const auto dash = text.find('-');
  if (dash == std::string::npos) throw bad;
  auto read = [](std::string_view part) -> std::optional<int> {
    if (part.find(':') == std::string_view::npos) {
      const auto h = ParseBounded(part, 0, 24);
      return h ? std::optional<int>(*h * 60) : std::nullopt;
    }
    return ParseMinute(part);
  };
  const auto from = read(std::string_view(text).substr(0, dash));
  const auto to = read(std::string_view(text).substr(dash + 1));
  if (!from || !to || *from >= *to) throw bad;
  options.hours = std::pair{*from, *to};
}

// A4, A3, A5, Letter or Legal, landscape unless "-portrait" follows.
void ParsePage(Options& options, const std::string& text) {
  std::string size = text;
  bool portrait = false;
  if (const auto dash = text.find('-'); dash != std::string::npos) {
    if (text.substr(dash) != "-portrait" && text.substr(dash) != "-landscape") size.clear();
    portrait = text.substr(dash) == "-portrait";
    size = size.empty() ? size : text.substr(0, dash);
  }
  if (size != "A3" && size != "A4" && size != "A5" && size != "Letter" && size != "Legal") {
    throw UsageError{"--page: " + Quote(text) +
                     " is not A3, A4, A5, Letter or Legal (with -portrait for upright)"};
  }
  options.page = size;
  options.portrait = portrait;
}

void ParsePalette(Options& options, const std::string& text) {
  if (text != "light" && text != "dark") {
    throw UsageError{"--palette: " + Quote(text) + " is neither light nor dark"};
  }
  options.darkPalette = text == "dark";
}

struct OptionSpec {
  std::string_view name;
  std::string_view value;  // the value's name in the help text; empty for a flag
  std::string_view help;   // lines after the first are indented by the help text
  void (*apply)(Options&, const std::string& value);
};

const OptionSpec kOptions[] = {
    {"--week", "YYYY-MM-DD", "a date in the week to show (default: today)", ParseWeek},
    {"--size", "WxH", "picture size in pixels, 1 to 10000 each (default: 700x400)", ParseSize},
    {"--scale", "R",
     "device pixels per pixel of the week, 0.25 to 8 (default: 1): the PNG\n"
     "is R times the size, drawn anew at that resolution (sharp text, one\n"
     "width per rule), its resolution field 96 x R dpi; PNG output only",
     ParseScale},
    {"--palette", "NAME",
     "light (default: the platform's palette) or dark (Fusion's dark\n"
     "scheme); the sample users' colours follow it",
     ParsePalette},
    {"--day-start", "TEXT", "first hour of the day, such as 8:00 (default: 8:00)",
     [](Options& o, const std::string& v) { o.dayStart = v; }},
    {"--day-end", "TEXT", "last hour of the day, such as 17:00 (default: 17:00)",
     [](Options& o, const std::string& v) { o.dayEnd = v; }},
    {"--user", "NAME",
     "show only the appointments of NAME (exact, case-sensitive); right\n"
     "after a --caldav: the user name of that account instead",
     [](Options& o, const std::string& v) { o.user = v; }},
    {"--appointments", "FILE",
     "appointments to show instead of the sample week: one per line,\n"
     "day (0 = Sunday ... 6 = Saturday), start, end, text, user, misc,\n"
     "separated by tabs; blank lines and lines starting with # skipped;\n"
     "the sample users keep their colours; at most 4 MiB",
     [](Options& o, const std::string& v) { o.appointments = v; }},
    {"--ics", "FILE",
     "an iCalendar file whose events in the week are shown instead of\n"
     "the sample week; repeat for several calendars, each one user\n"
     "in its own colour",
     [](Options& o, const std::string& v) {
       if (v.empty()) throw UsageError{"--ics: missing value"};
       o.ics.push_back(v);
     }},
    {"--caldav", "URL",
     "a CalDAV server or account whose calendars' events in the week are\n"
     "shown, beside any --ics; repeat for several accounts; https, or\n"
     "plain http to this machine (127.0.0.1, ::1, localhost) only",
     [](Options& o, const std::string& v) {
       if (v.empty()) throw UsageError{"--caldav: missing value"};
       o.caldav.push_back({v, std::nullopt, std::nullopt});
     }},
    {"--password-file", "FILE",
     "the file whose first line is the password of the --caldav before\n"
     "it (its --user); read only when the server asks, never shown",
     [](Options& o, const std::string& v) {
       if (o.caldav.empty())
         throw UsageError{"--password-file: give it after the --caldav it belongs to"};
       if (v.empty()) throw UsageError{"--password-file: missing value"};
       if (o.caldav.back().passwordFile) throw UsageError{"--password-file: one for each --caldav"};
       o.caldav.back().passwordFile = v;
     }},
    {"--zone", "ZONE",
     "the time zone the calendars are shown in, an IANA name such as\n"
     "Europe/Berlin (default: the system's zone)",
     [](Options& o, const std::string& v) {
       if (v.empty()) throw UsageError{"--zone: missing value"};
       o.zone = v;
     }},
    {"--export-ics", "FILE",
     "also write the shown week's appointments as iCalendar (- for\n"
     "standard output); without --out no picture is written",
     [](Options& o, const std::string& v) {
       if (v.empty()) throw UsageError{"--export-ics: missing value"};
       o.exportIcs = v;
     }},
    {"--out", "FILE",
     "the picture to write (default: week.png): a PDF for a name ending\n"
     "in .pdf, an SVG for .svg, else a PNG; - writes a PNG to standard\n"
     "output; a device or pipe is written as it is, a regular file is\n"
     "replaced only once the whole picture is written",
     [](Options& o, const std::string& v) {
       if (v.empty()) throw UsageError{"--out: missing value"};
       o.out = v;
       o.outGiven = true;
     }},
    {"--view", "NAME",
     "classic (default: the classic week control) or week (the week\n"
     "view: dated events, overlaps side by side, an all-day lane); the\n"
     "week view shows the built-in sample calendars without --ics",
     ParseView},
    {"--locale", "NAME",
     "the week view's locale, such as de_DE or ar_EG: names, first day\n"
     "of the week, 12 or 24 hours, right to left (default: the system's)",
     ParseLocale},
    {"--days", "N", "the week view's days from the first of the week, 1 to 7 (default: 7)",
     ParseDays},
    {"--scroll-time", "H:MM", "the week view's time of day at the top of its grid (default: 8:00)",
     ParseScrollTime},
    {"--hours", "FROM-TO",
     "the week view's hours that fill its grid, such as 7-19 or\n"
     "7:30-18:00 (instead of --scroll-time)",
     ParseHours},
    {"--page", "SIZE",
     "print the week view on a page of SIZE (A3, A4, A5, Letter, Legal;\n"
     "landscape, or upright with -portrait, as in A4-portrait): laid\n"
     "out for the page, with 10 mm margins; PDF output only",
     ParsePage},
    {"--help", "", "this text", [](Options& o, const std::string&) { o.help = true; }},
};

constexpr std::size_t kHelpColumn = 24;

const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.name == name) return &spec;
  }
  if (name == "-h") return FindOption("--help");
  return nullptr;
}

}  // namespace

Options ParseArguments(int argc, const char* const* argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string name = arg;
    std::optional<std::string> value;
    if (const auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const OptionSpec* spec = FindOption(name);
    if (spec == nullptr) throw UsageError{"unknown option " + Quote(arg) + " (see --help)"};
    if (spec->value.empty()) {
      if (value) throw UsageError{std::string(spec->name) + " takes no value"};
    } else if (!value) {
      if (i + 1 >= argc) throw UsageError{std::string(spec->name) + ": missing value"};
      value = argv[++i];
    }
    // The user of the account just named.
    if (spec->name == "--user" && !options.caldav.empty() && !options.caldav.back().user) {
      if (value->empty()) throw UsageError{"--user: missing value"};
      options.caldav.back().user = *value;
      continue;
    }
    spec->apply(options, value.value_or(std::string()));
    options.given.insert(std::string(spec->name));
  }
  const bool week = options.view == Options::View::Week;
  for (const char* name : {"--locale", "--days", "--scroll-time", "--hours", "--page"}) {
    if (!week && options.given.count(name))
      throw UsageError{std::string(name) + ": only the week view (--view week) has it"};
  }
  for (const char* name :
       {"--day-start", "--day-end", "--user", "--appointments", "--export-ics"}) {
    if (week && options.given.count(name))
      throw UsageError{std::string(name) + ": only the classic view (--view classic) has it"};
  }
  if (options.page && !EndsWithPdf(options.out))
    throw UsageError{"--page: a page is printed to a PDF; give --out a name ending in .pdf"};
  if (options.scrollMinute && options.hours)
    throw UsageError{"--scroll-time and --hours cannot be used together"};
  if (!options.ics.empty() && options.appointments)
    throw UsageError{"--ics and --appointments cannot be used together"};
  if (!options.caldav.empty() && options.appointments)
    throw UsageError{"--caldav and --appointments cannot be used together"};
  for (const CalDavAccount& account : options.caldav) {
    if (account.passwordFile && !account.user)
      throw UsageError{"--password-file: the --caldav it follows has no --user"};
  }
  if (options.zone && options.ics.empty() && options.caldav.empty() && !week)
    throw UsageError{"--zone: only calendars (--ics) have a zone to show them in"};
  if (options.exportIcs && *options.exportIcs == "-" && options.outGiven && options.out == "-")
    throw UsageError{"--export-ics and --out cannot both write to standard output"};
  return options;
}

std::string UsageText() {
  std::string text =
      "Usage: hebdora-render [options]\n"
      "Renders one week of the Hebdora week calendar to a PNG file and prints its path.\n"
      "\n";
  for (const OptionSpec& spec : kOptions) {
    std::string head = "  " + std::string(spec.name);
    if (!spec.value.empty()) head += " " + std::string(spec.value);
    head.resize(std::max(head.size() + 1, kHelpColumn), ' ');
    text += head;
    for (const char c : spec.help) {
      text += c;
      if (c == '\n') text.append(kHelpColumn, ' ');
    }
    text += '\n';
  }
  text +=
      "\n"
      "Exit codes: 0 written, 1 paint or write failure, 2 bad command line.\n";
  return text;
}

}  // namespace hebdora::render
