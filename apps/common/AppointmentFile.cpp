// SPDX-License-Identifier: MIT
#include "AppointmentFile.h"

#include <string_view>

#include "Quote.h"
#include "hebdora/control/DayScale.h"
#include "vcl50/SysUtils.h"

namespace hebdora::apps {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kTimeHint = "is not a time of day such as 9:00 or 13:30";

enum class LineRead { Line, End, TooLong };

// Reads one line without its end ("\n", or "\r\n") into line, taking at most
// kMaxLineBytes bytes of it plus the end; bytes counts what was taken.
LineRead ReadLine(std::istream& in, std::string& line, std::size_t& bytes) {
  line.clear();
  char c = 0;
  bool any = false;
  while (in.get(c)) {
    any = true;
    ++bytes;
    if (c == '\n') break;
    line += c;
    // One byte more is allowed while it may be the '\r' of a "\r\n".
    if (line.size() > kMaxLineBytes && !(line.size() == kMaxLineBytes + 1 && c == '\r')) {
      return LineRead::TooLong;
    }
  }
  if (!any) return LineRead::End;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLineBytes) return LineRead::TooLong;  // a lone '\r' at the limit
  return LineRead::Line;
}

// Splits at tabs, keeping empty fields.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type from = 0;
  for (;;) {
    const auto tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) break;
    from = tab + 1;
  }
  return fields;
}

bool IsBlankLine(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

// The day field: exactly what StrToInt reads, from 0 to 6.
bool ReadDay(const std::string& text, vcl::Integer& day) {
  try {
    day = vcl::StrToInt(text);
  } catch (const vcl::Exception&) {
    return false;
  }
  return day >= 0 && day <= 6;
}

}  // namespace

bool IsPaintableTime(const vcl::String& text) {
  try {
    scale::TimeOfDay(text);
    THebdora::ConvTime(text);
    return true;
  } catch (const vcl::Exception&) {
    return false;
  }
}

std::vector<Appointment> ReadAppointments(std::istream& in) {
  std::vector<Appointment> result;
  std::string line;
  int number = 0;
  std::size_t bytes = 0;
  for (;;) {
    const LineRead read = ReadLine(in, line, bytes);
    if (read == LineRead::End) break;
    ++number;
    if (read == LineRead::TooLong) {
      throw AppointmentFileError(
          number, "longer than the limit of " + std::to_string(kMaxLineBytes) + " bytes");
    }
    if (bytes > kMaxFileBytes) {
      throw AppointmentFileError(number, "the file is longer than the limit of " +
                                             std::to_string(kMaxFileBytes) + " bytes");
    }
    if (number == 1 && line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
      line.erase(0, kByteOrderMark.size());
    }
    if (IsBlankLine(line) || line[0] == '#') continue;
    const std::vector<std::string> f = SplitTabs(line);
    if (f.size() < 3 || f.size() > 6) {
      throw AppointmentFileError(
          number, "expected 3 to 6 tab-separated fields, found " + std::to_string(f.size()));
    }
    Appointment a;
    if (!ReadDay(f[0], a.Day)) {
      throw AppointmentFileError(number, "day " + Quote(f[0]) + " is not a number from 0 to 6");
    }
    if (!IsPaintableTime(f[1]))
      throw AppointmentFileError(number, "start " + Quote(f[1]) + " " + kTimeHint);
    if (!IsPaintableTime(f[2]))
      throw AppointmentFileError(number, "end " + Quote(f[2]) + " " + kTimeHint);
    a.Start = f[1];
    a.End = f[2];
    if (f.size() > 3) a.Text = f[3];
    if (f.size() > 4) a.User = f[4];
    if (f.size() > 5) a.Misc = f[5];
    result.push_back(std::move(a));
  }
  if (in.bad()) throw AppointmentFileError(number + 1, "read error");
  return result;
}

void WriteAppointments(std::ostream& out, const std::vector<Appointment>& appointments) {
  const auto check = [](const std::string& field, const char* name) {
    if (field.find_first_of("\t\n") != std::string::npos) {
      throw std::invalid_argument(std::string(name) + " " + Quote(field) +
                                  " holds a tab or a line feed");
    }
  };
  std::string text;
  for (const Appointment& a : appointments) {
    if (a.Day < 0 || a.Day > 6) {
      throw std::invalid_argument("day " + std::to_string(a.Day) + " is not from 0 to 6");
    }
    if (!IsPaintableTime(a.Start))
      throw std::invalid_argument("start " + Quote(a.Start) + " " + kTimeHint);
    if (!IsPaintableTime(a.End))
      throw std::invalid_argument("end " + Quote(a.End) + " " + kTimeHint);
    check(a.Start, "start");
    check(a.End, "end");
    check(a.Text, "text");
    check(a.User, "user");
    check(a.Misc, "misc text");
    std::string line = std::to_string(a.Day) + '\t' + a.Start + '\t' + a.End + '\t' + a.Text +
                       '\t' + a.User + '\t' + a.Misc;
    if (line.size() > kMaxLineBytes) {
      throw std::invalid_argument("the appointment's line would be longer than " +
                                  std::to_string(kMaxLineBytes) + " bytes");
    }
    // A line that ends in a carriage return of its own gets "\r\n", so that
    // the reader, taking one carriage return as part of the line end, keeps it.
    text += line;
    text += line.back() == '\r' ? "\r\n" : "\n";
    if (text.size() > kMaxFileBytes) {
      throw std::invalid_argument("the file would be longer than the limit of " +
                                  std::to_string(kMaxFileBytes) + " bytes");
    }
  }
  out << text;
}

}  // namespace hebdora::apps
