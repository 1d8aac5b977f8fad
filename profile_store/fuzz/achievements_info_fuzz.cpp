// The achievements cache of a title, <TITLEID>.info.toml, in several languages.
#include "kit/fuzz/fuzz_input.h"
#include "profile_store/achievements_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto folder = kit::fuzz::ScratchFolder() / "achievements";
  kit::fuzz::WriteInput(folder / "4D5307E6.info.toml", data, size);
  for (int language : {1, 3, 8}) launcher::ParseAchievementsInfo(folder, 0x4D5307E6, folder / "none.toml", language);
  return 0;
}
