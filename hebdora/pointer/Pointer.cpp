// Pointer tracking: to be written.
#include "hebdora/Hebdora.h"

namespace hebdora {

void THebdora::WMMouseMove(vcl::TWMMouse& Message) { TPaintBox::WMMouseMove(Message); }
void THebdora::DoOverAppt(Integer, Integer, String) {}
void THebdora::DoOffAppt() {}
Integer THebdora::Apptidx(Integer, Integer, Integer) { return -1; }
TDateTime THebdora::MousetoDateTime(Integer, Integer) { return 0.0; }

}  // namespace hebdora
