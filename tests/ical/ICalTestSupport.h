// SPDX-License-Identifier: MIT
// Loading fixtures and reading back what FillWeek gave the control.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "hebdora/Hebdora.h"
#include "hebdora/ical/Calendar.h"

namespace hebdora::ical::testing {

inline std::string Fixture(const std::string& name) {
  return std::string(HEBDORA_TEST_SOURCE_DIR) + "/tests/ical/fixtures/" + name;
}

inline TDateTime Date(int year, int month, int day) {
  return vcl::EncodeDate(static_cast<vcl::Word>(year), static_cast<vcl::Word>(month),
                         static_cast<vcl::Word>(day));
}

// One entry of the control's Times, as the control reads it.
struct Box {
  int Day = 0;
  std::string Start, End, Text, User, Misc;
  bool operator==(const Box&) const = default;
};

inline void PrintTo(const Box& b, std::ostream* os) {
  *os << "{" << b.Day << ", " << b.Start << "-" << b.End << ", '" << b.Text << "', user '" << b.User
      << "', misc '" << b.Misc << "'}";
}

inline std::vector<Box> Boxes(const THebdora& control) {
  std::vector<Box> boxes;
  for (const auto& entry : control.Times()->Entries()) {
    const auto* r = dynamic_cast<const TApptTimes*>(entry.Object.get());
    if (r == nullptr) continue;
    boxes.push_back({std::stoi(entry.Text), r->sStart, r->sEnd, r->sText, r->sUser, r->sMisc});
  }
  return boxes;
}

// The boxes of one SUMMARY, as (day, start, end).
struct Slot {
  int Day = 0;
  std::string Start, End;
  bool operator==(const Slot&) const = default;
};

inline void PrintTo(const Slot& s, std::ostream* os) {
  *os << "{" << s.Day << ", " << s.Start << "-" << s.End << "}";
}

inline std::vector<Slot> SlotsOf(const THebdora& control, const std::string& text) {
  std::vector<Slot> slots;
  for (const Box& b : Boxes(control)) {
    if (b.Text == text) slots.push_back({b.Day, b.Start, b.End});
  }
  return slots;
}

inline CalendarSet LoadFixtures(const std::vector<std::string>& names) {
  CalendarSet set;
  for (const auto& name : names) EXPECT_TRUE(set.AddFile(Fixture(name))) << name;
  return set;
}

}  // namespace hebdora::ical::testing
