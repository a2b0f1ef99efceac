// SPDX-License-Identifier: MIT
// Appointment files of the Hebdora applications: one appointment per line,
// day index (0-6), start, end, text, user and misc text separated by tabs.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hebdora/Hebdora.h"

namespace hebdora::apps {

struct Appointment {
  vcl::Integer Day = 0;  // 0 = Sunday ... 6 = Saturday
  vcl::String Start;     // time texts such as 9:00
  vcl::String End;
  vcl::String Text;
  vcl::String User;
  vcl::String Misc;

  bool operator==(const Appointment&) const = default;
};

// The longest line an appointment file may hold, in bytes, its line end not counted.
inline constexpr std::size_t kMaxLineBytes = 4096;
// The most bytes an appointment file may hold, line ends and comments
// included: some 100,000 appointments, more than a week of the control shows
// to any use. A larger file is refused rather than read into memory.
inline constexpr std::size_t kMaxFileBytes = 4u << 20;

// A line of an appointment file that cannot be read. The message starts with
// "line N: " and quotes the offending field escaped (see Quote.h).
class AppointmentFileError : public std::runtime_error {
 public:
  AppointmentFileError(int line, const std::string& what)
      : std::runtime_error("line " + std::to_string(line) + ": " + what), Line(line) {}
  int Line;
};

// Reads appointments, one per line ending in "\n" or "\r\n" (the last line
// may have no end). A UTF-8 byte-order mark at the very start is skipped.
// Blank lines (nothing but blanks and tabs) and lines starting with # are
// skipped. The last three fields may be left out. Raises AppointmentFileError
// for the first line that is longer than kMaxLineBytes, has fewer than 3 or
// more than 6 fields, a day that is not 0 to 6, or a start or end that the
// control could not paint (see IsPaintableTime), and for the line that takes
// the stream beyond kMaxFileBytes ("line N: the file is longer than the limit
// of 4194304 bytes").
std::vector<Appointment> ReadAppointments(std::istream& in);

// Writes appointments in the form ReadAppointments reads, so that reading the
// result gives them back; a line ends in "\n", or in "\r\n" when the misc
// text ends in a carriage return of its own. Raises std::invalid_argument for
// one that has no such form: a day outside 0 to 6, a start or end that is not
// paintable, a field holding a tab or a line feed, or a line longer than
// kMaxLineBytes, or when the file would be longer than kMaxFileBytes (it
// writes every field, so appointments read from a file near that limit with
// fields left out may not fit). Writes nothing when it raises.
void WriteAppointments(std::ostream& out, const std::vector<Appointment>& appointments);

// Whether the control can paint text as the start or end of an appointment:
// it reads the time of day as every paint does and letters the box with
// THebdora::ConvTime, so a text passes exactly when both succeed.
bool IsPaintableTime(const vcl::String& text);

}  // namespace hebdora::apps
