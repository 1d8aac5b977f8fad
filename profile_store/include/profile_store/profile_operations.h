// What the launcher's profile pages do besides drawing: opening another game's launcher, switching
// the current profile, wording how long ago something was, the colours of a game's tile, and the
// cache of photo avatars.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "profile_store/profile_games.h"
#include "profile_store/profile_store.h"
#include "profile_store/profile_texts.h"

namespace launcher {

// The main loop's next step, as the launcher numbers it.
enum class PendingAction : int { kNone = 0, kPlay = 1, kClose = 2 };

struct OpenLauncherOutcome {
  PendingAction action = PendingAction::kNone;
  std::string error;  // for the error box when the launcher could not be started
};

// This game's entry asks to play it; another game's launcher is started (only when its path names
// a regular executable file) and this launcher then closes.
OpenLauncherOutcome OpenGameLauncher(const ProfileGame& game, const ProfileTexts& texts = {});

// Makes `id` the current profile: stamps its last use, writes it and the index. False when nothing
// changed (a read-only store, or `id` already current); the caller then has nothing to refresh.
bool UseProfile(ProfileStore& store, std::string_view id, std::string_view writer_text, int64_t now);

// "today", "yesterday" or the local date, counted in calendar days.
std::string DaysAgoText(int64_t time, int64_t now, int language, const ProfileTexts& texts = {});

// A game's tile colours (packed 0xAABBGGRR): its accent (the launcher's accent for 0), and the
// accent mixed into the dark base of a tile without picture.
struct GameTileColors {
  uint32_t accent = 0;
  uint32_t fill = 0;
};
GameTileColors TileColors(uint32_t accent_rgb);

// Photo avatars as textures, decoded once per profile (also when that failed) until forgotten.
class AvatarPhotos {
 public:
  static constexpr uint32_t kSide = 256;
  TextureHandle Photo(const Profile& profile, TextureHost& host);
  void Forget(const std::string& id, TextureHost& host);
  void Clear(TextureHost& host);

 private:
  std::map<std::string, TextureHandle> cache_;
};

}  // namespace launcher
