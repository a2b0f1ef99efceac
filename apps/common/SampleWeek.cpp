// SPDX-License-Identifier: MIT
#include "SampleWeek.h"

#include <memory>

#include "vcl50/SysUtils.h"

namespace hebdora::apps {

namespace {

// 0x00BBGGRR. Light set, under black text: contrast 14.8, 10.6, 10.1 and
// (clAqua) 16.7. Dark set, under white text: 5.1, 5.6, 8.2 and 6.6.
constexpr vcl::TColor kAnn = 0x90EE90;         // light green
constexpr vcl::TColor kBob = 0x7AA0FF;         // light salmon
constexpr vcl::TColor kCarla = 0xDDA0DD;       // plum
constexpr vcl::TColor kAnnDark = 0x327D2E;     // #2E7D32, dark green
constexpr vcl::TColor kBobDark = 0x0C36BF;     // #BF360C, deep orange
constexpr vcl::TColor kCarlaDark = 0xA21F7B;   // #7B1FA2, purple
constexpr vcl::TColor kOthersDark = 0x5C6900;  // #00695C, teal

}  // namespace

const std::vector<UserColor>& SampleUserColors(bool darkPalette) {
  static const std::vector<UserColor> light = {{"ann", kAnn}, {"bob", kBob}, {"carla", kCarla}};
  static const std::vector<UserColor> dark = {
      {"ann", kAnnDark}, {"bob", kBobDark}, {"carla", kCarlaDark}};
  return darkPalette ? dark : light;
}

vcl::TColor SampleApptColor(bool darkPalette) { return darkPalette ? kOthersDark : vcl::clAqua; }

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

void LoadSampleWeek(THebdora& control, bool darkPalette) {
  for (const UserColor& c : SampleUserColors(darkPalette)) control.SetUserColor(c.User, c.Color);
  control.SetApptColor(SampleApptColor(darkPalette));
  SetAppointments(control, SampleAppointments());
}

}  // namespace hebdora::apps
