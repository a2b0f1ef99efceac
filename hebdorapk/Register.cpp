// Palette registration: to be written.
#include "hebdora/Hebdora.h"

namespace hebdora {

void Register() {}

}  // namespace hebdora
