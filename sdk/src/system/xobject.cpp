#include "kit/system/xobject.h"

namespace kit::system {

uint32_t XObject::Wait(uint32_t, uint32_t, uint32_t, const int64_t*) { return kStatusNotSupported; }

}  // namespace kit::system
