// SPDX-License-Identifier: MIT
// hebdora-demo as a user runs it: exit codes, messages, the screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/ProgramRun.h"

namespace {

using namespace hebdora::apps_test;

class DemoCli : public ProgramRun {
 protected:
  DemoCli() : ProgramRun("hebdora-demo") {}
};

TEST_F(DemoCli, BadCommandLinesExitTwoNamingTheOptionAndWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"--colour"}, "colour"},
      {{"--quit-after", "soon"}, "--quit-after"},
      {{"--quit-after", "-5"}, "--quit-after"},
      {{"--screenshot"}, "--screenshot"},
      {{"--palette", "sepia"}, "--palette"},
      {{"--week", "2026-13-01"}, "--week"},
      {{"--ics"}, "--ics"},
      {{"--tab", "agenda"}, "--tab"},
      {{"--locale", "xx_Nowhere"}, "--locale"},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args[0];
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args[0] << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args[0] << ": " << r.err;
    EXPECT_TRUE(Files().empty()) << c.args[0];
  }
}

TEST_F(DemoCli, HelpNeedsNoDisplay) {
  // The X11 platform with no display to reach: a window would abort.
  std::vector<std::string> env = {"QT_QPA_PLATFORM=xcb"};
  const std::vector<std::string> dropped = {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (std::none_of(dropped.begin(), dropped.end(),
                     [&](const std::string& d) { return entry.rfind(d, 0) == 0; })) {
      env.push_back(entry);
    }
  }
  const RunResult r = Run({"--help"}, &env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const char* option : {"--screenshot", "--quit-after", "--palette", "--help"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option << " in " << r.out;
  }
}

TEST_F(DemoCli, ScreenshotIsWrittenOrItsAbsenceIsAFailure) {
  RunResult r = Run({"--screenshot", "shot.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto [w, h] = PngSize(ReadFile(dir / "shot.png"));
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  fs::remove(dir / "shot.png");

  // Quitting before the picture is taken is no success.
  r = Run({"--screenshot", "early.png", "--quit-after", "0"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("--quit-after"), std::string::npos) << r.err;
  EXPECT_TRUE(Files().empty());

  // The week view's tab, right to left, in a dark palette.
  r = Run({"--screenshot", "week.png", "--tab", "week", "--locale", "ar_EG", "--palette", "dark"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_GT(PngSize(ReadFile(dir / "week.png")).first, 0);
  fs::remove(dir / "week.png");

  r = Run({"--screenshot", (dir / "missing" / "shot.png").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

#ifdef HEBDORA_DEMO_QUICK
TEST_F(DemoCli, QuickShowsTheWeekViewOfTheQmlModule) {
  RunResult r =
      Run({"--quick", "--screenshot", "quick.png", "--week", "2026-01-07", "--locale", "de_DE"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto [w, h] = PngSize(ReadFile(dir / "quick.png"));
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  fs::remove(dir / "quick.png");

  r = Run({"--quick", "--locale", "xx_nowhere"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--locale"), std::string::npos) << r.err;

  r = Run({"--quick", "--screenshot", "early.png", "--quit-after", "0"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("--quit-after"), std::string::npos) << r.err;
  EXPECT_TRUE(Files().empty());
}
#endif

TEST_F(DemoCli, CalendarsFromTheCommandLineAreOpenedAndWhatCannotBeReadIsTold) {
  {
    std::ofstream f(dir / "work.ics", std::ios::binary);
    f << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VEVENT\r\nUID:a\r\n"
         "DTSTART:20260106T090000\r\nDURATION:PT1H\r\nSUMMARY:A\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  }
  const RunResult r = Run({"--ics", "work.ics", "--ics", "absent.ics", "--week", "2026-01-07",
                           "--screenshot", "shot.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("hebdora-demo: absent.ics: cannot be read"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("work.ics"), std::string::npos) << r.err;
  EXPECT_GT(PngSize(ReadFile(dir / "shot.png")).first, 0);
}

TEST_F(DemoCli, TheWeekViewPrintsOnAnA4PageOfAPdf) {
  RunResult r = Run({"--print-pdf", "week.pdf", "--week", "2026-01-07", "--locale", "de_DE"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto text = ToolOutput("pdftotext " + (dir / "week.pdf").string() + " -");
  ASSERT_TRUE(text) << "pdftotext (poppler-utils) did not run";
  for (const char* title : {"Montag, 5. Januar 2026", "Sonntag, 11. Januar 2026", "Review",
                            "Trip to Lyon", "Dinner with Sam"})
    EXPECT_NE(text->find(title), std::string::npos) << title << "\n" << *text;
  const auto info = ToolOutput("pdfinfo " + (dir / "week.pdf").string());
  ASSERT_TRUE(info);
  EXPECT_NE(info->find("842 x 595"), std::string::npos) << "A4 landscape: " << *info;

  r = Run({"--print-pdf", (dir / "missing" / "week.pdf").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

}  // namespace
