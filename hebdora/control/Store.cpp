// SPDX-License-Identifier: MIT
// The appointment and user-colour store. How records are held and released
// is told once, at TApptTimes in Hebdora.h.
#include "hebdora/Hebdora.h"

namespace hebdora {

TApptTimes::~TApptTimes() = default;
TUserColor::~TUserColor() = default;

void THebdora::SetTime(Integer iDay, const String& sStart, const String& sEnd, const String& sText,
                       const String& sUser, const String& sMisc) {
  if (iDay < 0 || iDay > 6) return;
  auto record = std::make_shared<TApptTimes>();
  record->sStart = sStart;
  record->sEnd = sEnd;
  record->sText = sText;
  record->sUser = sUser;
  record->sMisc = sMisc;
  FTimes.AddObject(vcl::IntToStr(iDay), std::move(record));
  // The appointment is in the list before the paint, so it stays there when
  // the paint fails and its error reaches the caller.
  Paint();
}

void THebdora::ClearTimes() {
  FTimes.Clear();
  if (!FDestroying) Paint();
}

void THebdora::SetUserColor(const String& sUser, TColor Color) {
  auto record = std::make_shared<TUserColor>();
  record->Color = Color;
  FUserColors.AddObject(sUser, std::move(record));
}

void THebdora::SetTimes(const vcl::TStringList* Value) {
  if (Value == &FTimes) return;  // the list assigned to itself keeps its entries
  if (Value == nullptr) {
    FTimes.Clear();
    return;
  }
  FTimes.Assign(*Value);
}

}  // namespace hebdora
