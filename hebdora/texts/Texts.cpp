// Field and clock texts: to be written.
#include "hebdora/Hebdora.h"

namespace hebdora {

std::array<String, 24> aTimes{};
std::array<String, 7> sdays{};

Integer THebdora::GetValueCount(const String&, const String&) { return 0; }
String THebdora::GetValue(const String&, const String&, Integer) { return {}; }
String THebdora::ConvTime(const String&) { return {}; }

}  // namespace hebdora
