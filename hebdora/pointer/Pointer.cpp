// SPDX-License-Identifier: MIT
// Pointer tracking: the day column under the pointer, the hint, the hover
// state with its two events, the date of the column in DayDate, and the
// reading of a vertical position as a date and time on the quarter-hour grid.
#include <memory>
#include <utility>

#include "hebdora/Hebdora.h"
#include "hebdora/control/DayScale.h"

namespace hebdora {

namespace {

// The two hint texts as Strings, made once. SetHint takes a String, and
// "Appointments Today!" is too long for the short-string buffer, so building it
// from the literal would allocate on every move.
const String kHintAppointments{HintAppointments};
const String kHintOpen{HintOpen};

// The record of an entry, or null when the entry carries none (or another object).
const TApptTimes* RecordOf(const vcl::TStringList::Entry& entry) {
  return dynamic_cast<const TApptTimes*>(entry.Object.get());
}

}  // namespace

void THebdora::WMMouseMove(vcl::TWMMouse& Message) {
  TPaintBox::WMMouseMove(Message);

  const Integer c = scale::ColumnWidth(Width());
  const Integer x = Message.XPos;
  const Integer y = Message.YPos;
  const Integer day = scale::DayAtX(x, c);
  const String key = vcl::IntToStr(day);

  if (FTimes.IndexOf(key) < 0) {
    if (FInAppt) {
      FInAppt = false;
      DoOffAppt();
    }
    SetHint(kHintOpen);
  } else {
    SetHint(kHintAppointments);
    const Integer index = Apptidx(x, y, day);
    if (index < 0) {
      if (FInAppt) {
        FInAppt = false;
        DoOffAppt();
      }
    } else if (!FInAppt) {
      // Apptidx only reports entries that carry a record. Take copies before
      // the event: its handler may change the list.
      const TApptTimes& record = *RecordOf(FTimes.Entries()[static_cast<std::size_t>(index)]);
      const Integer top = record.iTop;
      String misc = record.sMisc;
      FInAppt = true;
      DoOverAppt(scale::DayX(day, c), top, std::move(misc));
    }
  }

  const TDateTime shown = FPaintedDays[static_cast<std::size_t>(day)];
  if (shown != FDayDate) FDayDate = shown;
}

Integer THebdora::Apptidx(Integer x, Integer y, Integer iDay) {
  (void)x;  // the whole width of the column counts
  const String key = vcl::IntToStr(iDay);
  const Integer start = FTimes.IndexOf(key);
  if (start < 0) return -1;

  Integer result = -1;
  const auto& entries = FTimes.Entries();
  for (std::size_t i = static_cast<std::size_t>(start); i < entries.size(); ++i) {
    if (entries[i].Text != key) continue;
    const TApptTimes* record = RecordOf(entries[i]);
    if (record == nullptr) continue;
    if (record->iTop <= y && y <= record->iBottom) result = static_cast<Integer>(i);
  }
  return result;
}

void THebdora::DoOverAppt(Integer x, Integer y, String sMisc) {
  if (!FOnOverAppt) return;
  // x and y are the handler's own copies to change.
  const TOverApptEvent handler = FOnOverAppt;
  Integer hx = x;
  Integer hy = y;
  handler(this, hx, hy, std::move(sMisc));
}

void THebdora::DoOffAppt() {
  if (!FOnOffAppt) return;
  const TNotifyEvent handler = FOnOffAppt;
  handler(this);
}

TDateTime THebdora::MousetoDateTime(Integer X, Integer Y) {
  (void)X;  // the day comes from DayDate alone

  // DayEnd is read first, so when both texts are bad its error is the one raised.
  const TDateTime e = scale::TimeOfDay(FDayEnd);
  const TDateTime s = scale::TimeOfDay(FDayStart);
  const Integer sh = scale::Hour(s);  // the minutes of DayStart take no part
  const Integer span = scale::DaySpan(s, e);

  const Integer M = scale::MinutesAtY(Y, Height(), span);

  const Integer hours = M / 60;      // toward zero
  const Integer q = M - 60 * hours;  // the sign of M
  Integer hour = vcl::WrapAdd(sh, hours);
  Integer minute = 0;
  if (q < 15) {
    minute = 0;
  } else if (q <= 20) {
    minute = 15;
  } else if (q <= 40) {
    minute = 30;
  } else if (q <= 50) {
    minute = 45;
  } else {
    minute = 0;
    hour = vcl::WrapAdd(hour, 1);
  }

  // An hour outside 0..23 (24:0, -1:0) is not a valid time: EConvertError.
  const String text = vcl::IntToStr(hour) + ":" + vcl::IntToStr(minute);
  // The time on the date of DayDate; before 1899-12-30 a date stores its time
  // of day negatively, which ComposeDateTime takes care of.
  return vcl::ComposeDateTime(FDayDate, scale::TimeOfDay(text));
}

}  // namespace hebdora
