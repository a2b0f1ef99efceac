// SPDX-License-Identifier: MIT
// Rules that are easy to get wrong, each against the starts an independent
// expansion gives (python3-dateutil on zoneinfo, which reads wall times as
// RFC 5545 does), and rules that could make a fill run without bound.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ICalTestSupport.h"

namespace hebdora::ical::testing {
namespace {

using namespace std::chrono;

agenda::LocalDate Day(const std::string& stamp) {
  const int y = std::stoi(stamp.substr(0, 4));
  const auto m = static_cast<unsigned>(std::stoi(stamp.substr(4, 2)));
  const auto d = static_cast<unsigned>(std::stoi(stamp.substr(6, 2)));
  return agenda::LocalDate{sys_days{year{y} / month{m} / day{d}}.time_since_epoch()};
}

// One series: DTSTART (with its parameters) and RRULE, no length.
CalendarSet OneSeries(const std::string& dtstart, const std::string& rule) {
  CalendarSet set;
  EXPECT_TRUE(set.AddText("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:s\r\nDTSTART" +
                              dtstart + "\r\nRRULE:" + rule + "\r\nSUMMARY:S\r\nEND:VEVENT\r\n" +
                              "END:VCALENDAR\r\n",
                          "rules"));
  return set;
}

// The recurrence ids of the starts in [from, to) shown in UTC.
std::vector<std::string> Starts(const RangeResult& r) {
  std::vector<std::string> ids;
  for (const agenda::Event& e : r.Events) ids.push_back(e.id.substr(e.id.find('/') + 1));
  return ids;
}

struct RuleCase {
  const char* What;
  std::string DtStart;
  std::string Rule;
  std::string From, To;  // the days shown, in UTC
  std::vector<std::string> Expected;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.What; }

class RulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RulesTest, ShowsTheStartsOfAnIndependentExpansion) {
  const RuleCase& c = GetParam();
  const CalendarSet set = OneSeries(c.DtStart, c.Rule);
  EXPECT_TRUE(set.Problems().empty()) << set.Problems().front().Text();
  const agenda::LocalDate from = Day(c.From);
  const int days = static_cast<int>((Day(c.To) - from).count());
  const RangeResult r = set.Events(from, days, {.Zone = "UTC"});
  EXPECT_TRUE(r.Cuts.empty());
  EXPECT_EQ(Starts(r), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RulesTest,
    ::testing::Values(
        // The day after the spring gap keeps its wall time (9:30 EDT is 13:30Z).
        RuleCase{"daily by day after a gap",
                 ";TZID=America/New_York:20260305T093000",
                 "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR",
                 "20260307",
                 "20260312",
                 {"20260309T133000Z", "20260310T133000Z", "20260311T133000Z"}},
        // One start a month, on the months that have the day; Sydney's clocks
        // change on 4 October and 4 April.
        RuleCase{"monthly on the 31st in Sydney",
                 ";TZID=Australia/Sydney:20261031T021500",
                 "FREQ=MONTHLY",
                 "20261025",
                 "20270410",
                 {"20261030T151500Z", "20261230T151500Z", "20270130T151500Z", "20270330T151500Z"}},
        RuleCase{"monthly on the 30th in Sydney",
                 ";TZID=Australia/Sydney:20261030T021500",
                 "FREQ=MONTHLY;COUNT=6",
                 "20261025",
                 "20270510",
                 {"20261029T151500Z", "20261129T151500Z", "20261229T151500Z", "20270129T151500Z",
                  "20270329T151500Z", "20270429T161500Z"}},
        // Weeks begin on Saturday: Sunday 4 January lies in DTSTART's week, before it.
        RuleCase{"every other week from Saturday, count 6",
                 ":20260106T090000",
                 "FREQ=WEEKLY;INTERVAL=2;WKST=SA;BYDAY=SU,TU;COUNT=6",
                 "20260101",
                 "20260401",
                 {"20260106T090000", "20260118T090000", "20260120T090000", "20260201T090000",
                  "20260203T090000", "20260215T090000"}},
        RuleCase{"every third week from Saturday",
                 ":20260108T090000",
                 "FREQ=WEEKLY;INTERVAL=3;WKST=SA;BYDAY=FR,TH,SA",
                 "20260101",
                 "20260301",
                 {"20260108T090000", "20260109T090000", "20260124T090000", "20260129T090000",
                  "20260130T090000", "20260214T090000", "20260219T090000", "20260220T090000"}},
        // Five years on, the interval's phase is DTSTART's.
        RuleCase{"every 2 hours, far on",
                 ":20260105T013000Z",
                 "FREQ=HOURLY;INTERVAL=2",
                 "20310310",
                 "20310311",
                 {"20310310T013000Z", "20310310T033000Z", "20310310T053000Z", "20310310T073000Z",
                  "20310310T093000Z", "20310310T113000Z", "20310310T133000Z", "20310310T153000Z",
                  "20310310T173000Z", "20310310T193000Z", "20310310T213000Z", "20310310T233000Z"}},
        RuleCase{"every 5 hours, far on",
                 ":20260105T013000Z",
                 "FREQ=HOURLY;INTERVAL=5",
                 "20310310",
                 "20310311",
                 {"20310310T013000Z", "20310310T063000Z", "20310310T113000Z", "20310310T163000Z",
                  "20310310T213000Z"}},
        RuleCase{"every 3 hours in Berlin, far on",
                 ";TZID=Europe/Berlin:20260105T013000",
                 "FREQ=HOURLY;INTERVAL=3",
                 "20310310",
                 "20310311",
                 {"20310310T003000Z", "20310310T033000Z", "20310310T063000Z", "20310310T093000Z",
                  "20310310T123000Z", "20310310T153000Z", "20310310T183000Z", "20310310T213000Z"}},
        RuleCase{"every 4 hours in Berlin, far on",
                 ";TZID=Europe/Berlin:20260105T013000",
                 "FREQ=HOURLY;INTERVAL=4",
                 "20310310",
                 "20310311",
                 {"20310310T003000Z", "20310310T043000Z", "20310310T083000Z", "20310310T123000Z",
                  "20310310T163000Z", "20310310T203000Z"}},
        // Week 1 of 2025 starts on Monday 30 December 2024.
        RuleCase{"week 1 beginning in December",
                 ":20190930T090000",
                 "FREQ=YEARLY;BYWEEKNO=1;BYDAY=MO",
                 "20241201",
                 "20250201",
                 {"20241230T090000"}},
        // Every other year from 2019: 2025's week 1 is one of them.
        RuleCase{"week 1 of every other year",
                 ":20190930T090000",
                 "FREQ=YEARLY;INTERVAL=2;BYWEEKNO=1;BYDAY=MO",
                 "20241201",
                 "20250201",
                 {"20241230T090000"}},
        // Week 53 of 2026 ends on Sunday 3 January 2027.
        RuleCase{"week 53 ending in January",
                 ":20200101T090000",
                 "FREQ=YEARLY;BYWEEKNO=53;BYDAY=FR",
                 "20261201",
                 "20270201",
                 {"20270101T090000"}},
        RuleCase{"week 20 on Monday, far on",
                 ":20190930T090000",
                 "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO",
                 "21000101",
                 "21010101",
                 {"21000517T090000"}},
        // Lord Howe's clock goes back half an hour on 5 April and forward on 4 October.
        RuleCase{"hourly on Sundays at Lord Howe, back",
                 ";TZID=Australia/Lord_Howe:20260101T000000",
                 "FREQ=HOURLY;BYDAY=SU",
                 "20260404",
                 "20260406",
                 {"20260404T130000Z", "20260404T140000Z", "20260404T153000Z", "20260404T163000Z",
                  "20260404T173000Z", "20260404T183000Z", "20260404T193000Z", "20260404T203000Z",
                  "20260404T213000Z", "20260404T223000Z", "20260404T233000Z", "20260405T003000Z",
                  "20260405T013000Z", "20260405T023000Z", "20260405T033000Z", "20260405T043000Z",
                  "20260405T053000Z", "20260405T063000Z", "20260405T073000Z", "20260405T083000Z",
                  "20260405T093000Z", "20260405T103000Z", "20260405T113000Z", "20260405T123000Z"}},
        RuleCase{"hourly on Sundays at Lord Howe, forward",
                 ";TZID=Australia/Lord_Howe:20260101T000000",
                 "FREQ=HOURLY;BYDAY=SU",
                 "20261003",
                 "20261005",
                 {"20261003T133000Z", "20261003T143000Z", "20261003T153000Z", "20261003T160000Z",
                  "20261003T170000Z", "20261003T180000Z", "20261003T190000Z", "20261003T200000Z",
                  "20261003T210000Z", "20261003T220000Z", "20261003T230000Z", "20261004T000000Z",
                  "20261004T010000Z", "20261004T020000Z", "20261004T030000Z", "20261004T040000Z",
                  "20261004T050000Z", "20261004T060000Z", "20261004T070000Z", "20261004T080000Z",
                  "20261004T090000Z", "20261004T100000Z", "20261004T110000Z", "20261004T120000Z"}},
        // 2:00 and 2:20 on 4 October fall in the gap and read as 2:30 and 2:50.
        RuleCase{
            "minutes of two hours at Lord Howe",
            ";TZID=Australia/Lord_Howe:20260101T090000",
            "FREQ=MINUTELY;INTERVAL=20;BYHOUR=1,2",
            "20261003",
            "20261005",
            {"20261003T143000Z", "20261003T145000Z", "20261003T151000Z", "20261003T153000Z",
             "20261003T154000Z", "20261003T155000Z", "20261004T140000Z", "20261004T142000Z",
             "20261004T144000Z", "20261004T150000Z", "20261004T152000Z", "20261004T154000Z"}}));

// Rules that take an expansion long to search, or a long way to walk: each
// fill ends well within its time, by the rule's own end or by the bound on
// one series' occurrences, which is reported.
struct BoundCase {
  const char* What;
  std::string DtStart;
  std::string Rule;
  std::string From;   // a week shown in UTC
  std::string First;  // the first start shown, empty for none
  std::size_t Count;  // starts shown
  bool Cut;           // cut at 500 and reported
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.What; }

class BoundRulesTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BoundRulesTest, EndsByTheRuleOrTheBoundAndSaysSo) {
  const BoundCase& c = GetParam();
  const CalendarSet set = OneSeries(c.DtStart, c.Rule);
  const RangeResult r = set.Events(Day(c.From), 7, {.Zone = "UTC"});
  const std::vector<std::string> starts = Starts(r);
  EXPECT_EQ(starts.size(), c.Count);
  if (!c.First.empty()) {
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front(), c.First);
  }
  ASSERT_EQ(r.Cuts.size(), c.Cut ? 1u : 0u);
  if (c.Cut) {
    EXPECT_EQ(r.Cuts[0].Reason, SeriesCut::Why::TooMany);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, BoundRulesTest,
    ::testing::Values(
        // Every second, started months before: the same 500 each week.
        BoundCase{"every second, a week", ":20260105T090000Z", "FREQ=SECONDLY", "20260104",
                  "20260105T090000Z", 500, true},
        BoundCase{"every second, weeks on", ":20260105T090000Z", "FREQ=SECONDLY", "20260301",
                  "20260301T000000Z", 500, true},
        BoundCase{"every other second, weeks on", ":20260105T090000Z", "FREQ=SECONDLY;INTERVAL=2",
                  "20260301", "20260301T000000Z", 500, true},
        // The 31st on a Monday, Wednesday or Friday: next on Friday 31 July 2026.
        BoundCase{"seconds of a rare day", ":20260101T000000Z",
                  "FREQ=SECONDLY;BYMONTHDAY=31;BYDAY=MO,WE,FR", "20260726", "20260731T000000Z", 500,
                  true},
        BoundCase{"seconds of a rare day, none in the week", ":20260101T000000Z",
                  "FREQ=SECONDLY;BYMONTHDAY=31;BYDAY=MO,WE,FR", "20260802", "", 0, false},
        BoundCase{"seconds of the year's ends", ":20260101T000000Z",
                  "FREQ=SECONDLY;BYYEARDAY=1,-1,366", "20261227", "20261231T000000Z", 500, true},
        BoundCase{"seconds of the year's ends, none in the week", ":20260102T000000Z",
                  "FREQ=SECONDLY;BYYEARDAY=1,-1,366", "20260301", "", 0, false},
        // Ordinals of BYDAY are for monthly and yearly rules: the rule is left
        // out and DTSTART alone is shown, as an event of its own (id "s").
        BoundCase{"hourly on the fifth Monday", ":20260105T090000Z",
                  "FREQ=HOURLY;COUNT=2;BYDAY=5MO", "20260104", "s", 1, false},
        // Minutes from a DATE start: the rule cannot place a time on a date.
        BoundCase{"minutes of a date", ";VALUE=DATE:20260105",
                  "FREQ=MINUTELY;INTERVAL=5;COUNT=30;BYHOUR=9,17", "20260104", "s", 1, false},
        // 100,000 hours from 2020 reach into 2031.
        BoundCase{"hours counted from years before", ":20200101T000000Z",
                  "FREQ=HOURLY;COUNT=100000", "20260104", "20260104T000000Z", 7 * 24, false}));

TEST(RuleProblems, ARuleThatCannotBeExpandedIsNamedAtLoad) {
  for (const auto& [dtstart, rule] : std::vector<std::pair<std::string, std::string>>{
           {":20260105T090000Z", "FREQ=HOURLY;COUNT=2;BYDAY=5MO"},
           {";VALUE=DATE:20260105", "FREQ=MINUTELY;INTERVAL=5;COUNT=30;BYHOUR=9,17"},
           {";VALUE=DATE:20260105", "FREQ=HOURLY"}}) {
    const CalendarSet set = OneSeries(dtstart, rule);
    ASSERT_EQ(set.Problems().size(), 1u) << rule;
    const std::string text = set.Problems()[0].Text();
    EXPECT_EQ(text.rfind("rules:3: VEVENT 'S': RRULE '", 0), 0u) << text;
    EXPECT_NE(text.find("' cannot be used ("), std::string::npos) << text;
    EXPECT_NE(text.find("); left out of the series"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace hebdora::ical::testing
