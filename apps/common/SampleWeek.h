// The built-in sample week of the Hebdora applications, and a reader for
// appointment files, shared by hebdora-render and hebdora-demo.
#pragma once

#include <istream>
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
};

struct UserColor {
  vcl::String User;
  vcl::TColor Color = 0;
};

// The sample's users and their box colours.
const std::vector<UserColor>& SampleUserColors();
// The sample's appointments: several users, overlapping boxes, one box that
// starts before 8:00 and one that runs past 17:00, a very short one, one of a
// user without a registered colour.
const std::vector<Appointment>& SampleAppointments();

// Registers the sample's user colours and replaces the control's appointments
// with the sample's. Does not paint; WeekDate, DayStart and DayEnd are left
// as they are.
void LoadSampleWeek(THebdora& control);

// Replaces the control's appointments with `appointments` without painting.
void SetAppointments(THebdora& control, const std::vector<Appointment>& appointments);

// A line of an appointment file that cannot be read.
class AppointmentFileError : public std::runtime_error {
 public:
  AppointmentFileError(int line, const std::string& what)
      : std::runtime_error("line " + std::to_string(line) + ": " + what), Line(line) {}
  int Line;
};

// Reads appointments, one per line: day index (0-6), start, end, text, user and
// misc text separated by tabs (the last three may be left out). Blank lines and
// lines starting with # are skipped. Start and end must be readable times.
// Raises AppointmentFileError naming the first bad line.
std::vector<Appointment> ReadAppointments(std::istream& in);

}  // namespace hebdora::apps
