// SPDX-License-Identifier: MIT
// Installation into a temporary prefix, then programs that use it: a consumer
// project configured with find_package(Hebdora) (and pkg-config), built and
// run against the installed tree only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Runs a program with arguments (no shell), its output appended to log.
// extraEnv entries NAME=value replace or add to the environment; LD_LIBRARY_PATH
// is dropped so that installed programs can only find what RUNPATH gives them.
int RunProgram(const std::vector<std::string>& args, const fs::path& log,
               const std::vector<std::string>& extraEnv = {}) {
  {
    std::ofstream out(log, std::ios::app);
    out << "\n$";
    for (const auto& a : args) out << ' ' << a;
    out << '\n';
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = name == "LD_LIBRARY_PATH";
    for (const auto& extra : extraEnv)
      replaced = replaced || extra.substr(0, extra.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Tail(const fs::path& log) {
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  return all.size() > 6000 ? all.substr(all.size() - 6000) : all;
}

// A fresh folder under the build directory, removed when the test passed.
class InstallTree : public ::testing::Test {
 protected:
  void SetUp() override {
    build = Env("HEBDORA_BUILD_DIR");
    source = Env("HEBDORA_SOURCE_DIR");
    ASSERT_FALSE(build.empty() || source.empty())
        << "run through ctest (HEBDORA_BUILD_DIR, HEBDORA_SOURCE_DIR)";
    fs::create_directories(build / "install-test");
    std::string pattern = (build / "install-test" / "run-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    work = pattern;
    prefix = work / "prefix";
    log = work / "log.txt";
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(work);
  }

  // Installs the build tree into prefix.
  void Install() {
    ASSERT_EQ(
        RunProgram(
            {HEBDORA_CMAKE_COMMAND, "--install", build.string(), "--prefix", prefix.string()}, log),
        0)
        << Tail(log);
  }

  // Configures and builds the consumer project with the given options.
  void BuildConsumer(const fs::path& dir, const std::vector<std::string>& options) {
    std::vector<std::string> configure = {HEBDORA_CMAKE_COMMAND,
                                          "-S",
                                          (source / "tests/install/consumer").string(),
                                          "-B",
                                          dir.string(),
                                          "-G",
                                          HEBDORA_CMAKE_GENERATOR,
                                          "-DCMAKE_CXX_COMPILER=" HEBDORA_CXX_COMPILER,
                                          "-DCMAKE_PREFIX_PATH=" + prefix.string(),
                                          "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF"};
    if (HEBDORA_TEST_SANITIZE) {
      const std::string flags = "-fsanitize=address,undefined -fno-sanitize-recover=all";
      configure.push_back("-DCMAKE_CXX_FLAGS=" + flags);
      configure.push_back("-DCMAKE_EXE_LINKER_FLAGS=" + flags);
    }
    configure.insert(configure.end(), options.begin(), options.end());
    // pkg-config looks only under the prefix.
    const std::vector<std::string> env = {
        "PKG_CONFIG_PATH=",
        "PKG_CONFIG_LIBDIR=" + (prefix / HEBDORA_INSTALL_LIBDIR / "pkgconfig").string()};
    ASSERT_EQ(RunProgram(configure, log, env), 0) << Tail(log);
    ASSERT_EQ(RunProgram({HEBDORA_CMAKE_COMMAND, "--build", dir.string(), "-j", "2"}, log, env), 0)
        << Tail(log);
  }

  fs::path build, source, work, prefix, log;
};

TEST_F(InstallTree, InstallsLibrariesHeadersPackageFilesAndPlugin) {
  ASSERT_NO_FATAL_FAILURE(Install());
  const fs::path lib = HEBDORA_INSTALL_LIBDIR;
  std::vector<fs::path> expected = {
      "include/hebdora/Hebdora.h",
      "include/vcl50/System.h",
      "include/vcl50/Packages.h",
      "include/tarvek/Ustrings.h",
      "include/hebdora/ical/Calendar.h",
      "include/hebdora/ical/HebdoraICalExport.h",
      "include/hebdora/agenda/Event.h",
      "include/hebdora/agenda/Layout.h",
      "include/hebdora/agenda/HebdoraAgendaExport.h",
      lib / "cmake/Hebdora/HebdoraAgendaTargets.cmake",
      lib / "cmake/Hebdora/HebdoraICalTargets.cmake",
      lib / "pkgconfig/hebdora-ical.pc",
      lib / "cmake/Hebdora/HebdoraConfig.cmake",
      lib / "cmake/Hebdora/HebdoraConfigVersion.cmake",
      lib / "cmake/Hebdora/HebdoraTargets.cmake",
      lib / "pkgconfig/hebdora.pc",
  };
  const std::vector<fs::path> qtParts = {
      "include/hebdora/qt/THebdoraWidget.h",
      "include/hebdora/qt/CalendarFeed.h",
      "include/hebdora/qt/WeekView.h",
      "include/hebdora/qt/EventDelegate.h",
      "include/hebdora/qt/EventRoles.h",
      "include/hebdora/qt/HebdoraWeekViewExport.h",
      "include/hebdora/qt/caldav/CalDavClient.h",
      "include/hebdora/qt/HebdoraQtCalDavExport.h",
      lib / "cmake/Hebdora/HebdoraWidgetTargets.cmake",
      lib / "qt6/plugins/designer/libhebdoradesigner.so",
      "bin/hebdora-render",
  };
  std::vector<std::string> libraries = {"Tarvek", "vcl50", "Hebdorapk", "HebdoraICal",
                                        "HebdoraAgenda"};
  if (HEBDORA_TEST_WITH_QT) {
    expected.insert(expected.end(), qtParts.begin(), qtParts.end());
    libraries.insert(libraries.end(), {"vcl50qt", "HebdoraQt", "HebdoraQtICal", "HebdoraWeekView",
                                       "HebdoraQtCalDav"});
  }
  for (const auto& name : libraries)
    for (const char* suffix : {".so", ".so.1", ".so.1.0.0.0"})
      expected.push_back(lib / ("lib" + name + suffix));
  for (const auto& file : expected) EXPECT_TRUE(fs::exists(prefix / file)) << file;
  EXPECT_TRUE(fs::is_symlink(prefix / lib / "libHebdorapk.so.1"));
  // A build without Qt installs none of the Qt parts.
  if (!HEBDORA_TEST_WITH_QT) {
    for (const auto& file : qtParts) EXPECT_FALSE(fs::exists(prefix / file)) << file;
  }
}

TEST_F(InstallTree, ConsumersBuildAndRunAgainstTheInstalledTree) {
  ASSERT_NO_FATAL_FAILURE(Install());
  const fs::path control = work / "control";
  ASSERT_NO_FATAL_FAILURE(BuildConsumer(control, {"-DCONSUMER_WIDGET=OFF"}));
  for (const char* program :
       {"control_cmake", "control_pkgconfig", "ical_cmake", "ical_pkgconfig", "agenda_cmake"})
    EXPECT_EQ(RunProgram({(control / program).string(), prefix.string()}, log), 0)
        << program << "\n"
        << Tail(log);
  if (!HEBDORA_TEST_WITH_QT) return;

  const fs::path widget = work / "widget";
  ASSERT_NO_FATAL_FAILURE(BuildConsumer(widget, {"-DCONSUMER_WIDGET=ON"}));
  const std::string plugins = (prefix / HEBDORA_INSTALL_LIBDIR / "qt6/plugins/designer").string();
  EXPECT_EQ(
      RunProgram({(widget / "widget_form").string(), plugins}, log, {"QT_QPA_PLATFORM=offscreen"}),
      0)
      << Tail(log);
  EXPECT_EQ(RunProgram({(widget / "week_view").string()}, log, {"QT_QPA_PLATFORM=offscreen"}), 0)
      << Tail(log);
}

// The Python package from the prefix alone: found through PYTHONPATH, its
// libraries through its RUNPATH (LD_LIBRARY_PATH is dropped), then the
// example program over the package's CalendarModel.
TEST_F(InstallTree, PythonProgramsRunAgainstTheInstalledTree) {
  if (!HEBDORA_TEST_PYTHON) GTEST_SKIP() << "the Python package is not built here";
  ASSERT_NO_FATAL_FAILURE(Install());
  const fs::path site = prefix / HEBDORA_PYTHON_INSTALL_DIR;
  ASSERT_TRUE(fs::exists(site / "hebdora" / "__init__.py")) << site;
  const std::vector<std::string> env = {"PYTHONPATH=" + site.string(), "QT_QPA_PLATFORM=offscreen",
                                        "PYTHONDONTWRITEBYTECODE=1"};
  const std::string check =
      "import sys, hebdora\n"
      "from PyQt6.QtWidgets import QApplication\n"
      "assert hebdora.__file__.startswith(sys.argv[1]), hebdora.__file__\n"
      "app = QApplication([])\n"
      "view = hebdora.WeekView()\n"
      "model = hebdora.CalendarModel()\n"
      "assert model.follow(view)\n"
      "view.setModel(model)\n"
      "assert hebdora.THebdoraWidget().sizeHint().width() == 700\n";
  EXPECT_EQ(RunProgram({HEBDORA_PYTHON3, "-c", check, site.string()}, log, env), 0) << Tail(log);
  EXPECT_EQ(RunProgram({HEBDORA_PYTHON3, (source / "examples/python/week.py").string(),
                        "--quit-after", "100"},
                       log, env),
            0)
      << Tail(log);
}

// The QML module from the prefix alone: found through QML_IMPORT_PATH (as
// docs/USING.md says for a prefix that is not Qt's), its libraries through
// RUNPATH, a WeekView over a ListModel laid out.
TEST_F(InstallTree, QmlProgramsRunAgainstTheInstalledTree) {
  if (!HEBDORA_TEST_QUICK) GTEST_SKIP() << "the QML module is not built here";
  ASSERT_NO_FATAL_FAILURE(Install());
  const fs::path qml = prefix / HEBDORA_INSTALL_LIBDIR / "qt6/qml";
  for (const char* file : {"Hebdora/qmldir", "Hebdora/libHebdoraQuickPlugin.so",
                           "Hebdora/HebdoraQuick.qmltypes", "../../libHebdoraQuick.so.1"})
    EXPECT_TRUE(fs::exists(qml / file)) << file;
  const fs::path tests = work / "qml";
  fs::create_directories(tests);
  {
    std::ofstream f(tests / "tst_installed.qml");
    f << "import QtQuick\nimport QtTest\nimport Hebdora\n"
         "TestCase {\n  name: \"Installed\"\n"
         "  ListModel { id: events\n"
         "    ListElement { title: \"Review\"; start: \"2026-01-12T09:00\"; end: "
         "\"2026-01-12T10:00\" }\n"
         "  }\n"
         "  WeekView { id: view; width: 700; height: 500; model: events }\n"
         "  function test_week() {\n"
         "    view.setWeek(new Date(2026, 0, 14))\n"
         "    compare(view.shownEvents, 1)\n"
         "    verify(view.eventRect(0).width > 0)\n"
         "  }\n}\n";
  }
  const std::vector<std::string> env = {"QML_IMPORT_PATH=" + qml.string(),
                                        "QT_QPA_PLATFORM=offscreen", "QT_QUICK_BACKEND=software",
                                        "LD_LIBRARY_PATH="};
  EXPECT_EQ(RunProgram({HEBDORA_QMLTESTRUNNER, "-input", tests.string()}, log, env), 0)
      << Tail(log);
}

}  // namespace
