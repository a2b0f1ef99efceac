// SPDX-License-Identifier: MIT
// Runs hebdora-render and hebdora-demo as a user does: each test in a fresh
// directory, arguments passed without a shell, exit code and both streams kept.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace hebdora::apps_test {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The standard output of a shell command line (a tool such as pdftotext),
// or nothing when it cannot be run or fails.
inline std::optional<std::string> ToolOutput(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return ::pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

// HEBDORA_BUILD_DIR when set, else the build tree this test program runs
// from (programs live in <build>/bin).
inline fs::path BuildDir() {
  if (const char* build = std::getenv("HEBDORA_BUILD_DIR"); build != nullptr && *build != '\0') {
    return build;
  }
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path().parent_path();
}

// Runs one of the programs in a fresh directory per test; removed afterwards.
class ProgramRun : public ::testing::Test {
 protected:
  explicit ProgramRun(const char* name) : name_(name) {}
  void SetUp() override {
    program = BuildDir() / "bin" / name_;
    ASSERT_TRUE(fs::exists(program)) << program;
    char pattern[] = "/tmp/hebdora-render-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // Runs the program with args as separate arguments (no shell), in dir.
  // env, when given, replaces the environment.
  RunResult Run(const std::vector<std::string>& args,
                const std::vector<std::string>* env = nullptr) {
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    const fs::path outFile = dir / ".stdout", errFile = dir / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
#endif
    pid_t pid = 0;
    RunResult result;
    std::vector<char*> envp;
    if (env != nullptr) {
      for (const auto& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
    }
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                               env != nullptr ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "posix_spawn failed: " << rc;
      return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return result;
  }

  // Files in dir other than the captured streams.
  std::vector<fs::path> Files() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) {
      const auto name = e.path().filename().string();
      if (name != ".stdout" && name != ".stderr") files.push_back(e.path());
    }
    return files;
  }

  fs::path program;
  fs::path dir;

 private:
  const char* name_;
};

// Width and height from the IHDR chunk of a PNG file; {-1, -1} if it is none.
inline std::pair<long, long> PngSize(const std::string& bytes) {
  static const std::string signature("\x89PNG\r\n\x1a\n", 8);
  if (bytes.size() < 24 || bytes.compare(0, 8, signature) != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return {-1, -1};
  }
  auto be32 = [&](std::size_t at) {
    long v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

}  // namespace hebdora::apps_test
