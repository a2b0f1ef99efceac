// The built-in sample week of the Hebdora applications, shared by
// hebdora-render and hebdora-demo.
#pragma once

#include <vector>

#include "AppointmentFile.h"
#include "hebdora/Hebdora.h"

namespace hebdora::apps {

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

}  // namespace hebdora::apps
