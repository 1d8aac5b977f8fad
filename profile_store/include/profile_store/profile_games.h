// The games of the current profile as the profile pages show them: every registered game with its
// achievements as the profile unlocked them, its play time, its picture and whether its launcher can
// be opened; gathered on a worker thread and taken over by the main loop once per frame.
#pragma once

#include <array>
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "profile_store/achievements_info.h"
#include "profile_store/game_registry.h"
#include "profile_store/play_time.h"
#include "profile_store/profile_store.h"
#include "profile_store/store_images.h"

namespace launcher {

// A texture of the launcher's graphics layer; null for none.
using TextureHandle = void*;

// Makes and releases textures. Only the launcher's main thread calls it.
class TextureHost {
 public:
  virtual ~TextureHost() = default;
  virtual TextureHandle CreateTexture(const uint8_t* rgba, uint32_t width, uint32_t height) = 0;
  virtual void ReleaseTexture(TextureHandle texture) = 0;
};

struct ProfileGame : RegisteredGame {
  std::optional<AchievementsInfo> achievements;
  PlayTime play;
  std::vector<TextureHandle> achievement_icons;  // one slot per achievement, made when first drawn
  std::optional<RgbaImage> icon_image;           // handed from the task to the poll
  TextureHandle icon_texture = nullptr;
  bool this_game = false;
  bool launcher_available = false;
};

struct ProfileGamesRead {
  std::vector<ProfileGame> games;
  std::map<std::string, int32_t> gamerscore_by_profile;
};

struct ProfileActivity {
  int64_t total_seconds = 0;
  int32_t games_played = 0;
  int32_t current_streak = 0;
  int32_t best_streak = 0;
  std::array<int64_t, 7> week{};  // Monday first
  int64_t week_total = 0;
  int32_t today_weekday = 0;      // 0 Monday to 6 Sunday
};

struct AchievementTotals {
  int32_t unlocked = 0;
  int32_t achievements = 0;
  int32_t unlocked_gamerscore = 0;
  int32_t total_gamerscore = 0;
  int32_t games = 0;
};

// The task's body: reads the registry and the current profile's files from a copy of the store.
ProfileGamesRead ReadProfileGames(const ProfileStore& store, int language);

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (numbers taken as they come).
int64_t CivilDayNumber(int64_t year, int64_t month, int64_t day);

// Totals, streaks and the current week of the games' play, with "today" taken from `now`'s local date.
ProfileActivity ComputeActivity(const std::vector<ProfileGame>& games, int64_t now);

// Sums over a games list.
AchievementTotals CountAchievements(const std::vector<ProfileGame>& games);

// The launcher's profile games list: the pending task, the last result taken, and its textures.
class ProfileGames {
 public:
  ProfileGames() = default;
  ProfileGames(const ProfileGames&) = delete;
  ProfileGames& operator=(const ProfileGames&) = delete;
  // Waits for a task still running; the textures must have been released with ReleaseTextures.
  ~ProfileGames();

  // Starts the task when the store has a current profile. A result not taken yet is dropped.
  bool Load(const ProfileStore& store, int language);
  // Takes a finished result without ever waiting. `game_index` (the page's selected game) returns
  // to 0 when it falls outside the new list. True when a result was taken.
  bool Poll(TextureHost& host, uint64_t& game_index, int64_t now);
  // True while a result is pending and not taken ("the profile's games").
  bool Busy() const { return pending_.valid(); }
  // Waits for a pending task to finish; its result stays to be taken.
  void WaitForTask() const {
    if (pending_.valid()) pending_.wait();
  }

  const std::vector<ProfileGame>& games() const { return games_; }
  const std::map<std::string, int32_t>& gamerscore_by_profile() const { return gamerscore_by_profile_; }
  const ProfileActivity& activity() const { return activity_; }

  // The texture of an achievement's icon, made on first use; none when there is no picture.
  TextureHandle GameAchievementIcon(size_t game, size_t index, TextureHost& host);
  void ReleaseTextures(TextureHost& host);

 private:
  std::future<ProfileGamesRead> pending_;
  std::vector<ProfileGame> games_;
  std::map<std::string, int32_t> gamerscore_by_profile_;
  ProfileActivity activity_;
};

}  // namespace launcher
