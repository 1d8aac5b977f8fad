// A game's entry in the registry of games, games/<TITLEID>/game.toml.
#include "kit/fuzz/fuzz_input.h"
#include "profile_store/game_registry.h"
#include "profile_store/profile_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  launcher::ProfileStore store;
  store.root = kit::fuzz::ScratchFolder() / "store";
  kit::fuzz::WriteInput(store.root / "games" / "4D5307E6" / "game.toml", data, size);
  for (const launcher::RegisteredGame& game : launcher::ReadGameRegistry(store)) launcher::GameFileText(game);
  return 0;
}
