// SPDX-License-Identifier: MIT
// Painting the week: the grid of seven day columns with their headings and
// hour labels, then one box per visible appointment. Everything is drawn into
// the off-screen bitmap FBuffer and copied to the control's canvas in one
// block at the end. An error anywhere ends the paint before the copy, so the
// screen keeps its previous picture and OnPaint is not raised.
#include <cstddef>

#include "hebdora/Hebdora.h"
#include "hebdora/control/DayScale.h"

namespace hebdora {

std::array<TDateTime, 7> tDays{};

namespace {

using vcl::WrapAdd;
using vcl::WrapSub;
using namespace scale;  // the layout names

constexpr const char* kHeadingGap = "   ";

// The date shown in column i of the week that contains weekDate, built from
// the date part of weekDate. Adding the day shift to the raw value instead
// would go wrong between 0 and 1 (30 Dec 1899 with a time of day): there the
// shifted values of the columns before it lie in (-1, 0) and truncate to day
// 0 as well, so 30 Dec would show twice. DayOfWeek is asked first: it refuses
// every value outside the years 1 to 9999 with EConvertError, before Trunc
// could meet a value it cannot take.
TDateTime ColumnDate(TDateTime weekDate, Integer column) {
  const Integer shift = column - (static_cast<Integer>(vcl::DayOfWeek(weekDate)) - 1);
  const vcl::Int64 date = vcl::Trunc(static_cast<vcl::Extended>(weekDate));
  return static_cast<TDateTime>(static_cast<vcl::Extended>(date) + shift);
}

// The colour of a user's boxes: the first registered colour whose name
// matches without regard to case, or fallback when there is none (or the
// matching entry carries no colour record).
TColor UserColor(const vcl::TStringList& userColors, const String& user, TColor fallback) {
  const Integer index = userColors.IndexOf(user);
  if (index < 0) return fallback;
  const auto& object = userColors.Entries()[static_cast<std::size_t>(index)].Object;
  const auto* record = dynamic_cast<const TUserColor*>(object.get());
  return record != nullptr ? record->Color : fallback;
}

}  // namespace

void THebdora::Paint() {
  vcl::TCanvas& screen = Canvas();
  screen.SetFont(Font());
  screen.Brush().Color = Color();

  const Integer width = Width();
  const Integer height = Height();
  FBuffer.SetWidth(width);
  FBuffer.SetHeight(height);
  vcl::TCanvas& canvas = FBuffer.Canvas();
  canvas.SetFont(screen.Font());
  canvas.SetBrush(screen.Brush());
  canvas.SetPen(screen.Pen());

  const Integer c = ColumnWidth(width);
  const TDateTime s = TimeOfDay(FDayStart);
  const TDateTime e = TimeOfDay(FDayEnd);
  const Integer span = DaySpan(s, e);

  String heading;
  for (Integer i = 0; i < kDays; ++i) {
    const Integer left = DayX(i, c);
    canvas.Rectangle(left, 0, ColumnRight(i, c, width), height);

    const String dateText = vcl::DateToStr(ColumnDate(FWeekDate, i));
    const TDateTime shown = vcl::StrToDate(dateText);
    tDays[static_cast<std::size_t>(i)] = shown;
    FPaintedDays[static_cast<std::size_t>(i)] = shown;

    heading = sdays[static_cast<std::size_t>(i)];
    heading += kHeadingGap;
    heading += dateText;
    canvas.TextOut(WrapAdd(left, kHeadingX), kHeadingY, heading);

    DrawTimes(span, left, canvas);
  }

  canvas.MoveTo(0, kRuleY);
  canvas.LineTo(width, kRuleY);

  if (FTimes.Count() > 0) PaintAppointments(canvas, c, s, span);

  vcl::BitBlt(screen, 0, 0, width, height, canvas, 0, 0, vcl::SRCCOPY);

  if (FOnPaint) {
    const TNotifyEvent handler = FOnPaint;
    handler(this);
  }
}

void THebdora::DrawTimes(Integer iSpan, Integer iLeft, vcl::TCanvas& Canvas) {
  // DayStart is read once: its hour is the first label and its time of day
  // the origin of the scale.
  const TDateTime s = TimeOfDay(FDayStart);
  const vcl::Word hs = Hour(s);
  const vcl::Word he = Hour(TimeOfDay(FDayEnd));
  const Integer height = Height();
  const Integer x = WrapAdd(iLeft, kLabelX);
  // Hours come from a time of day, so they are below 24; the bound also keeps
  // the table index in range should the layer ever hand back more.
  for (unsigned h = hs; h <= he && h < aTimes.size(); ++h) {
    const String& hourText = aTimes[h];
    const TDateTime t = TimeOfDay(hourText);
    const String label = ConvTime(hourText);
    Canvas.TextOut(x, TimeY(height, Fraction(t, s, iSpan)), label);
  }
}

void THebdora::PaintAppointments(vcl::TCanvas& Canvas, Integer c, TDateTime s, Integer iSpan) {
  const Integer height = Height();
  String timeText;
  // The pass raises no event and calls nothing that could change the list,
  // so the entries and their records stay put while it runs.
  for (const vcl::TStringList::Entry& entry : FTimes.Entries()) {
    auto* r = dynamic_cast<TApptTimes*>(entry.Object.get());
    if (r == nullptr) continue;  // a bare text, no appointment to draw
    if (!FShowAllUsers && r->sUser != FShowUser) continue;

    const TColor boxColor = UserColor(FUserColors, r->sUser, FApptColor);
    const Integer d = vcl::StrToInt(entry.Text);
    const TDateTime a = TimeOfDay(r->sStart);
    const TDateTime b = TimeOfDay(r->sEnd);
    const double top = Fraction(a, s, iSpan);
    const double bottom = Fraction(b, s, iSpan);
    if (!(top < bottom)) continue;

    Canvas.Font().Size = kBoxFontSize;
    const TColor noted = Canvas.Brush().Color;
    Canvas.Brush().Color = boxColor;

    const Integer yT = Offset(height, top);
    const Integer yB = Offset(height, bottom);
    const Integer x = DayX(d, c);
    const Integer boxLeft = WrapAdd(x, kBoxInset);
    const Integer boxRight = WrapSub(WrapAdd(x, c), kBoxInset);
    const Integer boxTop = TimeY(height, top);
    const Integer boxBottom = TimeY(height, bottom);

    timeText = ConvTime(r->sStart);
    timeText += '-';
    timeText += ConvTime(r->sEnd);
    const Integer textX = WrapAdd(x, kBoxTextX);
    Canvas.TextRect(vcl::Rect(boxLeft, boxTop, boxRight, boxBottom), textX, WrapAdd(yT, kBoxTimeY),
                    timeText);
    r->iTop = boxTop;
    r->iBottom = boxBottom;

    const Integer subjectY = WrapAdd(yT, kBoxSubjectY);
    Canvas.TextRect(vcl::Rect(boxLeft, subjectY, boxRight, boxBottom), textX, subjectY, r->sText);

    Canvas.Brush().Color = vcl::clBlack;
    const Integer shadowBottom = WrapAdd(yB, kShadowY);
    Canvas.Rectangle(boxRight, WrapAdd(yT, kShadowY), WrapSub(WrapAdd(x, c), kShadowRight),
                     shadowBottom);
    Canvas.Rectangle(WrapAdd(x, kShadowLeftX), boxBottom, boxRight, shadowBottom);
    Canvas.Brush().Color = noted;
  }
}

}  // namespace hebdora
