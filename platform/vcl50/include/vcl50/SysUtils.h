// SPDX-License-Identifier: MIT
// Exceptions and the run-time routines of the class-library layer.
#pragma once

#include <exception>

#include "vcl50/System.h"
#include "vcl50/Vcl50Export.h"

namespace vcl {

class VCL50_EXPORT Exception : public std::exception {
 public:
  explicit Exception(String message);
  const String& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  String FMessage;
};

class VCL50_EXPORT EConvertError : public Exception {
  using Exception::Exception;
};
class VCL50_EXPORT EListError : public Exception {
  using Exception::Exception;
};
class VCL50_EXPORT EMathError : public Exception {
  using Exception::Exception;
};
class VCL50_EXPORT EZeroDivide : public EMathError {
  using EMathError::EMathError;
};
class VCL50_EXPORT EInvalidOp : public EMathError {
  using EMathError::EMathError;
};
class VCL50_EXPORT EOverflow : public EMathError {
  using EMathError::EMathError;
};

// ---- Integers ---------------------------------------------------------------
// Leading blanks (spaces and tabs, as StrToDateTime skips them), an optional
// sign and decimal digits (leading zeros allowed) within the 32-bit range:
// " 9" gives 9. Anything else, trailing blanks, a blank after the sign and the
// empty text included, raises EConvertError "'<text>' is not a valid integer
// value".
VCL50_EXPORT Integer StrToInt(const String& text);
VCL50_EXPORT String IntToStr(Int64 value);

// ---- Dates and times --------------------------------------------------------
// The calendar: DateToStr, DecodeDate and DayOfWeek work on the date of a
// value, its integral part truncated toward zero, and accept exactly the dates
// of the years 1 to 9999 (day serials -693593 to 2958465). Every other value,
// a finite one beyond that range however large, an infinity or NaN, raises
// EConvertError "Date value <value> lies outside the years 1 to 9999"; they
// raise nothing else.
// The short date format: tokens d, dd, m, mm, yyyy (letters in either case)
// and literal separators. Default "m/d/yyyy". d and m write 1 or 2 digits, dd
// and mm 2, yyyy 4 (zero-padded); reading accepts 1 or 2 digits for a day or
// month and exactly 4 for the year, and a blank in the format matches any run
// of blanks. SetShortDateFormat raises EConvertError for a format without
// exactly one day, one month and one year token, with another count of y
// letters than 4, with a digit among the separators, or with a d or m token
// directly followed by another token (a fixed-width dd, mm or yyyy may be).
// The setting is process-wide; change it before the controls that use it run.
VCL50_EXPORT const String& ShortDateFormat();
VCL50_EXPORT void SetShortDateFormat(const String& format);

// Date text of the date part of value; EConvertError outside the calendar.
VCL50_EXPORT String DateToStr(TDateTime value);
// Reads a date in the short date format (blanks around allowed) and gives the
// whole-day value; raises EConvertError "'<text>' is not a valid date".
VCL50_EXPORT TDateTime StrToDate(const String& text);
// Reads an optional date in the short date format, then an optional time
// H:M[:S[.ZZZ]] (hour 0-23, minute and second 0-59, at most three digits of
// milliseconds), blanks around allowed; at least one of the two must be there.
// A text with no date gives a value below 1. The time of day is
// (h*3600000 + m*60000 + s*1000 + ms) / 86400000, computed in extended precision.
// For a date before 1899-12-30 the time is subtracted, as TDateTime stores it.
// Raises EConvertError "'<text>' is not a valid time" (no date part) or
// "'<text>' is not a valid date and time".
VCL50_EXPORT TDateTime StrToDateTime(const String& text);

// 1 = Sunday ... 7 = Saturday, of the date part of value; EConvertError
// outside the calendar.
VCL50_EXPORT Word DayOfWeek(TDateTime value);
// The time of day of value (the magnitude of its fraction, since a date before
// 1899-12-30 stores its time negatively), rounded to the millisecond; a value
// that rounds to a whole day gives 0:00. Raises EInvalidOp for NaN, infinities
// and values outside [-2^63, 2^63), as Trunc does.
VCL50_EXPORT void DecodeTime(TDateTime value, Word& hour, Word& min, Word& sec, Word& msec);
// The time of day of value as a fraction of a day: EncodeTime of the parts
// DecodeTime gives. A date part is dropped whatever its sign, so a text read
// with StrToDateTime gives the same time of day with or without a date, and a
// time that StrToDateTime or EncodeTime gave without a date comes back
// unchanged. Raises like DecodeTime.
VCL50_EXPORT TDateTime TimeOf(TDateTime value);
// The moment at time of day `time` (a fraction 0 <= time < 1, as TimeOf gives
// it) on the date of `date` (its integral part truncated toward zero): the
// date plus the time, or for a date before 1899-12-30 the date minus the
// time, which is how such a date stores its time (-1.25 is 1899-12-29 6:00).
// The sum is formed in extended precision. Raises EInvalidOp for a date
// Trunc cannot take.
VCL50_EXPORT TDateTime ComposeDateTime(TDateTime date, TDateTime time);
VCL50_EXPORT TDateTime EncodeDate(Word year, Word month, Word day);  // EConvertError when invalid
// The year, month and day of the date part of value; EConvertError outside the calendar.
VCL50_EXPORT void DecodeDate(TDateTime value, Word& year, Word& month, Word& day);
VCL50_EXPORT TDateTime EncodeTime(Word hour, Word min, Word sec,
                                  Word msec);  // EConvertError when invalid
// The current local date and time.
VCL50_EXPORT TDateTime Now();

// ---- Text -------------------------------------------------------------------
// 1-based byte position of the first occurrence of sub in s; 0 when absent or sub is empty.
VCL50_EXPORT Integer Pos(const String& sub, const String& s);
// Bytes from 1-based index, count bytes; clamps like the platform's Copy.
VCL50_EXPORT String Copy(const String& s, Integer index, Integer count);
// Case-insensitive comparison of UTF-8 text folding ASCII and Latin-1 letters
// ("Ann" = "ANN", "Ärger" = "ärger"); bytes that are not valid UTF-8 compare as they are.
VCL50_EXPORT Integer AnsiCompareText(const String& a, const String& b);
VCL50_EXPORT bool AnsiSameText(const String& a, const String& b);

}  // namespace vcl
