// A profile's unlocked achievements of one title, read and written back.
#include "kit/fuzz/fuzz_input.h"
#include "profile_store/achievement_unlocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = kit::fuzz::WriteInput(kit::fuzz::ScratchFolder() / "unlocks" / "4D5307E6.toml", data, size);
  launcher::UnlockFileText(launcher::ReadAchievementUnlocks(file));
  return 0;
}
