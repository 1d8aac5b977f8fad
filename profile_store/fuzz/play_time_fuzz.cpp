// A profile's play time of one title, read, written back and shown.
#include "kit/fuzz/fuzz_input.h"
#include "profile_store/play_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = kit::fuzz::WriteInput(kit::fuzz::ScratchFolder() / "games" / "4D5307E6.toml", data, size);
  const launcher::PlayTime play = launcher::ReadPlayTime(file);
  launcher::PlayTimeFileText(play);
  launcher::PlayTimeText(play.seconds);
  return 0;
}
