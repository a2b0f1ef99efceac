// SPDX-License-Identifier: MIT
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

// The sample's users and their box colours. The box texts are in the font's
// colour, which follows the palette's text colour (clWindowText): dark text on
// a light palette needs light boxes, light text on a dark palette dark ones.
// Both sets keep the texts at a contrast of at least 4.5:1 (WCAG AA) against
// the palette's text colour (black, respectively white).
const std::vector<UserColor>& SampleUserColors(bool darkPalette = false);
// The colour of the boxes of users without one of their own (ApptColor):
// the control's clAqua on a light palette, a dark teal on a dark one.
vcl::TColor SampleApptColor(bool darkPalette = false);
// The sample's appointments: several users, overlapping boxes, one box that
// starts before 8:00 and one that runs past 17:00, a very short one, one of a
// user without a registered colour.
const std::vector<Appointment>& SampleAppointments();

// Registers the sample's user colours for the palette in use, sets ApptColor
// to match and replaces the control's appointments with the sample's. Does
// not paint (a changed ApptColor asks for a deferred repaint); WeekDate,
// DayStart and DayEnd are left as they are.
void LoadSampleWeek(THebdora& control, bool darkPalette = false);

// Replaces the control's appointments with `appointments` without painting.
void SetAppointments(THebdora& control, const std::vector<Appointment>& appointments);

}  // namespace hebdora::apps
