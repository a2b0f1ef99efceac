// SPDX-License-Identifier: MIT
// iCalendar calendars: loading against libical's parser alone, filling and
// painting one week, and the memory a loaded set holds.
//
// Every case reads a generated calendar of N events (N = 1,000, 10,000,
// 100,000): nine in ten single events spread over the five years 2024-2028
// (floating, UTC, and in four zones, one of them from the file's own
// VTIMEZONE), one in ten recurring with varied rules (DAILY with COUNT, WEEKLY
// with BYDAY and INTERVAL, MONTHLY by day of the month and by 2TU / -1FR,
// YEARLY, UNTIL, no end; some with EXDATEs and an overridden occurrence).
//
// BM_LibicalParse/N: the file read and parsed by icalparser_parse_string, the
//   tree freed: the floor of any loader on libical.
// BM_Load/N: CalendarSet::AddFile on the same file (read, parse, our events
//   taken out, the tree freed); freeing the set afterwards is not timed.
//   Load / parse is printed at the end.
// BM_FillWeek/N: FillWeek of one week (the 52 weeks of 2026 in turn, as a
//   user steps through them) on a 700x400 control bound to a Qt image host,
//   the paint included. The counter "boxes" is the week's appointments.
// BM_FillWeekFirst/N: the same on a set that has filled no week before (the
//   load is not timed): the first week shown after a load.
// BM_Events/N: CalendarSet::Events of one week (the 52 weeks of 2026 in
//   turn), as the week view's model asks for it: no control, no paint.
// BM_AddTexts/N: N texts of one event each (N = 500 to 10,000) added to a new
//   set by AddText, as a CalDAV calendar of N resources is, then the events
//   of one week read once (the first read puts the events in order); freeing
//   the set is not timed.
// BM_MoveEvent/N: CalendarSet::MoveEvent of one event by an hour and back,
//   in turn: one edit, its source loaded again from the edited text.
// Before the benchmarks the program loads each file in a child process and
// prints the memory the set holds once loaded (heap in use after the load
// minus before) and the peak resident size during the load, against the
// file's size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libical/ical.h>
}

#include <QFont>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hebdora/Hebdora.h"
#include "hebdora/ical/Calendar.h"
#include "hebdora/qt/driver/QtImageHost.h"
#include "hebdora/qt/driver/QtRasterDevice.h"
#include "vcl50/SysUtils.h"

namespace {

namespace fs = std::filesystem;

// A small deterministic generator, so that every run reads the same files.
struct Random {
  std::uint64_t state;
  std::uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
};

const char* const kZoneNames[] = {"Europe/Berlin", "America/New_York", "Asia/Tokyo"};

std::string Stamp(int year, int month, int day, int hour, int minute) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d00", year, month, day, hour, minute);
  return text;
}

std::string GenerateCalendar(int events) {
  Random random{static_cast<std::uint64_t>(events)};
  std::ostringstream out;
  out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Hebdora bench//EN\r\n"
         "X-WR-CALNAME:Bench\r\nCOLOR:turquoise\r\n"
         "BEGIN:VTIMEZONE\r\nTZID:Own/Zone\r\n"
         "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
         "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
         "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
         "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
  static const char* const kRules[] = {
      "FREQ=DAILY;COUNT=10",
      "FREQ=WEEKLY;BYDAY=MO,WE,FR",
      "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;COUNT=40",
      "FREQ=MONTHLY;BYMONTHDAY=15",
      "FREQ=MONTHLY;BYDAY=2TU",
      "FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20281231T235959Z",
      "FREQ=YEARLY",
      "FREQ=DAILY;INTERVAL=3;UNTIL=20270630T000000Z",
      "FREQ=WEEKLY;BYDAY=SA",
      "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=1,16;COUNT=24",
  };
  for (int i = 0; i < events; ++i) {
    const int year = 2024 + random.Below(5);
    const int month = 1 + random.Below(12);
    const int day = 1 + random.Below(28);
    const int hour = 7 + random.Below(11);
    const int minute = 15 * random.Below(4);
    const int length = 15 * (1 + random.Below(12));
    const bool recurring = i % 10 == 9;
    out << "BEGIN:VEVENT\r\nUID:event-" << i << "@bench.example\r\n"
        << "DTSTAMP:20240101T000000Z\r\n";
    std::string start = Stamp(year, month, day, hour, minute);
    switch (random.Below(6)) {
      case 0:
        out << "DTSTART:" << start << "\r\n";
        break;
      case 1:
        out << "DTSTART:" << start << "Z\r\n";
        break;
      case 2:
        out << "DTSTART;TZID=Own/Zone:" << start << "\r\n";
        break;
      default:
        out << "DTSTART;TZID=" << kZoneNames[random.Below(3)] << ":" << start << "\r\n";
        break;
    }
    if (random.Below(2) == 0) {
      out << "DURATION:PT" << length << "M\r\n";
    } else {
      out << "DURATION:PT" << length / 60 << "H" << length % 60 << "M\r\n";
    }
    out << "SUMMARY:Event " << i << " of the bench calendar\r\n";
    if (random.Below(3) == 0) out << "CATEGORIES:Work,Bench\r\n";
    if (recurring) {
      const int rule = (i / 10) % 10;
      out << "RRULE:" << kRules[rule] << "\r\n";
      if (rule == 1 || rule == 8) {
        for (int x = 1; x <= 3; ++x)
          out << "EXDATE:" << Stamp(year, month, std::min(28, day + 7 * x), hour, minute)
              << (start.back() == 'Z' ? "Z" : "") << "\r\n";
      }
    }
    out << "END:VEVENT\r\n";
  }
  out << "END:VCALENDAR\r\n";
  return out.str();
}

// The generated file of a case, written once per run under the temporary directory.
const std::string& CalendarFile(int events) {
  static std::map<int, std::string> files;
  auto found = files.find(events);
  if (found != files.end()) return found->second;
  const fs::path path = fs::temp_directory_path() / ("hebdora-bench-" + std::to_string(::getpid()) +
                                                     "-" + std::to_string(events) + ".ics");
  std::ofstream(path, std::ios::binary) << GenerateCalendar(events);
  return files.emplace(events, path.string()).first->second;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void BM_LibicalParse(benchmark::State& state) {
  const std::string& path = CalendarFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const std::string text = ReadFile(path);
    icalcomponent* root = icalparser_parse_string(text.c_str());
    benchmark::DoNotOptimize(root);
    icalcomponent_free(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(path)));
}

void BM_Load(benchmark::State& state) {
  const std::string& path = CalendarFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto set = std::make_unique<hebdora::ical::CalendarSet>();
    if (!set->AddFile(path)) state.SkipWithError("the calendar did not load");
    benchmark::DoNotOptimize(set->EventCount());
    // Freeing the set is not part of the load (libical's tree is freed within it).
    state.PauseTiming();
    set.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(path)));
}

// A 700 x 400 week drawn through the Qt raster driver onto an image host, as
// a widget would show it; the process driver is restored afterwards. The week
// goes before its host, as the members are destroyed in reverse order.
struct ShownWeek {
  ShownWeek() : previous(vcl::SetGraphicsDriver(std::make_shared<vclqt::QtGraphicsDriver>())) {
    week.Font().Name = "DejaVu Sans";
    week.SetBounds(0, 0, 700, 400);
    host.bind(week);
  }
  ~ShownWeek() { vcl::SetGraphicsDriver(previous); }
  ShownWeek(const ShownWeek&) = delete;
  ShownWeek& operator=(const ShownWeek&) = delete;

  std::shared_ptr<vcl::TGraphicsDriver> previous;
  vclqt::QtImageHost host;
  hebdora::THebdora week{nullptr};
};

void BM_FillWeek(benchmark::State& state) {
  const std::string& path = CalendarFile(static_cast<int>(state.range(0)));
  hebdora::ical::CalendarSet set;
  set.AddFile(path);
  {
    ShownWeek shown;
    hebdora::THebdora& week = shown.week;
    const vcl::TDateTime first = vcl::EncodeDate(2026, 1, 7);
    const hebdora::ical::FillOptions options{.Zone = "Europe/Berlin"};
    set.FillWeek(week, first, options);  // sizes the bitmap, loads the zones
    int n = 0;
    std::size_t boxes = 0;
    for (auto _ : state) {
      boxes += set.FillWeek(week, first + 7 * (n++ % 52), options).Appointments;
    }
    state.counters["boxes"] =
        benchmark::Counter(static_cast<double>(boxes) / static_cast<double>(state.iterations()));
  }
}

void BM_FillWeekFirst(benchmark::State& state) {
  const std::string& path = CalendarFile(static_cast<int>(state.range(0)));
  {
    ShownWeek shown;
    hebdora::THebdora& week = shown.week;
    const hebdora::ical::FillOptions options{.Zone = "Europe/Berlin"};
    const vcl::TDateTime warm = vcl::EncodeDate(2023, 1, 4);
    int n = 0;
    std::size_t boxes = 0;
    for (auto _ : state) {
      state.PauseTiming();
      auto set = std::make_unique<hebdora::ical::CalendarSet>();
      set->AddFile(path);
      set->FillWeek(week, warm, options);  // a week before every event: zones and bitmap only
      state.ResumeTiming();
      boxes +=
          set->FillWeek(week, vcl::EncodeDate(2026, 1, 7) + 7 * (n++ % 52), options).Appointments;
      state.PauseTiming();
      set.reset();
      state.ResumeTiming();
    }
    state.counters["boxes"] =
        benchmark::Counter(static_cast<double>(boxes) / static_cast<double>(state.iterations()));
  }
}

// The days of one week as dated events (the 52 weeks of 2026 in turn), as
// the week view's model asks for them; no control and no paint.
void BM_Events(benchmark::State& state) {
  const std::string& path = CalendarFile(static_cast<int>(state.range(0)));
  hebdora::ical::CalendarSet set;
  set.AddFile(path);
  const hebdora::ical::RangeOptions options{.Zone = "Europe/Berlin"};
  const std::chrono::local_days first{std::chrono::year{2026} / 1 / 4};
  set.Events(first, 7, options);  // loads the zones
  int n = 0;
  std::size_t events = 0;
  for (auto _ : state) {
    events += set.Events(first + std::chrono::days{7 * (n++ % 52)}, 7, options).Events.size();
  }
  state.counters["events"] =
      benchmark::Counter(static_cast<double>(events) / static_cast<double>(state.iterations()));
}

// One move of an event of the week of 12 January 2026 by an hour and back,
// in turn: what a drag in the week view costs the calendar (the component
// written anew, the source loaded again from its text). The first edit, which
// reads the file again and cuts it into its components, is not timed.
void BM_MoveEvent(benchmark::State& state) {
  const std::string& path = CalendarFile(static_cast<int>(state.range(0)));
  hebdora::ical::CalendarSet set;
  set.AddFile(path);
  const std::chrono::local_days first{std::chrono::year{2026} / 1 / 12};
  const hebdora::ical::RangeOptions options{.Zone = "Europe/Berlin"};
  hebdora::agenda::Event moved;
  for (const auto& e : set.Events(first, 7, options).Events) {
    if (!e.allDay && e.id.find('/') == std::string::npos) {
      moved = e;
      break;
    }
  }
  if (moved.id.empty()) {
    state.SkipWithError("no single timed event in the week");
    return;
  }
  int n = 0;
  const auto move = [&] {
    const auto shift = std::chrono::hours{n++ % 2 == 0 ? 1 : 0};
    set.MoveEvent(moved.id, moved.start + shift, moved.end + shift, false,
                  hebdora::ical::EditScope::ThisOccurrence, "Europe/Berlin");
  };
  move();
  for (auto _ : state) move();
}

void BM_AddTexts(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Random random{static_cast<std::uint64_t>(count)};
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    const int day = 1 + random.Below(28);
    const int hour = 7 + random.Below(11);
    std::ostringstream out;
    out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Hebdora bench//EN\r\n"
        << "BEGIN:VEVENT\r\nUID:text-" << i << "@bench.example\r\n"
        << "DTSTAMP:20240101T000000Z\r\nDTSTART:" << Stamp(2026, 1 + random.Below(12), day, hour, 0)
        << "Z\r\nDURATION:PT1H\r\nSUMMARY:Event " << i << "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    texts.push_back(out.str());
  }
  const hebdora::ical::RangeOptions options{.Zone = "UTC"};
  const std::chrono::local_days first{std::chrono::year{2026} / 3 / 2};
  for (auto _ : state) {
    auto set = std::make_unique<hebdora::ical::CalendarSet>();
    for (int i = 0; i < count; ++i) {
      if (!set->AddText(texts[static_cast<std::size_t>(i)], "r" + std::to_string(i)))
        state.SkipWithError("a text did not load");
    }
    benchmark::DoNotOptimize(set->Events(first, 7, options).Events.size());
    state.PauseTiming();
    set.reset();
    state.ResumeTiming();
  }
}

void Cases(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 10000, 100000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_LibicalParse)->Apply(Cases);
BENCHMARK(BM_Load)->Apply(Cases);
BENCHMARK(BM_FillWeek)->Apply(Cases);
BENCHMARK(BM_FillWeekFirst)->Apply(Cases)->Iterations(8);
BENCHMARK(BM_Events)->Apply(Cases);
BENCHMARK(BM_MoveEvent)->Apply(Cases);
BENCHMARK(BM_AddTexts)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

long StatusKilobytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return 0;
}

// In a child of its own, so that the peak belongs to this load alone.
void ReportMemory(int events) {
  const std::string& path = CalendarFile(events);
  const double size = static_cast<double>(fs::file_size(path));
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    const std::size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    const long peakBefore = StatusKilobytes("VmHWM");
    const long rssBefore = StatusKilobytes("VmRSS");
    auto set = std::make_unique<hebdora::ical::CalendarSet>();
    set->AddFile(path);
    const std::size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
    const long peak = StatusKilobytes("VmHWM");
    const double held = static_cast<double>(after - before);
    const double peakGrowth = static_cast<double>(peak - std::max(peakBefore, rssBefore)) * 1024;
    std::printf(
        "memory %6d events: file %7.2f MB, held once loaded %7.2f MB (%.2fx the file), "
        "peak resident growth %7.2f MB (%.2fx)\n",
        events, size / 1e6, held / 1e6, held / size, peakGrowth / 1e6, peakGrowth / size);
    std::fflush(stdout);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
}

// Load / parse per case at the end (the medians when run with repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // One time per case: the run itself, or the median of its repetitions.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      const std::string name = run.run_name.str();
      if (median || times_.count(name) == 0) times_[name] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, time] : times_) {
      if (name.rfind("BM_Load/", 0) != 0) continue;
      const auto parse = times_.find("BM_LibicalParse/" + name.substr(8));
      if (parse == times_.end()) continue;
      std::printf("load / libical parse %-8s %.2f\n", name.substr(8).c_str(), time / parse->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  // Before Qt starts any thread: the memory is measured in forked children.
  for (int n : {1000, 10000, 100000}) ReportMemory(n);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (int n : {1000, 10000, 100000}) fs::remove(CalendarFile(n));
  return 0;
}
