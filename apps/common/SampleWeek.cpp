#include "SampleWeek.h"

#include <memory>

#include "vcl50/SysUtils.h"

namespace hebdora::apps {

namespace {

constexpr vcl::TColor kAnn = 0x90EE90;    // light green
constexpr vcl::TColor kBob = 0x7AA0FF;    // light salmon
constexpr vcl::TColor kCarla = 0xDDA0DD;  // plum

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

}  // namespace

const std::vector<UserColor>& SampleUserColors() {
  static const std::vector<UserColor> colors = {{"ann", kAnn}, {"bob", kBob}, {"carla", kCarla}};
  return colors;
}

const std::vector<Appointment>& SampleAppointments() {
  static const std::vector<Appointment> week = {
      {0, "10:00", "11:30", "Brunch", "ann", "family"},
      {1, "9:00", "10:30", "Review", "ann", "ref 17"},
      {1, "10:00", "12:00", "Budget", "bob", "room 2"},
      {2, "7:30", "9:00", "Early run", "carla", "park"},
      {2, "13:00", "14:00", "Call", "bob", "+1 555 0100"},
      {3, "12:00", "13:00", "Lunch", "ann", "canteen"},
      {3, "14:00", "16:30", "Workshop", "dave", "guest"},
      {4, "15:00", "18:00", "Release", "bob", "v1.0"},
      {5, "9:00", "9:10", "Standup", "carla", "daily"},
      {5, "11:00", "15:00", "Planning", "ann", "Q3"},
      {5, "12:00", "13:30", "Interview", "bob", "candidate"},
      {6, "10:00", "12:00", "Market", "carla", "square"},
  };
  return week;
}

void SetAppointments(THebdora& control, const std::vector<Appointment>& appointments) {
  vcl::TStringList list;
  for (const Appointment& a : appointments) {
    auto record = std::make_shared<TApptTimes>();
    record->sStart = a.Start;
    record->sEnd = a.End;
    record->sText = a.Text;
    record->sUser = a.User;
    record->sMisc = a.Misc;
    list.AddObject(vcl::IntToStr(a.Day), std::move(record));
  }
  control.SetTimes(&list);
}

void LoadSampleWeek(THebdora& control) {
  for (const UserColor& c : SampleUserColors()) control.SetUserColor(c.User, c.Color);
  SetAppointments(control, SampleAppointments());
}

std::vector<Appointment> ReadAppointments(std::istream& in) {
  std::vector<Appointment> result;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    const std::vector<std::string> f = SplitTabs(line);
    if (f.size() < 3 || f.size() > 6) {
      throw AppointmentFileError(number, "expected 3 to 6 tab-separated fields, found " +
                                             std::to_string(f.size()));
    }
    Appointment a;
    try {
      a.Day = vcl::StrToInt(f[0]);
    } catch (const vcl::Exception&) {
      throw AppointmentFileError(number, "day '" + f[0] + "' is not a number from 0 to 6");
    }
    if (a.Day < 0 || a.Day > 6) {
      throw AppointmentFileError(number, "day '" + f[0] + "' is not a number from 0 to 6");
    }
    for (int i : {1, 2}) {
      try {
        vcl::StrToDateTime(f[static_cast<std::size_t>(i)]);
      } catch (const vcl::Exception& e) {
        throw AppointmentFileError(number, e.Message());
      }
    }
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

}  // namespace hebdora::apps
