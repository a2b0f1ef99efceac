// SPDX-License-Identifier: MIT
// Random rules expanded here and by python-dateutil, an independent expansion:
// the first starts of each series and those of a window far from DTSTART must
// be the same.
//
// Rule kinds where dateutil departs from RFC 5545 on purpose are not made:
//  - BYDAY ordinals outside MONTHLY/YEARLY, BYMONTHDAY in WEEKLY, BYYEARDAY in
//    DAILY/WEEKLY/MONTHLY: the RFC forbids them (refused here, taken by dateutil);
//  - BYSECOND=60: dateutil has no leap seconds either, but refuses the value;
//  - BYWEEKNO with INTERVAL > 1 or BYSETPOS: dateutil's periods are calendar
//    years, not week-numbering years, which moves the interval and the set
//    positions of the weeks that straddle New Year (with INTERVAL=1 and no
//    BYSETPOS both give the same starts);
//    and dateutil misplaces the days of a year's last week that lie in the
//    next January, and those of week 1 named as -52 or -53, so BYWEEKNO is
//    made of weeks 1 to 51 and -51 to -1;
//  - BYDAY with and without ordinals at once: dateutil then takes only the
//    ordinal ones (MO,2TU as 2TU alone);
//  - WEEKLY with BYSETPOS: dateutil's first week begins on DTSTART's day, not
//    on WKST, so its set positions there count from DTSTART's day;
//  - BYWEEKNO without BYDAY: dateutil takes every day of the week, the RFC's
//    default (DTSTART's weekday) is taken here;
//  - a DTSTART that the rule does not produce: dateutil leaves it out, the RFC
//    counts it; so DTSTART is the rule's first start after a random seed (the
//    script finds it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RecurTestSupport.h"
#include "RuleGenerator.h"

namespace hebdora::ical::recur::testing {
namespace {

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) parts.push_back(part);
  if (!text.empty() && text.back() == by) parts.emplace_back();
  return parts;
}

// The script's answer for each case, in order.
std::vector<std::string> RunDateutil(const std::vector<Case>& cases) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string stem = "hebdora-recur-" + std::to_string(::getpid());
  const auto input = dir / (stem + ".in"), output = dir / (stem + ".out");
  {
    std::ofstream in(input);
    for (const Case& c : cases)
      in << c.seed << '\t' << c.rule << '\t' << c.k << '\t' << c.from << '\t' << c.to << '\n';
  }
  const auto quoted = [](const std::string& path) { return "'" + path + "'"; };
  const std::string command =
      quoted(HEBDORA_PYTHON3) + " " +
      quoted(std::string(HEBDORA_TEST_SOURCE_DIR) + "/tests/ical/recur/dateutil_expand.py") +
      " < " + quoted(input.string()) + " > " + quoted(output.string());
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

std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

// What only ours and only dateutil's list holds, for messages.
std::string Difference(const std::vector<std::string>& ours, const std::string& theirs) {
  const std::vector<std::string> other =
      theirs.empty() ? std::vector<std::string>{} : Split(theirs, ' ');
  std::string out = " only here:";
  for (const std::string& s : ours)
    if (std::find(other.begin(), other.end(), s) == other.end()) out += " " + s;
  out += "; only dateutil:";
  for (const std::string& s : other)
    if (std::find(ours.begin(), ours.end(), s) == ours.end()) out += " " + s;
  return out.size() <= 600 ? out : out.substr(0, 600) + "...";
}

TEST(DateutilDifferential, RandomRulesExpandAlike) {
  Generator generator(20261225, true);
  std::vector<Case> cases;
  for (int i = 0; i < 400; ++i) cases.push_back(generator.Next());
  const std::vector<std::string> answers = RunDateutil(cases);
  ASSERT_EQ(answers.size(), cases.size());

  std::size_t compared = 0, failures = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::vector<std::string> fields = Split(answers[i], '\t');
    if (fields.empty() || fields[0] != "ok") continue;
    ASSERT_EQ(fields.size(), 4u) << answers[i];
    const Case& c = cases[i];
    const auto parsed = Parse(c.rule);
    if (const auto* why = std::get_if<std::string>(&parsed)) {
      ADD_FAILURE() << c.rule << ": " << *why;
      continue;
    }
    const Rule& rule = std::get<Rule>(parsed);
    const LocalTime dtstart = Wall(fields[1]);
    const Expanded head = Collect(kExpand, rule, dtstart, dtstart, kEndOfTime(), c.k);
    const Expanded window = Collect(kExpand, rule, dtstart, Wall(c.from), Wall(c.to));
    ++compared;
    if (Joined(head.starts) != fields[2] || Joined(window.starts) != fields[3]) {
      if (++failures <= 10) {
        ADD_FAILURE() << "DTSTART:" << fields[1] << " RRULE:" << c.rule << "\n first " << c.k << ":"
                      << Difference(head.starts, fields[2]) << "\n window [" << c.from << ", "
                      << c.to << "):" << Difference(window.starts, fields[3]);
      }
    }
  }
  EXPECT_EQ(failures, 0u);
  // The script skips rules that dateutil cannot expand within its count of
  // calls (the same ones on every machine); most must still be compared.
  EXPECT_GT(compared, cases.size() / 2);
}

}  // namespace
}  // namespace hebdora::ical::recur::testing
