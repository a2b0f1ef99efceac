// Painting the week: to be written.
#include "hebdora/Hebdora.h"

namespace hebdora {

std::array<TDateTime, 7> tDays{};

void THebdora::Paint() {}
void THebdora::DrawTimes(Integer, Integer, vcl::TCanvas&) {}
void THebdora::PaintAppointments(vcl::TCanvas&, Integer, TDateTime, Integer) {}

}  // namespace hebdora
