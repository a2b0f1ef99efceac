// SPDX-License-Identifier: MIT
// The command line of hebdora-render: the options, their values and the help
// text, all from one table (Options.cpp). A new option is one entry there and
// one field here.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vcl50/System.h"

namespace hebdora::render {

// A CalDAV account of --caldav: its --user and --password-file follow it.
struct CalDavAccount {
  std::string url;
  std::optional<std::string> user;
  std::optional<std::string> passwordFile;
};

struct Options {
  std::optional<vcl::TDateTime> week;  // any date of the week; today when absent
  int width = 700;
  int height = 400;
  std::string dayStart = "8:00";
  std::string dayEnd = "17:00";
  std::optional<std::string> user;
  std::optional<std::string> appointments;
  std::vector<std::string> ics;          // calendars whose week is shown
  std::vector<CalDavAccount> caldav;     // servers whose calendars' week is shown
  std::optional<std::string> zone;       // display zone of the calendars (IANA name)
  std::optional<std::string> exportIcs;  // where the shown week is written as iCalendar
  std::string out = "week.png";          // "-" is standard output
  bool darkPalette = false;              // Fusion's dark scheme instead of the platform's palette
  double scale = 1;                      // device pixels per pixel of the control (PNG only)
  bool outGiven = false;  // --out was given (with --export-ics alone no picture is written)
  bool help = false;

  // The picture: the classic control (default) or the week view.
  enum class View { Classic, Week } view = View::Classic;
  // Week view only.
  std::optional<std::string> locale;         // a locale name such as de_DE (default: the system's)
  int days = 7;                              // days shown from the first of the week, 1 to 7
  std::optional<int> scrollMinute;           // minute of the day at the top of the grid
  std::optional<std::pair<int, int>> hours;  // --hours: the minutes of the day to show, from-to
  std::optional<std::string> page;           // --page: print to a PDF page of this size (A4, ...)
  bool portrait = false;                     // --page ...-portrait

  std::set<std::string> given;  // the options on the command line, by name
};

// A command line that cannot be used; the message names the option and
// quotes what it was given through Quote.
struct UsageError {
  std::string message;
};

// Reads argv[1..argc-1]. Options take their value as the next argument or
// after "=" (--size=320x200). Raises UsageError for the first bad argument,
// A --user or --password-file right after a --caldav (before the next
// --caldav) is that account's; a --user before every --caldav keeps its
// meaning of showing one user's appointments.
// and for options that do not go together (--ics with --appointments,
// --zone without --ics, --out and --export-ics both standard output).
Options ParseArguments(int argc, const char* const* argv);

// The --help text.
std::string UsageText();

}  // namespace hebdora::render
