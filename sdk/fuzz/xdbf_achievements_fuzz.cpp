// The achievements resource (an XDBF database) of the executable image.
#include <cstdint>
#include <span>

#include "kit/system/achievement_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kit::system::ParseXdbfAchievements(std::span<const uint8_t>(data, size));
  return 0;
}
