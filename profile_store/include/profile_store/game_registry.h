// The registry of games whose launcher ran: games/<TITLEID>/game.toml and icon.png under the store's
// root, so that every launcher can list every game on a profile's pages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "profile_store/profile_store.h"

namespace launcher {

// The title id of this launcher's own game.
inline constexpr uint32_t kThisGameTitleId = 0x5E31A0C4;

struct RegisteredGame {
  uint32_t title_id = 0;
  std::string name;
  uint32_t accent = 0;  // 0xRRGGBB; 0 for none
  std::string icon;     // SVG element markup for a 24 x 24 view box
  std::filesystem::path icon_file;  // icon.png when it is a regular file, else empty
  std::filesystem::path launcher;   // the game's launcher executable
  std::string version;
  int64_t seen = 0;  // Unix seconds of the last registration
  std::filesystem::path folder;
};

// Every readable entry, in the order of the folder listing.
std::vector<RegisteredGame> ReadGameRegistry(const ProfileStore& store);

// The text of game.toml as it is written.
std::string GameFileText(const RegisteredGame& game);

}  // namespace launcher
