// SPDX-License-Identifier: MIT
// Helpers of the pointer tests: a control that opens its protected members,
// appointments with chosen extents, pointer moves through the message path,
// and a log of the events a move raises.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hebdora/Hebdora.h"

namespace hebdora::pointer_test {

using vcl::Integer;

class Probe : public THebdora {
 public:
  using THebdora::Apptidx;
  using THebdora::THebdora;
};

// Appends an entry for day key `key` whose record says it was last drawn from
// top to bottom. Adding through Times() paints nothing, so the extents stay.
inline std::shared_ptr<TApptTimes> AddExtent(THebdora& control, const std::string& key, Integer top,
                                             Integer bottom, const std::string& misc = {}) {
  auto record = std::make_shared<TApptTimes>();
  record->iTop = top;
  record->iBottom = bottom;
  record->sMisc = misc;
  control.Times()->AddObject(key, record);
  return record;
}

inline void Move(THebdora& control, Integer x, Integer y) {
  control.Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(x, y));
}

// The dates the week of `date` shows, Sunday first.
inline vcl::TDateTime SundayOf(vcl::TDateTime date) {
  const auto whole = static_cast<vcl::TDateTime>(vcl::Trunc(date));
  return whole - (vcl::DayOfWeek(whole) - 1);
}

// Paints `control` showing the week of `date` and moves the pointer into the
// column of that date, so DayDate becomes the date itself.
inline void PointAtDate(THebdora& control, vcl::TDateTime date) {
  control.SetWeekDate(date);
  control.PaintControl();
  const Integer column = vcl::DayOfWeek(date) - 1;
  const Integer c = control.Width() / 7;
  Move(control, column * c, -30000);
  ASSERT_EQ(control.DayDate(), static_cast<vcl::TDateTime>(vcl::Trunc(date)));
}

// The time of day h:m on the date of `date`, summed in extended precision:
// Trunc(date) + t, or Trunc(date) - t before 1899-12-30, where a date keeps
// its time as a negative fraction (-1.25 is 29 Dec 1899, 6:00).
inline vcl::TDateTime AtTime(vcl::TDateTime date, int h, int m) {
  const auto day = static_cast<vcl::Extended>(vcl::Trunc(date));
  const auto t = static_cast<vcl::Extended>(
      vcl::EncodeTime(static_cast<vcl::Word>(h), static_cast<vcl::Word>(m), 0, 0));
  return static_cast<vcl::TDateTime>(day < 0 ? day - t : day + t);
}

// Records the control's events, with the state each handler saw.
struct EventLog {
  std::vector<std::string> events;
  std::vector<vcl::TDateTime> dayDates;  // DayDate as each handler read it
  std::vector<bool> inAppt;              // InAppt as each handler read it

  void Attach(THebdora& control) {
    control.SetOnOverAppt(
        [this, &control](vcl::TObject* sender, Integer& x, Integer& y, std::string misc) {
          EXPECT_EQ(sender, &control);
          Note(control, "over " + std::to_string(x) + " " + std::to_string(y) + " " + misc);
        });
    control.SetOnOffAppt([this, &control](vcl::TObject* sender) {
      EXPECT_EQ(sender, &control);
      Note(control, "off");
    });
  }
  void Clear() {
    events.clear();
    dayDates.clear();
    inAppt.clear();
  }

 private:
  void Note(THebdora& control, std::string text) {
    events.push_back(std::move(text));
    dayDates.push_back(control.DayDate());
    inAppt.push_back(control.InAppt());
  }
};

}  // namespace hebdora::pointer_test
