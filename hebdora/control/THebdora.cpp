// The control object and its store: to be written.
#include "hebdora/Hebdora.h"

namespace hebdora {

THebdora::THebdora(vcl::TComponent* AOwner) : TPaintBox(AOwner) {}
THebdora::~THebdora() = default;
void THebdora::SetTime(Integer, const String&, const String&, const String&, const String&,
                       const String&) {}
void THebdora::ClearTimes() {}
void THebdora::SetUserColor(const String&, TColor) {}
void THebdora::SetApptColor(TColor) {}
void THebdora::SetShowAll(bool) {}
void THebdora::SetUser(const String&) {}
void THebdora::SetTimes(const vcl::TStringList*) {}
void THebdora::SetWeekDate(TDateTime) {}

}  // namespace hebdora
