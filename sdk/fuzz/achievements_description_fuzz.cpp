// The achievements description file that the launchers read, in every language it may be asked in.
#include <cstdint>

#include "kit/fuzz/fuzz_input.h"
#include "kit/system/achievements_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto folder = kit::fuzz::ScratchFolder() / "achievements";
  constexpr uint32_t kTitle = 0x4D5307E6;
  kit::fuzz::WriteInput(folder / kit::system::AchievementsDescriptionFileName(kTitle), data, size);
  for (const char* language : {"en", "de", "zh-Hant"}) kit::system::ReadAchievementsDescription(folder, kTitle, language);
  return 0;
}
