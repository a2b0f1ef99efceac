// SPDX-License-Identifier: MIT
// hebdora::ical: iCalendar (RFC 5545) calendars for the week control.
//
// A CalendarSet holds the events of one or more .ics files or texts, each of
// them a source. FillWeek puts the occurrences of one Sunday-Saturday week into
// a THebdora; Events gives the occurrences of a range of days as dated events
// (hebdora::agenda::Event) for the week view; both come from one expansion.
// ExportWeek writes a control's appointments back as iCalendar.
// libical parses the files and gives each zone's offset at an instant; its
// parse tree is not kept once a source is loaded, only the source's text,
// from which edits and saves work. Recurrence rules are
// expanded by the library itself, on each series' wall clock, and wall times
// are read as instants as RFC 5545 (3.3.5) says, over the years 1 to 9999.
// Every call that expands rules ends within its budget (FillOptions::Budget).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hebdora/Hebdora.h"
#include "hebdora/agenda/Event.h"
#include "hebdora/ical/HebdoraICalExport.h"

namespace hebdora::ical {

// A caller's mistake that the library refuses: an unknown display zone, a
// time text that cannot be read on export.
class HEBDORA_ICAL_EXPORT Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Something a load could not take as it stood. File is the path (or the name
// given with a text), Line the 1-based line of the component or property
// concerned, 0 when there is none. Message says what happened, starting with
// the component's kind where one is concerned.
struct HEBDORA_ICAL_EXPORT Problem {
  std::string File;
  int Line = 0;
  std::string Message;
  // "file:line: message" (or "file: message" without a line).
  std::string Text() const;
};

// What a load left out, by reason, over every source loaded so far.
struct SkippedCounts {
  std::size_t Todos = 0;      // VTODO
  std::size_t Journals = 0;   // VJOURNAL
  std::size_t Cancelled = 0;  // STATUS:CANCELLED events and cancelled occurrences
  std::size_t NoStart = 0;    // events without a usable DTSTART (each has a Problem too)
  std::size_t Other = 0;      // other components (VFREEBUSY, unknown kinds, too deeply nested ones)
  std::size_t Incomplete = 0;  // a component cut off by the end of a truncated file
  std::size_t Total() const noexcept {
    return Todos + Journals + Cancelled + NoStart + Other + Incomplete;
  }
};

// One component that was left out: its kind ("VTODO", "VEVENT", ...), why,
// and where.
struct SkippedComponent {
  std::string File;
  int Line = 0;
  std::string Kind;
  std::string Reason;
  std::string Uid;
  std::string Summary;
};

struct Source {
  std::string Name;  // X-WR-CALNAME, else the file's base name without extension
  std::string File;  // the path or the name given with the text
  // The calendar's COLOR, else ColorForName(Name): the light palette's
  // colour (FillWeek registers ColorForName(Name, true) under a dark one).
  TColor Color = 0;
  bool HasOwnColor = false;  // Color came from the calendar's COLOR
  std::size_t Events = 0;    // events (series count once) taken from it
  // Edits are refused (Error). A file that this process may not write is
  // read-only from its load; CalendarSet::SetReadOnly changes it.
  bool ReadOnly = false;
  bool Modified = false;  // edited since it was loaded or last saved
};

struct LoadLimits {
  // A file or text above this many bytes is refused unread.
  std::size_t MaxBytes = 64u << 20;
};

// A recurring series of which a fill or a range did not take every
// occurrence, and why. Nothing is dropped silently: hosts show these.
struct HEBDORA_ICAL_EXPORT SeriesCut {
  enum class Why {
    TooMany,  // more occurrences in the days than MaxOccurrencesPerEvent
    Budget,   // the call's time budget was spent before the series was worked out
  };
  std::string Uid;       // the series' UID (empty when it has none)
  std::string Calendar;  // its source's name
  std::string Summary;
  int Line = 0;  // where the series begins in its source
  Why Reason = Why::TooMany;
  // "Work: 'Standup' (uid): more than 500 occurrences in the days; the first 500 are shown".
  std::string Text(std::size_t maxOccurrences) const;
};

// Options of FillWeek.
struct FillOptions {
  // The IANA name of the zone the week is shown in ("Europe/Berlin"); empty
  // for the system's local zone (see SystemZoneName).
  std::string Zone;
  // Where sUser comes from: the source's name, or the event's first
  // CATEGORIES value when it has one (the form ExportWeek writes).
  enum class UserFrom { Source, Categories } User = UserFrom::Source;
  // At most this many occurrences of one series in the week; a series with
  // more is cut there (FillResult::CutSeries). Bounds a rule such as
  // FREQ=SECONDLY.
  std::size_t MaxOccurrencesPerEvent = 500;
  // At most this many appointments in the week in all (FillResult::LeftOut).
  std::size_t MaxAppointments = 20000;
  // The time the expansion may take in all; a series not worked out by then
  // is cut (SeriesCut::Why::Budget) and what was found is shown.
  std::chrono::milliseconds Budget{500};
  // The same as a number of expansion steps, for callers whose results must
  // not depend on the machine's speed (tests, fuzzing); whichever ends first.
  std::uint64_t MaxSteps = std::numeric_limits<std::uint64_t>::max();
  // The control's texts are light (a dark palette): the colours FillWeek
  // chooses, for a source without COLOR and for each category, come from the
  // dark set so that the texts stay readable. A calendar's own COLOR is kept.
  bool DarkPalette = false;
};

struct FillResult {
  std::size_t Occurrences = 0;   // occurrences of events that fall in the week
  std::size_t Appointments = 0;  // entries given to the control (one per day touched)
  // Series cut by MaxOccurrencesPerEvent or by the budget (Cuts.size()).
  std::size_t CutSeries = 0;
  std::size_t LeftOut = 0;      // appointments beyond MaxAppointments
  std::vector<SeriesCut> Cuts;  // the cut series, in the order of the set's series
};

// Options of Events.
struct RangeOptions {
  // The IANA name of the zone the days are shown in; empty for the system's
  // local zone (see SystemZoneName).
  std::string Zone;
  // As in FillOptions: at most this many occurrences of one series in the days.
  std::size_t MaxOccurrencesPerEvent = 500;
  // At most this many events in all; the latest beyond it are left out
  // (RangeResult::LeftOut).
  std::size_t MaxEvents = 20000;
  std::chrono::milliseconds Budget{500};  // as in FillOptions
  std::uint64_t MaxSteps = std::numeric_limits<std::uint64_t>::max();
};

struct RangeResult {
  // Every occurrence touching the days, whole (not cut at midnight or at the
  // range's edges), on the display zone's wall clock, ordered by start, then
  // end, then id.
  std::vector<agenda::Event> Events;
  std::size_t CutSeries = 0;    // Cuts.size()
  std::size_t LeftOut = 0;      // occurrences beyond MaxEvents
  std::vector<SeriesCut> Cuts;  // the cut series, in the order of the set's series
};

// ---- Editing and saving -------------------------------------------------------

// Which occurrences of a recurring series an edit changes.
enum class EditScope {
  ThisOccurrence,  // the one occurrence: it becomes (or stays) an override
  AllOccurrences,  // the whole series
};

// An event for CalendarSet::CreateEvent. Times as in agenda::Event: wall
// clock of the display zone; an all-day event from midnight of its first day
// to midnight after its last.
struct NewEvent {
  agenda::LocalTime Start{};
  agenda::LocalTime End{};
  bool AllDay = false;
  std::string Title;
  std::string Location;
};

// What CalendarSet::Save did.
struct SaveResult {
  enum class Status {
    Saved,     // written, and the source now stands for what was written
    Conflict,  // the file changed on disk since it was read (or was removed): nothing written
    Failed,    // it could not be written; the old file is as it was
  };
  Status Outcome = Status::Failed;
  std::string File;     // the path concerned
  std::string Message;  // why, for a conflict or a failure
  bool Saved() const noexcept { return Outcome == Status::Saved; }
};

class HEBDORA_ICAL_EXPORT CalendarSet {
 public:
  CalendarSet();
  ~CalendarSet();
  CalendarSet(CalendarSet&&) noexcept;
  CalendarSet& operator=(CalendarSet&&) noexcept;
  CalendarSet(const CalendarSet&) = delete;
  CalendarSet& operator=(const CalendarSet&) = delete;

  // Loads the file at path as one more source. Returns false when nothing of
  // it could be loaded (it cannot be opened, is too large, or is not
  // iCalendar); the reason is among Problems(). A file that loads in part
  // returns true and lists what it left out. A pipe or a device (a shell's
  // <(...)) is read up to the size limit. A UTF-8 byte-order mark at the
  // start is skipped; each ill-formed part of UTF-8 is read as U+FFFD, with
  // one problem naming the first line (and how many lines) concerned.
  bool AddFile(const std::string& path);
  // The same for a text; name is the source's name unless the text carries
  // X-WR-CALNAME, and stands for the file in problems.
  bool AddText(std::string_view text, const std::string& name);

  const std::vector<Source>& Sources() const noexcept;
  const std::vector<Problem>& Problems() const noexcept;
  const std::vector<SkippedComponent>& Skipped() const noexcept;
  const SkippedCounts& SkippedCount() const noexcept;
  // Events held, a recurring series and each of its overrides counted once.
  std::size_t EventCount() const noexcept;

  LoadLimits& Limits() noexcept;

  // Puts every occurrence in the Sunday-Saturday week of when (any moment of
  // it, read in the display zone) into control with one SetTimes, sets its
  // WeekDate to when, registers each source's colour that the control does
  // not know yet, and paints once. See docs/USING.md for how occurrences
  // become boxes. Raises vcl::EConvertError for a when outside the years 1
  // to 9999 (NaN and infinities included), as the class library's date
  // routines do, and Error for an unknown zone; a paint error passes to the
  // caller as the control raises it.
  FillResult FillWeek(THebdora& control, TDateTime when, const FillOptions& options = {}) const;

  // The occurrences of the days first to first + days - 1 (midnight to
  // midnight in the display zone) as dated events:
  // - id: the UID; for an occurrence of a recurring series (an override
  //   included) the UID, '/' and its recurrence id as iCalendar writes it
  //   ("abc@host/20260112T090000Z" for a series with a zone, a floating
  //   "20260112T090000", or "20260112" for a DATE series). An event without
  //   a UID gets "<calendar>:<line>" in its place.
  // - start/end: the display zone's wall clock; a floating event keeps its
  //   wall clock. allDay for DATE events (midnight to the midnight after the
  //   last day, end exclusive).
  // - title: SUMMARY; location: LOCATION; calendar: the source's Name;
  //   color: the event's COLOR, else the source's colour (Source::Color), as
  //   0xRRGGBB; readOnly: false.
  // Raises Error for an unknown zone, for days outside 1 to 366, and for
  // days outside the years 1 to 9999.
  RangeResult Events(agenda::LocalDate first, int days, const RangeOptions& options = {}) const;

  // ---- editing ----
  // Edits change a source's text and its events at once (Events shows them
  // right away); nothing reaches a file before Save. Only the components an
  // edit touches are written anew (by libical); everything else of the
  // source, whatever it holds, is kept byte for byte. Each changed event
  // gets its SEQUENCE raised and DTSTAMP and LAST-MODIFIED set to now (UTC).
  // Edits raise Error for an id that names no event, a read-only source, an
  // end before the start (or an all-day event of no day), and a zone that is
  // not known; the source is then as it was. Ids are those of Events; times
  // are wall clock of the display zone zone (empty: the system's).
  //
  // MoveEvent gives the event id the times start to end (allDay: the days
  // from start's to the day before end's midnight). The event keeps its
  // zone (TZID) and the form of its end (DTEND or DURATION); a timed event
  // made all-day gets DATE values, an all-day one made timed UTC times. With
  // ThisOccurrence an occurrence of a series becomes an override (a VEVENT
  // with RECURRENCE-ID, a copy of the series' own with its alarms and
  // attendees), or its override is changed. With AllOccurrences the series
  // moves by as much as the occurrence moved: DTSTART, RRULE's UNTIL, the
  // EXDATEs, the RDATEs and the overrides' RECURRENCE-IDs alike (the
  // overrides keep their own times); a change of the occurrence's length
  // becomes the series' length. A series whose rule names days (BYDAY,
  // BYMONTHDAY, ...) is not moved to another day, nor one whose rule names
  // hours or minutes to another time: the rule would no longer say what the
  // user asked for (Error). For an event that is not of a series both scopes
  // are the same.
  void MoveEvent(const std::string& id, agenda::LocalTime start, agenda::LocalTime end, bool allDay,
                 EditScope scope = EditScope::ThisOccurrence, const std::string& zone = {});
  // Adds a new event to source (an index of Sources()): a new UID, DTSTAMP,
  // times in UTC (or DATEs). Returns its id.
  std::string CreateEvent(std::size_t source, const NewEvent& event, const std::string& zone = {});
  // Deletes an event. With ThisOccurrence an occurrence of a series becomes
  // an EXDATE of it (and its override, if any, goes); with AllOccurrences the
  // series goes with every override.
  void DeleteEvent(const std::string& id, EditScope scope = EditScope::ThisOccurrence);
  // Marks a source read-only or writable. Raises Error for an index out of range.
  void SetReadOnly(std::size_t source, bool readOnly);
  // The text of source as Save would write it.
  std::string Text(std::size_t source) const;

  // ---- saving ----
  // Writes source back to its file, atomically: a new file beside it, synced,
  // then renamed over it, with the old file's permissions (a symbolic link is
  // followed, the file it names is replaced). Refuses with Conflict, writing
  // nothing, when the file on disk is no longer what was read at load (or
  // at the last save): the host shows both and decides. Failed when it
  // cannot be written; the old file is then as it was. A source loaded from
  // a text has no file: Save(source, path) names one.
  SaveResult Save(std::size_t source);
  // Writes source to path the same way, without a conflict check ("save
  // as"); the source's file is path from then on.
  SaveResult Save(std::size_t source, const std::string& path);

  // The implementation's state (public so that the library's own parts reach it).
  struct State;

 private:
  bool AddTextAs(std::string_view text, const std::string& name, const std::string& file);
  std::unique_ptr<State> d;
};

// The IANA name of the system's local zone: the TZ variable when it names a
// zone, else where /etc/localtime points, else /etc/timezone, else "UTC".
HEBDORA_ICAL_EXPORT std::string SystemZoneName();

// A colour from a CSS colour name ("turquoise", any case) or #rrggbb, as a
// TColor (0x00BBGGRR); false when the text is neither.
HEBDORA_ICAL_EXPORT bool ParseColor(std::string_view text, TColor& color);
// A stable colour for a name: the same name gives the same colour in every
// run, a light one under the dark texts of a light palette, or with
// darkPalette a dark one of the same hue under the light texts of a dark one.
HEBDORA_ICAL_EXPORT TColor ColorForName(std::string_view name, bool darkPalette = false);

// ---- Export -------------------------------------------------------------------

struct ExportResult {
  std::string Text;                  // the iCalendar text, CRLF line ends
  std::size_t Written = 0;           // VEVENTs written
  std::vector<std::string> Skipped;  // appointments left out, each with its reason
};

// The control's appointments as one VCALENDAR: a VEVENT per appointment on
// its day of the week that contains weekDate, with floating DTSTART/DTEND,
// SUMMARY = sText, CATEGORIES = sUser, and the UID that sMisc carries when it
// holds one (as FillWeek writes it), else one made from the week and the
// entry's place. A text that is empty once written (blanks and control
// characters only) leaves its property out; ill-formed UTF-8 is written as
// U+FFFD. An end of "23:59" ends at midnight. Entries without an
// appointment record, or whose times cannot be read, or whose end comes
// before their start, or whose day lies outside the years 1 to 9999 (in a
// week at either end of the calendar), are left out and listed in Skipped.
// Raises vcl::EConvertError for a weekDate outside the years 1 to 9999, as
// FillWeek does.
HEBDORA_ICAL_EXPORT ExportResult ExportWeek(const THebdora& control, TDateTime weekDate);

// The UID part of an sMisc text that FillWeek wrote ("<uid> <stamp>"), or
// empty when misc is not of that form.
HEBDORA_ICAL_EXPORT std::string UidFromMisc(std::string_view misc);

}  // namespace hebdora::ical
