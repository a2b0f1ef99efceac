// SPDX-License-Identifier: MIT
// Random zoned series, loaded as .ics text and shown in UTC through
// CalendarSet::Events, against python-dateutil and zoneinfo (an independent
// expansion: dateutil on the wall clock, each start then placed in its zone
// with fold=0, so a start in a gap takes the offset before it and one in a
// fold the first of the two). DTSTARTs are random or in the middle of a gap
// or a fold of their year, among zones with odd changes (half an hour, 45
// minutes off the hour, southern summers, negative daylight saving). The seed
// makes a yearly Asia/Tehran series of 2018, a year whose daylight saving
// libical's reading of the zone's file loses (Time.cpp reads it itself).
//
// The rules are of the kinds dateutil expands as RFC 5545 does (see
// recur/DateutilDifferentialTest.cpp): no BYDAY ordinals outside MONTHLY and
// YEARLY, no BYMONTHDAY in WEEKLY, DTSTART is the rule's first start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ICalTestSupport.h"

namespace hebdora::ical::testing {
namespace {

using namespace std::chrono;

const char* const kZones[] = {"America/New_York",    "Europe/Berlin",   "Australia/Sydney",
                              "Australia/Lord_Howe", "Pacific/Chatham", "America/Santiago",
                              "Asia/Tehran",         "Europe/Dublin",   "UTC"};
const char* const kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

struct Series {
  std::string zone, seed, at, rule;
  int skip = 0, days = 0;
};

std::string Stamp(local_seconds t) {
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> hms{t - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02d", int(ymd.year()),
                unsigned(ymd.month()), unsigned(ymd.day()), int(hms.hours().count()),
                int(hms.minutes().count()), int(hms.seconds().count()));
  return text;
}

local_seconds Wall(const std::string& s) {
  const auto n = [&](std::size_t at, std::size_t len) { return std::stoi(s.substr(at, len)); };
  return local_days{year{n(0, 4)} / month(unsigned(n(4, 2))) / day(unsigned(n(6, 2)))} +
         hours{n(9, 2)} + minutes{n(11, 2)} + seconds{n(13, 2)};
}

// Seeded series of DAILY, WEEKLY, MONTHLY, YEARLY and HOURLY rules with
// INTERVAL, COUNT or UNTIL, BYDAY, BYMONTHDAY and BYHOUR.
class ZonedGenerator {
 public:
  explicit ZonedGenerator(unsigned seed) : rng_(seed) {}

  Series Next() {
    Series s;
    s.zone = kZones[Pick(0, std::size(kZones) - 1)];
    const char* const kinds[] = {"HOURLY", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    const int f = Pick(0, 4);
    const bool hourly = f == 0, weekly = f == 2, monthly = f == 3, yearly = f == 4;
    const int at = Pick(0, 2);  // random, in a gap, in a fold
    s.at = at == 0 ? "any" : at == 1 ? "gap" : "fold";
    std::ostringstream rule;
    rule << "FREQ=" << kinds[f];
    if (Chance(0.4)) rule << ";INTERVAL=" << Pick(2, hourly ? 7 : 4);
    if (!hourly && Chance(0.3)) rule << ";BYDAY=" << Days(monthly || yearly);
    if (!weekly && !hourly && Chance(0.2)) rule << ";BYMONTHDAY=" << Pick(1, 28);
    if (!hourly && Chance(0.2)) rule << ";BYHOUR=" << Pick(0, 23) << ',' << Pick(0, 23);
    const int year = Pick(2000, 2035);
    const local_seconds seed =
        local_days{std::chrono::year{year} / Pick(1, 12) / Pick(1, 28)} + minutes{Pick(0, 1439)};
    // In a gap or fold the script finds the change; the seed then only names the year.
    s.seed = Stamp(at == 0 ? seed : local_days{std::chrono::year{year} / 1 / 1});
    const int unit = hourly ? 1 : f == 1 ? 24 : weekly ? 7 * 24 : monthly ? 31 * 24 : 366 * 24;
    if (Chance(0.3)) {
      rule << ";COUNT=" << Pick(1, 60);
    } else if (Chance(0.4)) {
      const local_seconds from = at == 0 ? seed : local_days{std::chrono::year{year} / 1 / 1};
      rule << ";UNTIL=" << Stamp(from + hours{unit * Pick(1, at == 0 ? 200 : 2 * 366 * 24 / unit)})
           << 'Z';
    }
    s.rule = rule.str();
    s.days = hourly ? 3 : f == 1 ? 14 : weekly ? 60 : monthly ? 200 : 366;
    s.skip = at != 0 ? Pick(-1, 0) : Pick(0, hourly ? 3 : f == 1 ? 300 : 1000);
    return s;
  }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  unsigned Pick(unsigned low, unsigned high) {
    return std::uniform_int_distribution<unsigned>(low, high)(rng_);
  }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  std::string Days(bool ordinals) {
    std::string out;
    const bool numbered = ordinals && Chance(0.4);  // all or none, as dateutil reads them
    for (int i = 0, n = Pick(1, 3); i < n; ++i) {
      if (i > 0) out += ',';
      if (numbered) out += std::to_string((Chance(0.5) ? -1 : 1) * Pick(1, 4));
      out += kDays[Pick(0, 6)];
    }
    return out;
  }
  std::mt19937 rng_;
};

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) parts.push_back(part);
  if (!text.empty() && text.back() == by) parts.emplace_back();
  return parts;
}

std::vector<std::string> RunScript(const std::vector<Series>& series) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string stem = "hebdora-zoned-" + std::to_string(::getpid());
  const auto input = dir / (stem + ".in"), output = dir / (stem + ".out");
  {
    std::ofstream in(input);
    for (const Series& s : series)
      in << s.zone << '\t' << s.seed << '\t' << s.at << '\t' << s.rule << '\t' << s.skip << '\t'
         << s.days << '\n';
  }
  const auto quoted = [](const std::string& path) { return "'" + path + "'"; };
  const std::string command =
      quoted(HEBDORA_PYTHON3) + " " +
      quoted(std::string(HEBDORA_TEST_SOURCE_DIR) + "/tests/ical/zoned_expand.py") + " < " +
      quoted(input.string()) + " > " + quoted(output.string());
  const int status = std::system(command.c_str());
  std::vector<std::string> lines;
  std::ifstream out(output);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  std::filesystem::remove(input);
  std::filesystem::remove(output);
  EXPECT_EQ(status, 0) << command << " failed: python3 with python3-dateutil is needed "
                       << "(scripts/install-deps)";
  return lines;
}

TEST(ZonedDifferential, RandomZonedSeriesShowAlikeInUtc) {
  ZonedGenerator generator(20261225);
  std::vector<Series> series;
  for (int i = 0; i < 150; ++i) series.push_back(generator.Next());
  const std::vector<std::string> answers = RunScript(series);
  ASSERT_EQ(answers.size(), series.size());

  std::size_t compared = 0, failures = 0;
  for (std::size_t i = 0; i < series.size(); ++i) {
    const std::vector<std::string> fields = Split(answers[i], '\t');
    if (fields.empty() || fields[0] != "ok") continue;
    ASSERT_EQ(fields.size(), 4u) << answers[i];
    const Series& s = series[i];
    const std::string ics =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
        "BEGIN:VEVENT\r\nUID:s\r\nDTSTAMP:20260101T000000Z\r\n"
        "DTSTART;TZID=" +
        s.zone + ":" + fields[1] + "\r\nRRULE:" + s.rule +
        "\r\nSUMMARY:s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    CalendarSet set;
    ASSERT_TRUE(set.AddText(ics, "zoned.ics")) << ics;
    // No clock: the series is cut by nothing but its count of occurrences.
    RangeOptions options{.Zone = "UTC", .MaxOccurrencesPerEvent = 100000, .Budget = hours{1}};
    const RangeResult result = set.Events(floor<days>(Wall(fields[2])), s.days, options);
    ASSERT_EQ(result.CutSeries, 0u) << ics;
    std::string ours;
    for (const agenda::Event& e : result.Events) ours += (ours.empty() ? "" : " ") + Stamp(e.start);
    ++compared;
    if (ours != fields[3] && ++failures <= 10)
      ADD_FAILURE() << s.zone << " DTSTART:" << fields[1] << " RRULE:" << s.rule << " days "
                    << fields[2] << "+" << s.days << "\n here:     " << ours.substr(0, 400)
                    << "\n dateutil: " << fields[3].substr(0, 400);
  }
  EXPECT_EQ(failures, 0u) << compared << " compared";
  EXPECT_GT(compared, series.size() / 2);
}

}  // namespace
}  // namespace hebdora::ical::testing
