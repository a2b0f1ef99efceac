// SPDX-License-Identifier: MIT
// hebdora-render as a user runs it: files written, exit codes, messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "apps/ProgramRun.h"

namespace {

using namespace hebdora::apps_test;

class RenderCli : public ProgramRun {
 protected:
  RenderCli() : ProgramRun("hebdora-render") {}
};

TEST_F(RenderCli, WritesAPngOfTheRequestedSizeAndPrintsItsPath) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    long width, height;
  } cases[] = {
      {{}, "week.png", 700, 400},
      {{"--size", "320x200", "--out", "small.png"}, "small.png", 320, 200},
      {{"--size=1x1", "--out=dot.png"}, "dot.png", 1, 1},
      {{"--week", "2000-03-01", "--day-start", "6:00", "--day-end", "20:30", "--user", "bob",
        "--size", "1920x1080", "--out", "big.png"},
       "big.png",
       1920,
       1080},
      // Values that look like Qt's own options are the program's.
      {{"--user", "-platform", "--out", "-reverse"}, "-reverse", 700, 400},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args);
    ASSERT_EQ(r.exitCode, 0) << c.file << ": " << r.err;
    EXPECT_EQ(r.out, c.file + "\n");
    EXPECT_EQ(r.err, "");
    const auto [w, h] = PngSize(ReadFile(dir / c.file));
    EXPECT_EQ(w, c.width) << c.file;
    EXPECT_EQ(h, c.height) << c.file;
  }
}

// The pHYs chunk's dots per metre (x, y) of a PNG file; {-1, -1} without one.
std::pair<long, long> PngDotsPerMetre(const std::string& bytes) {
  auto be32 = [&](std::size_t at) {
    long v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const long length = be32(at);
    if (bytes.compare(at + 4, 4, "pHYs") == 0 && at + 16 <= bytes.size()) {
      return {be32(at + 8), be32(at + 12)};
    }
    at += 12 + static_cast<std::size_t>(length);
  }
  return {-1, -1};
}

TEST_F(RenderCli, ScaleDrawsThePngAtThatRatioWithTheMatchingResolution) {
  struct Case {
    std::vector<std::string> args;
    long width, height;
    long dotsPerMetre;  // 96 dpi times the scale
  } cases[] = {
      {{}, 700, 400, 3780},
      {{"--scale", "1.5"}, 1050, 600, 5669},
      {{"--scale", "2", "--size", "350x200"}, 700, 400, 7559},
      {{"--scale=3", "--size", "100x50"}, 300, 150, 11339},
      {{"--scale", "0.25", "--size", "8x4"}, 2, 1, 945},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--out", "scaled.png"});
    const RunResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string png = ReadFile(dir / "scaled.png");
    EXPECT_EQ(PngSize(png), std::make_pair(c.width, c.height)) << args[0];
    EXPECT_EQ(PngDotsPerMetre(png), std::make_pair(c.dotsPerMetre, c.dotsPerMetre)) << args[0];
  }
}

TEST_F(RenderCli, BadCommandLinesExitTwoNamingTheOptionAndWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string named;  // what the one-line message must mention
  } cases[] = {
      {{"--colour", "red"}, "--colour"},
      {{"--week"}, "--week"},
      {{"--week", "2001-02-29"}, "--week"},
      {{"--week", "1.3.2000"}, "--week"},
      {{"--size", "0x400"}, "--size"},
      {{"--size", "700x10001"}, "--size"},
      {{"--size", "700"}, "--size"},
      {{"--size", "99999999999999999999x4"}, "--size"},
      {{"--size", "-7x4"}, "--size"},
      {{"--out"}, "--out"},
      {{"--appointments", "missing.txt"}, "--appointments"},
      {{"--scale", "0"}, "--scale"},
      {{"--scale", "8.5"}, "--scale"},
      {{"--scale", "two"}, "--scale"},
      {{"--scale", "nan"}, "--scale"},
      {{"--scale", "2", "--out", "week.pdf"}, "--scale"},
      {{"--palette", "sepia"}, "--palette"},
      {{"--ics", "missing.ics"}, "--ics"},
      {{"--ics", "a.ics", "--appointments", "b.txt"}, "--appointments"},
      {{"--zone", "Europe/Berlin"}, "--zone"},
      {{"--export-ics", "-", "--out", "-"}, "standard output"},
      // The week view's options, and the classic ones it does not have.
      {{"--view", "agenda"}, "--view"},
      {{"--days", "3"}, "--days"},
      {{"--locale", "de_DE"}, "--locale"},
      {{"--hours", "7-19"}, "--hours"},
      {{"--view", "week", "--days", "0"}, "--days"},
      {{"--view", "week", "--days", "8"}, "--days"},
      {{"--view", "week", "--locale", "de DE"}, "--locale"},
      {{"--view", "week", "--locale", "xx_Nowhere"}, "--locale"},
      {{"--view", "week", "--hours", "19-7"}, "--hours"},
      {{"--view", "week", "--hours", "7"}, "--hours"},
      {{"--view", "week", "--hours", "7-25"}, "--hours"},
      {{"--view", "week", "--hours", "7:5-9"}, "--hours"},
      {{"--view", "week", "--scroll-time", "24:00"}, "--scroll-time"},
      {{"--view", "week", "--scroll-time", "8:00", "--hours", "7-19"}, "--hours"},
      {{"--view", "week", "--user", "ann"}, "--user"},
      {{"--view", "week", "--appointments", "a.txt"}, "--appointments"},
      {{"--view", "week", "--day-start", "7:00"}, "--day-start"},
      {{"--view", "week", "--export-ics", "w.ics"}, "--export-ics"},
      {{"--view", "week", "--scale", "2", "--out", "w.svg"}, "--scale"},
      {{"--view", "week", "--zone", "Mars/Olympus"}, "--zone"},
      {{"--view", "week", "--ics", "missing.ics"}, "--ics"},
      {{"--page", "A4", "--out", "w.pdf"}, "--page"},
      {{"--view", "week", "--page", "A4"}, "--page"},
      {{"--view", "week", "--page", "B5", "--out", "w.pdf"}, "--page"},
      {{"--view", "week", "--page", "A4-sideways", "--out", "w.pdf"}, "--page"},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args);
    const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.exitCode, 2) << what;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << what << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
    EXPECT_TRUE(Files().empty()) << what;
  }
}

TEST_F(RenderCli, PaintErrorsExitOneNamingTheCauseAndWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"--day-start", "9:7x"}, "'9:7x' is not a valid time"},
      {{"--day-end", "25:00"}, "--day-end"},
      {{"--day-start", "12:00", "--day-end", "12:00"}, "--day-start"},  // a day of no minutes
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args[1];
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Files().empty()) << c.args[1];
  }
}

TEST_F(RenderCli, AppointmentFileIsShownAndItsBadLinesAreNamed) {
  {
    std::ofstream f(dir / "week.txt");
    f << "# day\tstart\tend\ttext\tuser\tmisc\n\n2\t9:00\t10:30\tReview\tann\tref 17\n";
  }
  RunResult r = Run({"--appointments", "week.txt", "--out", "a.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(PngSize(ReadFile(dir / "a.png")), std::make_pair(700L, 400L));
  fs::remove(dir / "a.png");

  {
    std::ofstream f(dir / "week.txt");
    f << "2\t9:00\t10:30\tReview\n9\t9:00\t10:00\tBad day\n";
  }
  r = Run({"--appointments", "week.txt", "--out", "b.png"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "b.png"));
}

TEST_F(RenderCli, CalendarsShowTheirWeekInTheZoneAndExportIt) {
  const auto write = [this](const char* name, const std::string& body) {
    std::ofstream f(dir / name, std::ios::binary);
    f << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" << body << "END:VCALENDAR\r\n";
  };
  write("work.ics",
        "BEGIN:VEVENT\r\nUID:standup\r\nDTSTART:20260105T080000Z\r\nDURATION:PT15M\r\n"
        "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\nSUMMARY:Stand-up\r\nEND:VEVENT\r\n");
  // The second event has no start: the file loads, with a warning naming its line.
  write("home.ics",
        "BEGIN:VEVENT\r\nUID:dinner\r\nDTSTART:20260108T190000\r\nDTEND:20260108T210000\r\n"
        "SUMMARY:Dinner\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:nostart\r\nSUMMARY:Lost\r\n"
        "END:VEVENT\r\n");

  RunResult r = Run({"--ics", "work.ics", "--ics", "home.ics", "--week", "2026-01-07", "--zone",
                     "Europe/Berlin", "--out", "w.png", "--export-ics", "w.ics"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "w.ics\nw.png\n");
  EXPECT_NE(r.err.find("warning: 'home.ics':10: VEVENT 'Lost' has no DTSTART"), std::string::npos)
      << r.err;
  EXPECT_EQ(PngSize(ReadFile(dir / "w.png")), std::make_pair(700L, 400L));
  const std::string exported = ReadFile(dir / "w.ics");
  // 8:00 UTC is 9:00 in Berlin in January; floating times stay as written.
  for (const char* line :
       {"DTSTART:20260105T090000\r\nDTEND:20260105T091500\r\nSUMMARY:Stand-up\r\nCATEGORIES:work",
        "DTSTART:20260107T090000\r\nDTEND:20260107T091500\r\nSUMMARY:Stand-up",
        "DTSTART:20260108T190000\r\nDTEND:20260108T210000\r\nSUMMARY:Dinner\r\nCATEGORIES:home"})
    EXPECT_NE(exported.find(line), std::string::npos) << line << "\n" << exported;
  EXPECT_EQ(exported.find("20260112"), std::string::npos) << "only the week asked for";

  // The export alone writes no picture; read back it gives the same week.
  r = Run({"--ics", "w.ics", "--week", "2026-01-04", "--export-ics", "again.ics"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "again.ics\n");
  EXPECT_FALSE(fs::exists(dir / "week.png"));
  const std::string again = ReadFile(dir / "again.ics");
  for (const char* summary : {"SUMMARY:Stand-up", "SUMMARY:Dinner"})
    EXPECT_NE(again.find(summary), std::string::npos) << summary << "\n" << again;

  r = Run({"--ics", "work.ics", "--zone", "Mars/Olympus", "--out", "z.png"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--zone: unknown time zone 'Mars/Olympus'"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "z.png"));

  {
    std::ofstream f(dir / "bin.ics", std::ios::binary);
    f << std::string("\x89PNG\r\n\x1a\n\0\0", 10);
  }
  r = Run({"--ics", "bin.ics"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--ics: 'bin.ics'"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "week.png"));
}

TEST_F(RenderCli, ASeriesCutShortIsSaidOnStandardError) {
  {
    std::ofstream f(dir / "ticks.ics", std::ios::binary);
    f << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:tick\r\n"
         "DTSTART:20260105T090000Z\r\nRRULE:FREQ=SECONDLY\r\nSUMMARY:Tick\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n";
  }
  for (const char* view : {"classic", "week"}) {
    const RunResult r = Run({"--view", view, "--ics", "ticks.ics", "--week", "2026-03-04", "--zone",
                             "UTC", "--out", "t.png"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("hebdora-render: ticks: 'Tick' (tick): more than 500 occurrences in the "
                         "days; the first 500 are shown\n"),
              std::string::npos)
        << view << ": " << r.err;
  }
}

// Printable ASCII and line ends, with the one non-ASCII character the tests
// feed in whole (é) allowed: nothing else of an input may reach the terminal.
bool OnlyPrintable(std::string text) {
  for (std::string::size_type at; (at = text.find("\xC3\xA9")) != std::string::npos;) {
    text.erase(at, 2);
  }
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); });
}

TEST_F(RenderCli, MessagesEscapeWhatIsNotPrintableAndCutLongValues) {
  const std::string huge(100000, '9');
  {
    std::ofstream f(dir / "nul.txt", std::ios::binary);
    f << "1\t8:00\t9:00\n" << std::string("2\t9:00\0x\t10:00\n", 15);
  }
  {
    std::ofstream f(dir / "binary.txt", std::ios::binary);
    f << "\x7f"
         "ELF\x02\x01\x01\x1b[31m\xff\xfe\t8:00\t9:00\n";
  }
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> shown;  // parts the one-line message must hold
  } cases[] = {
      // A NUL no longer ends the message: the reason behind it is kept.
      {{"--appointments", "nul.txt"}, 2, {"line 2", "'9:00\\0x'", "is not a time of day"}},
      {{"--appointments", "binary.txt"},
       2,
       {"line 1", "'\\x7FELF\\x02\\x01\\x01\\x1B[31m\\xFF\\xFE'", "is not a number"}},
      {{"--day-start", "8:0\x01\x1b]0;x\x07\xc3\xa9\xff"},
       1,
       {"--day-start", "'8:0\\x01\\x1B]0;x\\x07\xc3\xa9\\xFF'", "is not a valid time"}},
      {{"--day-start", huge}, 1, {"--day-start", "...' (100000 bytes)", "is not a valid time"}},
      {{"--week", huge}, 2, {"--week", "(100000 bytes)", "is not a date"}},
      {{"--size", "7\r\n0x4"}, 2, {"--size", "'7\\r\\n0x4'"}},
      {{"--colour=r\x1b[2Jd"}, 2, {"unknown option '--colour=r\\x1B[2Jd'"}},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args);
    const std::string what = c.args.back().substr(0, 20);
    EXPECT_EQ(r.exitCode, c.exitCode) << what << ": " << r.err;
    for (const std::string& part : c.shown) {
      EXPECT_NE(r.err.find(part), std::string::npos) << what << ": " << part << " in " << r.err;
    }
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
    EXPECT_LT(r.err.size(), 400u) << what;
    EXPECT_TRUE(OnlyPrintable(r.err)) << what << ": " << r.err;
  }
}

TEST_F(RenderCli, WeekMustLieWithinTheYearsOneTo9999) {
  for (const char* outside : {"9999-12-31", "9999-12-26", "0001-01-01", "0001-01-06"}) {
    const RunResult r = Run({"--week", outside});
    EXPECT_EQ(r.exitCode, 2) << outside << ": " << r.err;
    EXPECT_NE(r.err.find("--week"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("years 1 to 9999"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("0001-01-07 to 9999-12-25"), std::string::npos) << r.err;
    EXPECT_TRUE(Files().empty()) << outside;
  }
  // The first and the last whole weeks are shown.
  for (const char* inside : {"0001-01-07", "0001-01-13", "9999-12-19", "9999-12-25"}) {
    const RunResult r = Run({"--week", inside, "--out", "w.png"});
    EXPECT_EQ(r.exitCode, 0) << inside << ": " << r.err;
    EXPECT_EQ(PngSize(ReadFile(dir / "w.png")), std::make_pair(700L, 400L)) << inside;
  }
}

TEST_F(RenderCli, DayThatCannotBeScaledIsToldInWords) {
  // A zero span fails the paint (exit 1); a day that ends before it starts
  // paints nothing by the hour, which is said but still written.
  RunResult r = Run({"--day-start", "12:00", "--day-end", "12:00:30"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("the day span is zero"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("division"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_TRUE(Files().empty());

  r = Run({"--day-start", "12:00", "--day-end", "9:00", "--out", "back.png"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("--day-end '9:00' is before --day-start '12:00'"), std::string::npos)
      << r.err;
  EXPECT_EQ(PngSize(ReadFile(dir / "back.png")), std::make_pair(700L, 400L));
}

TEST_F(RenderCli, OutputReplacesOnlyRegularFilesAndWritesOtherNodesAsStreams) {
  const std::string png = [&] {
    const RunResult r = Run({"--out", "reference.png"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ReadFile(dir / "reference.png");
  }();
  ASSERT_EQ(PngSize(png), std::make_pair(700L, 400L));

  // Standard output: the picture and nothing else.
  RunResult r = Run({"--out", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, png);

  // A symbolic link (and a chain of two) to a regular file: the target gets
  // the picture, the links stay links.
  { std::ofstream(dir / "old.png") << "old"; }
  fs::create_symlink("old.png", dir / "link.png");
  fs::create_symlink(dir / "link.png", dir / "link2.png");
  for (const char* link : {"link.png", "link2.png"}) {
    fs::remove(dir / "old.png");
    std::ofstream(dir / "old.png") << "old";
    r = Run({"--out", link});
    EXPECT_EQ(r.exitCode, 0) << link << ": " << r.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / link))) << link;
    EXPECT_EQ(ReadFile(dir / "old.png"), png) << link;
  }
  // A dangling link: its target is made, the link kept.
  fs::create_symlink("sub/new.png", dir / "dangling.png");
  fs::create_directory(dir / "sub");
  r = Run({"--out", "dangling.png"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "dangling.png")));
  EXPECT_EQ(ReadFile(dir / "sub" / "new.png"), png);

  // A FIFO with a reader: it stays a FIFO and the reader gets the picture.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::string piped;
  std::thread reader([&] { piped = ReadFile(dir / "pipe"); });
  r = Run({"--out", "pipe"});
  reader.join();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(piped, png);
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));

  // Character devices are written, not replaced, also through a link; a
  // device that refuses the bytes is a failure.
  fs::create_symlink("/dev/null", dir / "null-link");
  for (const std::string& device :
       std::vector<std::string>{"/dev/null", (dir / "null-link").string()}) {
    r = Run({"--out", device});
    EXPECT_EQ(r.exitCode, 0) << device << ": " << r.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
  if (fs::is_character_file("/dev/full")) {
    r = Run({"--out", "/dev/full"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write '/dev/full'"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }

  // A directory is refused and left alone.
  r = Run({"--out", "sub"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot write 'sub'"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
}

TEST_F(RenderCli, AppointmentFileWithAByteOrderMarkOrAnEndlessLine) {
  {
    std::ofstream f(dir / "bom.txt", std::ios::binary);
    f << "\xEF\xBB\xBF"
         "2\t9:00\t10:30\tReview\tann\r\n";
  }
  RunResult r = Run({"--appointments", "bom.txt", "--out", "a.png"});
  EXPECT_EQ(r.exitCode, 0) << r.err;

  // An endless line (/dev/zero) ends at the limit instead of filling memory.
  r = Run({"--appointments", "/dev/zero"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("line 1: longer than the limit of 4096 bytes"), std::string::npos) << r.err;

  r = Run({"--appointments", "."});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("is a directory"), std::string::npos) << r.err;

  // A file above the size limit is refused unread (a sparse file: nothing is written to disk).
  {
    std::ofstream f(dir / "huge.txt", std::ios::binary);
    f << "# 100 MB of nothing\n";
  }
  fs::resize_file(dir / "huge.txt", 100u << 20);
  r = Run({"--appointments", "huge.txt"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--appointments: 'huge.txt' is 104857600 bytes, more than the limit of "
                       "4194304"),
            std::string::npos)
      << r.err;
}

TEST_F(RenderCli, WeekViewDrawsTheSampleCalendarsOrTheGivenOnesInEachFormat) {
  // The sample's week, in German, five days, as a PNG at twice the size.
  RunResult r = Run({"--view", "week", "--week", "2026-01-07", "--locale", "de_DE", "--days", "5",
                     "--hours", "7-19", "--scale", "2", "--size", "900x600", "--out", "w.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "w.png\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(PngSize(ReadFile(dir / "w.png")), std::make_pair(1800L, 1200L));

  // As vectors: the texts are texts.
  r = Run({"--view", "week", "--week", "2026-01-07", "--locale", "en_GB", "--scroll-time", "7:00",
           "--size", "1400x900", "--out", "w.svg"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string svg = ReadFile(dir / "w.svg");
  for (const char* text : {"Release", "Trip to Lyon", "Gym", "Family visit"})
    EXPECT_NE(svg.find(text), std::string::npos) << text;

  // One day: the first of the week (Monday in Britain) alone.
  r = Run({"--view", "week", "--week", "2026-01-08", "--locale", "en_GB", "--days", "1",
           "--scroll-time", "7:00", "--out", "day.svg"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string day = ReadFile(dir / "day.svg");
  EXPECT_NE(day.find("Sprint planning"), std::string::npos);
  EXPECT_EQ(day.find("Release"), std::string::npos) << "Thursday's";

  {
    std::ofstream f(dir / "work.ics", std::ios::binary);
    f << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:x\r\n"
         "DTSTART:20260106T080000Z\r\nDURATION:PT2H\r\nSUMMARY:Board\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n";
  }
  r = Run({"--view", "week", "--ics", "work.ics", "--week", "2026-01-07", "--zone", "Europe/Berlin",
           "--out", "w.pdf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto text = ToolOutput("pdftotext " + (dir / "w.pdf").string() + " -");
  ASSERT_TRUE(text) << "pdftotext (poppler-utils) did not run";
  EXPECT_NE(text->find("Board"), std::string::npos) << *text;
  EXPECT_EQ(text->find("Stand-up"), std::string::npos) << "calendars instead of the sample";

  // Printed on an A4 page: laid out for it, every title of the sample there.
  r = Run({"--view", "week", "--week", "2026-01-07", "--locale", "en_GB", "--page", "A4", "--out",
           "page.pdf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto page = ToolOutput("pdftotext " + (dir / "page.pdf").string() + " -");
  ASSERT_TRUE(page);
  for (const char* title : {"Monday, 5 January 2026", "Sunday, 11 January 2026", "Stand-up",
                            "Review", "Sprint planning", "Workshop", "Interview", "Trip to Lyon",
                            "Night train", "Family visit", "Gym"})
    EXPECT_NE(page->find(title), std::string::npos) << title << "\n" << *page;
  const auto size = ToolOutput("pdfinfo " + (dir / "page.pdf").string());
  ASSERT_TRUE(size);
  EXPECT_NE(size->find("842 x 595"), std::string::npos) << *size;
}

TEST_F(RenderCli, ClassicViewIsTheDefaultAndUnchanged) {
  ASSERT_EQ(Run({"--week", "2026-01-07", "--out", "a.png"}).exitCode, 0);
  ASSERT_EQ(Run({"--view", "classic", "--week", "2026-01-07", "--out", "b.png"}).exitCode, 0);
  EXPECT_EQ(ReadFile(dir / "a.png"), ReadFile(dir / "b.png"));
}

TEST_F(RenderCli, HelpDescribesTheOptions) {
  const RunResult r = Run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option :
       {"--week", "--size", "--day-start", "--day-end", "--user", "--out", "--appointments",
        "--view", "--locale", "--days", "--scroll-time", "--hours", "--page"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  EXPECT_TRUE(Files().empty());
}

}  // namespace
