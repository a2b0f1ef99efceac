// SPDX-License-Identifier: MIT
// hebdora-render --caldav and hebdora-demo --caldav against Radicale on the
// loopback interface: the week of a server's calendars painted and
// exported, and the password kept out of everything the programs write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DavServers.h"
#include "apps/ProgramRun.h"

namespace hebdora::caldavtest {
namespace {

namespace fs = std::filesystem;
using apps_test::ProgramRun;
using apps_test::ReadFile;
using apps_test::RunResult;

// A program run against a Radicale with one calendar of one event.
class CalDavProgram : public ProgramRun {
 protected:
  explicit CalDavProgram(const char* name) : ProgramRun(name) {}
  void SetUp() override {
    ProgramRun::SetUp();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    server = std::make_unique<DavServer>(ServerKind::Radicale);
    ASSERT_TRUE(server->start()) << server->error().toStdString();
    Http("PROPFIND", server->root(), {}, {{"Depth", "0"}}, server->user(), server->password());
    ASSERT_TRUE(server->makeCalendar(QStringLiteral("Team"), QStringLiteral("#3366CCFF")))
        << server->error().toStdString();
    const QByteArray event =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Hebdora tests//EN\r\nBEGIN:VEVENT\r\n"
        "UID:planning\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Planning\r\n"
        "DTSTART:20260114T100000Z\r\nDTEND:20260114T113000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    ASSERT_EQ(Http("PUT", server->calendar().resolved(QUrl(QStringLiteral("planning.ics"))), event,
                   {}, server->user(), server->password())
                      .status /
                  100,
              2);
    std::ofstream(dir / "password") << server->password().toStdString() << '\n';
    std::ofstream(dir / "wrong") << "not-the-password\n";
  }

  std::vector<std::string> Account(const char* passwordFile = "password") {
    return {"--caldav",        server->root().toString().toStdString(),
            "--user",          server->user().toStdString(),
            "--password-file", passwordFile};
  }

  // Nothing the program wrote shows the password.
  void ExpectNoPassword(const RunResult& r) {
    const std::string password = server->password().toStdString();
    EXPECT_EQ(r.out.find(password), std::string::npos);
    EXPECT_EQ(r.err.find(password), std::string::npos);
    for (const auto& file : Files()) {
      if (file.filename() != "password") {
        EXPECT_EQ(ReadFile(file).find(password), std::string::npos) << file;
      }
    }
  }

  std::unique_ptr<DavServer> server;
};

class RenderCalDav : public CalDavProgram {
 protected:
  RenderCalDav() : CalDavProgram("hebdora-render") {}
};

class DemoCalDav : public CalDavProgram {
 protected:
  DemoCalDav() : CalDavProgram("hebdora-demo") {}
};

TEST_F(RenderCalDav, PaintsAndExportsTheWeekOfTheServersCalendars) {
  auto args = Account();
  args.insert(args.end(), {"--week", "2026-01-14", "--zone", "UTC", "--export-ics", "week.ics",
                           "--out", "classic.png"});
  const RunResult classic = Run(args);
  ASSERT_EQ(classic.exitCode, 0) << classic.err;
  EXPECT_TRUE(fs::exists(dir / "classic.png"));
  const std::string exported = ReadFile(dir / "week.ics");
  EXPECT_NE(exported.find("SUMMARY:Planning"), std::string::npos) << exported;
  EXPECT_NE(exported.find("CATEGORIES:Team"), std::string::npos) << exported;
  ExpectNoPassword(classic);

  auto week = Account();
  week.insert(week.end(), {"--view", "week", "--week", "2026-01-14", "--out", "week.png"});
  const RunResult view = Run(week);
  ASSERT_EQ(view.exitCode, 0) << view.err;
  EXPECT_GT(fs::file_size(dir / "week.png"), 0u);
  ExpectNoPassword(view);
}

TEST_F(RenderCalDav, RefusedAccountsExitWithTheReasonAndNoPassword) {
  const std::string root = server->root().toString().toStdString();
  const std::string secret = server->password().toStdString();
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  } cases[] = {
      {Account("wrong"), 1, "401"},
      {Account("missing"), 2, "--password-file: cannot read"},
      {{"--caldav", "http://192.0.2.1/dav/", "--user", "ann", "--password-file", "password"},
       2,
       "plain http"},
      {{"--caldav", "http://ann:" + secret + "@127.0.0.1:1/"}, 2, "--user and --password-file"},
      {{"--caldav", "http://ann:" + secret + "@127.0.0.1:99999/"}, 2, "--caldav"},
      {{"--caldav", root, "--password-file", "password"}, 2, "has no --user"},
      {{"--password-file", "password", "--caldav", root}, 2, "after the --caldav"},
  };
  for (const Case& c : cases) {
    auto args = c.args;
    args.insert(args.end(), {"--export-ics", "out.ics"});
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << args[1] << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.ics"));
    ExpectNoPassword(r);
  }
}

TEST_F(DemoCalDav, ShowsTheAccountOrRefusesItWithoutThePassword) {
  auto args = Account();
  args.insert(args.end(), {"--tab", "week", "--week", "2026-01-14", "--quit-after", "3000"});
  const RunResult shown = Run(args);
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  ExpectNoPassword(shown);

  const std::string secret = server->password().toStdString();
  const std::vector<std::string> refused[] = {
      {"--caldav", "http://192.0.2.1/dav/", "--user", "ann", "--password-file", "password"},
      {"--caldav", "http://ann:" + secret + "@127.0.0.1:1/"},
      {"--caldav", server->root().toString().toStdString(), "--password-file", "missing"},
      {"--user", "ann"},
  };
  for (const auto& r : refused) {
    const RunResult run = Run(r);
    EXPECT_EQ(run.exitCode, 2) << r[1] << ": " << run.err;
    ExpectNoPassword(run);
  }
}

}  // namespace
}  // namespace hebdora::caldavtest
