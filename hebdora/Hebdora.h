// SPDX-License-Identifier: MIT
// Unit Hebdora: the week-calendar control THebdora, its records and tables.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "hebdora/HebdoraExport.h"
#include "vcl50/Classes.h"
#include "vcl50/Controls.h"
#include "vcl50/Graphics.h"
#include "vcl50/SysUtils.h"
#include "vcl50/System.h"

namespace hebdora {

using vcl::Integer;
using vcl::String;
using vcl::TColor;
using vcl::TDateTime;
using vcl::TNotifyEvent;
using vcl::TObject;

// One appointment. A new record has every text empty and both extents 0.
//
// Records are shared, never copied or freed by the control: the lists (Times,
// UserColors) hold them through std::shared_ptr, the control drops its
// references at ClearTimes and at destruction, and a record that another list
// still refers to lives on for that list; nothing is freed twice. Entries of
// Times need not carry a TApptTimes: a host may bring in bare texts or other
// objects through SetTimes or by editing the list. They are kept as they are,
// and every reader of the list (painting, the hit test) takes an entry's record
// with a checked cast to TApptTimes and skips the entry when there is none.
class HEBDORA_EXPORT TApptTimes : public TObject {
 public:
  // Defined in the package, so the record's type information (which the
  // checked casts compare) exists once, there, and not in every library that
  // makes a record.
  ~TApptTimes() override;

  String sStart;        // start time text on the 24-hour clock, such as 9:00
  String sEnd;          // end time text
  String sText;         // the text shown in the box under the time range
  String sUser;         // whose appointment; selects the colour, matched by ShowUser
  Integer iTop = 0;     // top of the box as last drawn, in the control's pixels
  Integer iBottom = 0;  // first row below the box as last drawn
  String sMisc;         // the host's own text, handed to OnOverAppt
};

// The colour of one user.
class HEBDORA_EXPORT TUserColor : public TObject {
 public:
  ~TUserColor() override;  // in the package, as for TApptTimes
  TColor Color = 0;
};

using TOverApptEvent = std::function<void(TObject* Sender, Integer& x, Integer& y, String sMisc)>;

// The 24 whole-hour texts "00:00" ... "23:00".
HEBDORA_EXPORT extern std::array<String, 24> aTimes;
// The day names "Sun" ... "Sat", by day index.
HEBDORA_EXPORT extern std::array<String, 7> sdays;
// The seven dates shown by the last paint of any control, by column.
HEBDORA_EXPORT extern std::array<TDateTime, 7> tDays;

constexpr const char* HintAppointments = "Appointments Today!";
constexpr const char* HintOpen = "Open All Day!";

class HEBDORA_EXPORT THebdora : public vcl::TPaintBox {
 public:
  explicit THebdora(vcl::TComponent* AOwner);
  ~THebdora() override;

  // ---- Published methods ----------------------------------------------------
  // Adds an appointment for day iDay (0 = Sunday ... 6 = Saturday) and paints;
  // any other day is ignored. A paint error passes to the caller, the
  // appointment stays.
  void SetTime(Integer iDay, const String& sStart, const String& sEnd, const String& sText,
               const String& sUser, const String& sMisc);
  // Removes every entry of Times and paints (not during destruction); the
  // records go as TApptTimes tells.
  void ClearTimes();
  // Adds a user colour; the first entry of a name (ignoring case) wins. No paint.
  void SetUserColor(const String& sUser, TColor Color);
  // The date and time, on the quarter-hour grid, at vertical position Y of the
  // day under the pointer's last move: the date of DayDate, before 1899-12-30
  // too, at the time found (X takes no part). The scale starts at row 16 on
  // the hour of DayStart. Raises vcl::EConvertError when DayEnd or DayStart is
  // not a time (DayEnd is read first) or when the hour comes out beyond 0..23,
  // vcl::EZeroDivide or vcl::EInvalidOp when Height is 0.
  TDateTime MousetoDateTime(Integer X, Integer Y);

  // ---- Published properties -------------------------------------------------
  TColor ApptColor() const noexcept { return FApptColor; }
  void SetApptColor(TColor Value);  // a different value asks for a deferred repaint
  bool ShowAllUsers() const noexcept { return FShowAllUsers; }
  void SetShowAll(bool Value);  // stores, then paints, on every call
  const String& ShowUser() const noexcept { return FShowUser; }
  void SetUser(const String& Value);  // stores, then paints, on every call
  // The control's own list, not a copy.
  vcl::TStringList* Times() noexcept { return &FTimes; }
  const vcl::TStringList* Times() const noexcept { return &FTimes; }
  // Takes the entries of Value (same texts, the same records, see TApptTimes);
  // no paint. Assigning the control's own list changes nothing; nullptr
  // empties the list.
  void SetTimes(const vcl::TStringList* Value);
  // The shown part of each day, time texts such as "8:00". Only the time of
  // day counts: a date in the text is ignored. Stored unchecked and without a
  // paint; a text that is not a time makes the next paint raise.
  const String& DayStart() const noexcept { return FDayStart; }
  void SetDayStart(const String& Value) { FDayStart = Value; }
  const String& DayEnd() const noexcept { return FDayEnd; }
  void SetDayEnd(const String& Value) { FDayEnd = Value; }
  // Any moment of the week to show; stored only, shown at the next paint.
  TDateTime WeekDate() const noexcept { return FWeekDate; }
  void SetWeekDate(TDateTime Value);
  // The date of the column under the pointer at the last move, as this
  // control's own last paint showed it (see PaintedDays): 0.0 until the
  // pointer has moved over the control after a paint.
  TDateTime DayDate() const noexcept { return FDayDate; }

  // Each event is raised through a copy of its handler, so a handler may
  // replace or clear its own event while it runs.
  // The control's own OnPaint, raised after every paint that completes; the
  // base's paint event of the same name is never raised.
  const TNotifyEvent& OnPaint() const noexcept { return FOnPaint; }
  void SetOnPaint(TNotifyEvent Value) { FOnPaint = std::move(Value); }
  const TOverApptEvent& OnOverAppt() const noexcept { return FOnOverAppt; }
  void SetOnOverAppt(TOverApptEvent Value) { FOnOverAppt = std::move(Value); }
  const TNotifyEvent& OnOffAppt() const noexcept { return FOnOffAppt; }
  void SetOnOffAppt(TNotifyEvent Value) { FOnOffAppt = std::move(Value); }

  // ---- Field and clock texts (depend on their arguments alone) --------------
  // Fields are separated by non-overlapping occurrences of Delim, matched
  // byte for byte; an empty Delim never matches and the empty text has no
  // field. Positions and lengths are byte counts.
  // The number of fields of Text; never fails.
  static Integer GetValueCount(const String& Text, const String& Delim);
  // Field N (from 1) of Text, or the empty text when there is no field N;
  // never fails.
  static String GetValue(const String& Text, const String& Delim, Integer N);
  // The hour of a 24-hour time text on the 12-hour clock (hours above 12 lose
  // 12; 0 stays 0), then ":" and the minute field unchanged: "13:05" gives
  // "1:05". Raises vcl::EConvertError when the hour field is not an integer.
  static String ConvTime(const String& S);

  // The user-colour list (name, TUserColor).
  const vcl::TStringList& UserColors() const noexcept { return FUserColors; }
  // The dates this control's own paints wrote, column by column, alongside
  // tDays; DayDate is taken from these, since tDays holds the week of whichever
  // control painted last. A paint that fails part-way has written the columns
  // it reached.
  const std::array<TDateTime, 7>& PaintedDays() const noexcept { return FPaintedDays; }
  // The off-screen bitmap every paint draws into.
  vcl::TBitmap& Buffer() noexcept { return FBuffer; }
  bool InAppt() const noexcept { return FInAppt; }

 protected:
  void Paint() override;
  void WMMouseMove(vcl::TWMMouse& Message) override;
  virtual void DoOverAppt(Integer x, Integer y, String sMisc);
  virtual void DoOffAppt();
  void DrawTimes(Integer iSpan, Integer iLeft, vcl::TCanvas& Canvas);
  Integer Apptidx(Integer x, Integer y, Integer iDay);

 private:
  void PaintAppointments(vcl::TCanvas& Canvas, Integer c, vcl::TDateTime s, Integer iSpan);

  TNotifyEvent FOnOffAppt;
  TOverApptEvent FOnOverAppt;
  TNotifyEvent FOnPaint;
  vcl::TStringList FTimes;
  String FDayStart;
  String FDayEnd;
  TColor FApptColor = 0;
  vcl::TStringList FUserColors;
  bool FShowAllUsers = false;
  String FShowUser;
  vcl::TBitmap FBuffer;
  TDateTime FWeekDate = 0.0;
  TDateTime FDayDate = 0.0;
  bool FDestroying = false;
  bool FInAppt = false;
  std::array<TDateTime, 7> FPaintedDays{};  // see PaintedDays
};

// Puts THebdora on the palette page "Hebdora".
HEBDORA_EXPORT void Register();

}  // namespace hebdora
