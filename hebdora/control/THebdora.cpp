// SPDX-License-Identifier: MIT
// The control object: construction, destruction and the property writers.
#include "hebdora/Hebdora.h"

namespace hebdora {

// The defaults; nothing is painted.
THebdora::THebdora(vcl::TComponent* AOwner) : TPaintBox(AOwner) {
  RegisterBitmap(FBuffer);  // drawn with the driver of the host window, once bound
  FDayStart = "8:00";
  FDayEnd = "17:00";
  FApptColor = vcl::clAqua;
  FShowAllUsers = true;
  FWeekDate = vcl::Now();  // date and time of day, not cut to the date
}

// Appointments are let go of first (ClearTimes, which does not paint while
// FDestroying is set), then the user colours; the emptied lists and the bitmap
// go with the members afterwards. Nothing here paints or raises an event.
THebdora::~THebdora() {
  FDestroying = true;
  ClearTimes();
  FUserColors.Clear();
}

void THebdora::SetApptColor(TColor Value) {
  if (Value == FApptColor) return;
  FApptColor = Value;
  Perform(vcl::CM_COLORCHANGED, 0, 0);
}

void THebdora::SetShowAll(bool Value) {
  FShowAllUsers = Value;
  Paint();
}

void THebdora::SetUser(const String& Value) {
  FShowUser = Value;
  Paint();
}

void THebdora::SetWeekDate(TDateTime Value) { FWeekDate = Value; }

}  // namespace hebdora
