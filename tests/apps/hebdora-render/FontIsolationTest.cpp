// SPDX-License-Identifier: MIT
// The tests draw with the fonts they chose (support/fonts.cmake), whatever a
// machine adds: a user's font directory and a fontconfig alias that would
// put another family in the place of "DejaVu Sans" change nothing under the
// tests' configuration, and they do change the picture under the system's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/ProgramRun.h"

namespace {

using namespace hebdora::apps_test;

// A copy of a font file whose family is named `to` instead of `from` (no
// longer than it) in every record of its name table that holds `from`, as
// Mac Roman or UTF-16BE text. Table checksums are left as they were; font
// loaders do not check them.
std::string Renamed(std::string font, const std::string& from, const std::string& to) {
  auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(font.at(at))) << 8 |
           static_cast<unsigned char>(font.at(at + 1));
  };
  auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  std::string wide, wideTo;
  for (char c : from) wide += std::string{'\0', c};
  for (char c : to) wideTo += std::string{'\0', c};
  std::size_t name = 0;
  for (std::size_t i = 0, tables = u16(4); i < tables; ++i) {
    if (font.compare(12 + 16 * i, 4, "name") == 0) name = u32(12 + 16 * i + 8);
  }
  EXPECT_NE(name, 0u) << "no name table";
  if (name == 0) return font;
  const std::size_t strings = name + u16(name + 4);
  int renamed = 0;
  for (std::size_t i = 0, count = u16(name + 2); i < count; ++i) {
    const std::size_t record = name + 6 + 12 * i;
    const std::size_t length = u16(record + 8), at = strings + u16(record + 10);
    for (const auto& [old, now] : {std::pair{from, to}, std::pair{wide, wideTo}}) {
      if (length == old.size() && font.compare(at, length, old) == 0) {
        font.replace(at, now.size(), now);
        font[record + 8] = static_cast<char>(now.size() >> 8);
        font[record + 9] = static_cast<char>(now.size() & 0xFF);
        ++renamed;
      }
    }
  }
  EXPECT_GT(renamed, 0) << "no name record of " << from;
  return font;
}

class FontIsolation : public ProgramRun {
 protected:
  FontIsolation() : ProgramRun("hebdora-render") {}

  // A home with a font directory of its own that holds DejaVu Sans Mono
  // renamed to claim "DejaVu Sans", and fontconfig settings that put DejaVu
  // Serif first in the place of any family and fallback and draw every font
  // without antialiasing, fully hinted.
  fs::path HostileHome() {
    const fs::path home = dir / "home";
    fs::create_directories(home / ".config/fontconfig");
    fs::create_directories(home / ".local/share/fonts");
    std::ofstream(home / ".local/share/fonts/Claimed.ttf", std::ios::binary)
        << Renamed(ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
                   "DejaVu Sans Mono", "DejaVu Sans");
    std::ofstream(home / ".config/fontconfig/fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
           "<fontconfig>\n"
           "  <dir>"
        << (home / ".local/share/fonts").string()
        << "</dir>\n"
           "  <match target=\"pattern\">\n"
           "    <edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
           "<string>DejaVu Serif</string></edit>\n"
           "  </match>\n"
           "  <match target=\"font\">\n"
           "    <edit name=\"antialias\" mode=\"assign\"><bool>false</bool></edit>\n"
           "    <edit name=\"hintstyle\" mode=\"assign\"><const>hintfull</const></edit>\n"
           "  </match>\n"
           "</fontconfig>\n";
    return home;
  }

  // This program's environment with HOME and the XDG folders at home; the
  // tests' FONTCONFIG_FILE kept or dropped.
  static std::vector<std::string> Environment(const fs::path& home, bool testFonts) {
    static const std::vector<std::string> replaced = {
        "HOME=",           "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
        "XDG_CACHE_HOME=", "FONTCONFIG_FILE=", "FONTCONFIG_PATH="};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      bool keep = true;
      for (const std::string& r : replaced) keep = keep && entry.rfind(r, 0) != 0;
      if (keep) env.push_back(entry);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    env.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
    env.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
    if (testFonts) {
      if (const char* file = std::getenv("FONTCONFIG_FILE")) {
        env.push_back(std::string("FONTCONFIG_FILE=") + file);
      }
    }
    return env;
  }

  // The picture of a fixed week with Latin and Japanese texts.
  std::string Render(const fs::path& home, bool testFonts, const std::string& name) {
    const std::vector<std::string> env = Environment(home, testFonts);
    const RunResult r = Run(
        {"--week", "2000-03-01", "--size", "400x300", "--appointments", "week.txt", "--out", name},
        &env);
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
    return ReadFile(dir / name);
  }
};

TEST_F(FontIsolation, AUsersFontsAndAliasesLeaveThePictureAlone) {
  std::ofstream(dir / "week.txt") << "3\t9:00\t11:30\tReview \xC3\x84rger \xE6\x97\xA5\xE6\x9C\xAC"
                                     "\tann\t\n"
                                     "1\t10:00\t12:00\tPlanning\tbob\t\n";
  const fs::path clean = dir / "clean";
  fs::create_directories(clean);
  const std::string want = Render(clean, true, "clean.png");
  ASSERT_GT(PngSize(want).first, 0);

  const fs::path hostile = HostileHome();
  EXPECT_TRUE(Render(hostile, true, "hostile.png") == want)
      << "a user's fonts changed the picture under the tests' fonts";
  // Under the system's configuration the same home does win: without this
  // the comparison above would prove nothing.
  EXPECT_FALSE(Render(hostile, false, "system.png") == want)
      << "the system's fontconfig ignored the user's fonts, so isolation is not shown";
}

}  // namespace
