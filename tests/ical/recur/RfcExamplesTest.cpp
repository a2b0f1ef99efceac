// SPDX-License-Identifier: MIT
// The RRULE examples of RFC 5545, section 3.8.5.3, with the dates the RFC
// lists. The RFC's series are in America/New_York with UTC UNTILs; here they
// are wall-clock series, so each UNTIL is the RFC's converted to New York time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecurTestSupport.h"

namespace hebdora::ical::recur::testing {
namespace {

struct Example {
  const char* title;
  const char* dtstart;
  const char* rule;
  // Dates at DTSTART's time of day: "19970902", or "19970902-11" for the days
  // 2 to 11 of that month; or a full stamp "19970902T091500".
  const char* expected;
  // True where the series goes on past the listed dates: only the first ones
  // are compared.
  bool open = false;
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.title << " (" << e.rule << ")"; }

std::vector<std::string> Dates(const std::string& dtstart, const std::string& list) {
  const std::string time = dtstart.size() > 8 ? dtstart.substr(8) : "T000000";
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find(' ', at);
    if (end == std::string::npos) end = list.size();
    const std::string token = list.substr(at, end - at);
    at = end + 1;
    if (token.empty()) continue;
    if (token.size() > 8 && token[8] == 'T') {
      out.push_back(token);
    } else if (token.size() > 8 && token[8] == '-') {
      const int first = std::stoi(token.substr(6, 2)), last = std::stoi(token.substr(9));
      for (int d = first; d <= last; ++d) {
        char day[3];
        std::snprintf(day, sizeof day, "%02d", d);
        out.push_back(token.substr(0, 6) + day + time);
      }
    } else {
      out.push_back(token + time);
    }
  }
  return out;
}

class RfcExamples : public ::testing::TestWithParam<Example> {};

TEST_P(RfcExamples, ExpandAsTheRfcLists) {
  const Example& e = GetParam();
  const Rule rule = MustParse(e.rule);
  const std::vector<std::string> expected = Dates(e.dtstart, e.expected);
  const LocalTime start = Wall(e.dtstart);
  const std::size_t limit = e.open ? expected.size() : 100000;
  const Expanded got = Collect(kExpand, rule, start, start, kEndOfTime(), limit);
  EXPECT_EQ(got.outcome, Outcome::Complete);
  EXPECT_EQ(got.starts, expected);
  // The plain walk gives the same.
  EXPECT_EQ(Collect(kFullWalk, rule, start, start, kEndOfTime(), limit).starts, expected);
}

// Every RRULE example of the RFC, in its order.
const Example kExamples[] = {
    {"Daily for 10 occurrences", "19970902T090000", "FREQ=DAILY;COUNT=10", "19970902-11"},
    {"Daily until December 24, 1997", "19970902T090000", "FREQ=DAILY;UNTIL=19971223T190000",
     "19970902-30 19971001-31 19971101-30 19971201-23"},
    {"Every other day, forever", "19970902T090000", "FREQ=DAILY;INTERVAL=2",
     "19970902 19970904 19970906 19970908 19970910 19970912 19970914 19970916 19970918 19970920 "
     "19970922 19970924 19970926 19970928 19970930 19971002 19971004",
     true},
    {"Every 10 days, 5 occurrences", "19970902T090000", "FREQ=DAILY;INTERVAL=10;COUNT=5",
     "19970902 19970912 19970922 19971002 19971012"},
    {"Every day in January, for 3 years (yearly)", "19980101T090000",
     "FREQ=YEARLY;UNTIL=20000131T090000;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA",
     "19980101-31 19990101-31 20000101-31"},
    {"Every day in January, for 3 years (daily)", "19980101T090000",
     "FREQ=DAILY;UNTIL=20000131T090000;BYMONTH=1", "19980101-31 19990101-31 20000101-31"},
    {"Weekly for 10 occurrences", "19970902T090000", "FREQ=WEEKLY;COUNT=10",
     "19970902 19970909 19970916 19970923 19970930 19971007 19971014 19971021 19971028 "
     "19971104"},
    {"Weekly until December 24, 1997", "19970902T090000", "FREQ=WEEKLY;UNTIL=19971223T190000",
     "19970902 19970909 19970916 19970923 19970930 19971007 19971014 19971021 19971028 19971104 "
     "19971111 19971118 19971125 19971202 19971209 19971216 19971223"},
    {"Every other week, forever", "19970902T090000", "FREQ=WEEKLY;INTERVAL=2;WKST=SU",
     "19970902 19970916 19970930 19971014 19971028 19971111 19971125 19971209 19971223 19980106 "
     "19980120 19980203 19980217",
     true},
    {"Weekly on Tuesday and Thursday for five weeks (until)", "19970902T090000",
     "FREQ=WEEKLY;UNTIL=19971006T200000;WKST=SU;BYDAY=TU,TH",
     "19970902 19970904 19970909 19970911 19970916 19970918 19970923 19970925 19970930 19971002"},
    {"Weekly on Tuesday and Thursday for five weeks (count)", "19970902T090000",
     "FREQ=WEEKLY;COUNT=10;WKST=SU;BYDAY=TU,TH",
     "19970902 19970904 19970909 19970911 19970916 19970918 19970923 19970925 19970930 19971002"},
    {"Every other week on Monday, Wednesday and Friday until December 24, 1997", "19970901T090000",
     "FREQ=WEEKLY;INTERVAL=2;UNTIL=19971223T190000;WKST=SU;BYDAY=MO,WE,FR",
     "19970901 19970903 19970905 19970915 19970917 19970919 19970929 19971001 19971003 19971013 "
     "19971015 19971017 19971027 19971029 19971031 19971110 19971112 19971114 19971124 19971126 "
     "19971128 19971208 19971210 19971212 19971222"},
    {"Every other week on Tuesday and Thursday, for 8 occurrences", "19970902T090000",
     "FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH",
     "19970902 19970904 19970916 19970918 19970930 19971002 19971014 19971016"},
    {"Monthly on the first Friday for 10 occurrences", "19970905T090000",
     "FREQ=MONTHLY;COUNT=10;BYDAY=1FR",
     "19970905 19971003 19971107 19971205 19980102 19980206 19980306 19980403 19980501 "
     "19980605"},
    {"Monthly on the first Friday until December 24, 1997", "19970905T090000",
     "FREQ=MONTHLY;UNTIL=19971223T190000;BYDAY=1FR", "19970905 19971003 19971107 19971205"},
    {"Every other month on the first and last Sunday, for 10 occurrences", "19970907T090000",
     "FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU",
     "19970907 19970928 19971102 19971130 19980104 19980125 19980301 19980329 19980503 "
     "19980531"},
    {"Monthly on the second-to-last Monday, for 6 months", "19970922T090000",
     "FREQ=MONTHLY;COUNT=6;BYDAY=-2MO", "19970922 19971020 19971117 19971222 19980119 19980216"},
    {"Monthly on the third-to-the-last day, forever", "19970928T090000",
     "FREQ=MONTHLY;BYMONTHDAY=-3", "19970928 19971029 19971128 19971229 19980129 19980226", true},
    {"Monthly on the 2nd and 15th, for 10 occurrences", "19970902T090000",
     "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15",
     "19970902 19970915 19971002 19971015 19971102 19971115 19971202 19971215 19980102 "
     "19980115"},
    {"Monthly on the first and last day, for 10 occurrences", "19970930T090000",
     "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1",
     "19970930 19971001 19971031 19971101 19971130 19971201 19971231 19980101 19980131 "
     "19980201"},
    {"Every 18 months on the 10th to 15th, for 10 occurrences", "19970910T090000",
     "FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15", "19970910-15 19990310-13"},
    {"Every Tuesday, every other month", "19970902T090000", "FREQ=MONTHLY;INTERVAL=2;BYDAY=TU",
     "19970902 19970909 19970916 19970923 19970930 19971104 19971111 19971118 19971125 "
     "19980106 19980113 19980120 19980127 19980303 19980310 19980317 19980324 19980331",
     true},
    {"Yearly in June and July for 10 occurrences", "19970610T090000",
     "FREQ=YEARLY;COUNT=10;BYMONTH=6,7",
     "19970610 19970710 19980610 19980710 19990610 19990710 20000610 20000710 20010610 "
     "20010710"},
    {"Every other year on January, February and March, for 10 occurrences", "19970310T090000",
     "FREQ=YEARLY;INTERVAL=2;COUNT=10;BYMONTH=1,2,3",
     "19970310 19990110 19990210 19990310 20010110 20010210 20010310 20030110 20030210 "
     "20030310"},
    {"Every third year on the 1st, 100th and 200th day, for 10 occurrences", "19970101T090000",
     "FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200",
     "19970101 19970410 19970719 20000101 20000409 20000718 20030101 20030410 20030719 "
     "20060101"},
    {"Every 20th Monday of the year, forever", "19970519T090000", "FREQ=YEARLY;BYDAY=20MO",
     "19970519 19980518 19990517", true},
    {"Monday of week number 20, forever", "19970512T090000", "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO",
     "19970512 19980511 19990517", true},
    {"Every Thursday in March, forever", "19970313T090000", "FREQ=YEARLY;BYMONTH=3;BYDAY=TH",
     "19970313 19970320 19970327 19980305 19980312 19980319 19980326 19990304 19990311 "
     "19990318 19990325",
     true},
    {"Every Thursday, but only during June, July and August, forever", "19970605T090000",
     "FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8",
     "19970605 19970612 19970619 19970626 19970703 19970710 19970717 19970724 19970731 "
     "19970807 19970814 19970821 19970828 19980604 19980611 19980618 19980625 19980702 "
     "19980709 19980716 19980723 19980730 19980806 19980813 19980820 19980827 19990603 "
     "19990610 19990617 19990624 19990701 19990708 19990715 19990722 19990729 19990805 "
     "19990812 19990819 19990826",
     true},
    // The RFC excludes DTSTART with an EXDATE; here it is the first start.
    {"Every Friday the 13th, forever", "19970902T090000", "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13",
     "19970902 19980213 19980313 19981113 19990813 20001013", true},
    {"The first Saturday that follows the first Sunday of the month, forever", "19970913T090000",
     "FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13",
     "19970913 19971011 19971108 19971213 19980110 19980207 19980307 19980411 19980509 "
     "19980613",
     true},
    {"Every 4 years, the first Tuesday after a Monday in November, forever", "19961105T090000",
     "FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8",
     "19961105 20001107 20041102", true},
    {"The third instance of Tuesday, Wednesday or Thursday, for the next 3 months",
     "19970904T090000", "FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3",
     "19970904 19971007 19971106"},
    {"The second-to-last weekday of the month", "19970929T090000",
     "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2",
     "19970929 19971030 19971127 19971230 19980129 19980226 19980330", true},
    // UNTIL as the RFC's errata 3883 corrects it: 5:00 PM New York.
    {"Every 3 hours from 9:00 AM to 5:00 PM on a specific day", "19970902T090000",
     "FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T170000",
     "19970902T090000 19970902T120000 19970902T150000"},
    {"Every 15 minutes for 6 occurrences", "19970902T090000", "FREQ=MINUTELY;INTERVAL=15;COUNT=6",
     "19970902T090000 19970902T091500 19970902T093000 19970902T094500 19970902T100000 "
     "19970902T101500"},
    {"Every hour and a half for 4 occurrences", "19970902T090000",
     "FREQ=MINUTELY;INTERVAL=90;COUNT=4",
     "19970902T090000 19970902T103000 19970902T120000 19970902T133000"},
    {"Every 20 minutes from 9:00 AM to 4:40 PM every day (daily)", "19970902T090000",
     "FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40",
     "19970902T090000 19970902T092000 19970902T094000 19970902T100000 19970902T102000 "
     "19970902T104000 19970902T110000 19970902T112000 19970902T114000 19970902T120000 "
     "19970902T122000 19970902T124000 19970902T130000 19970902T132000 19970902T134000 "
     "19970902T140000 19970902T142000 19970902T144000 19970902T150000 19970902T152000 "
     "19970902T154000 19970902T160000 19970902T162000 19970902T164000 19970903T090000 "
     "19970903T092000",
     true},
    {"Every 20 minutes from 9:00 AM to 4:40 PM every day (minutely)", "19970902T090000",
     "FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16",
     "19970902T090000 19970902T092000 19970902T094000 19970902T100000 19970902T102000 "
     "19970902T104000 19970902T110000 19970902T112000 19970902T114000 19970902T120000 "
     "19970902T122000 19970902T124000 19970902T130000 19970902T132000 19970902T134000 "
     "19970902T140000 19970902T142000 19970902T144000 19970902T150000 19970902T152000 "
     "19970902T154000 19970902T160000 19970902T162000 19970902T164000 19970903T090000 "
     "19970903T092000",
     true},
    {"WKST=MO changes the weeks of INTERVAL=2", "19970805T090000",
     "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO", "19970805 19970810 19970819 19970824"},
    {"WKST=SU changes the weeks of INTERVAL=2", "19970805T090000",
     "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU", "19970805 19970817 19970819 19970831"},
    {"Invalid dates (February 30) are skipped", "20070115T090000",
     "FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5", "20070115 20070130 20070215 20070315 20070330"},
};

INSTANTIATE_TEST_SUITE_P(Rfc5545, RfcExamples, ::testing::ValuesIn(kExamples));

}  // namespace
}  // namespace hebdora::ical::recur::testing
