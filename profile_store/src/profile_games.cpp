#include "profile_store/profile_games.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "profile_store/achievement_unlocks.h"
#include "profile_store/store_files.h"
#include "store_platform.h"

namespace launcher {
namespace {

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::optional<int64_t> DayOfKey(const std::string& key) {
  int year = 0;
  int month = 0;
  int day = 0;
  if (std::sscanf(key.c_str(), "%d-%d-%d", &year, &month, &day) != 3) return std::nullopt;
  return CivilDayNumber(year, month, day);
}

}  // namespace

int64_t CivilDayNumber(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = FloorDiv(year, 400);
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

ProfileGamesRead ReadProfileGames(const ProfileStore& store, int language) {
  ProfileGamesRead read;
  const Profile* current = store.CurrentProfile();
  if (!current) return read;
  for (RegisteredGame& registered : ReadGameRegistry(store)) {
    ProfileGame game;
    static_cast<RegisteredGame&>(game) = std::move(registered);
    game.this_game = game.title_id == kThisGameTitleId;
    game.achievements = ParseAchievementsInfo(store.GameAchievementsFolder(game.title_id), game.title_id,
                                              AchievementUnlocksPath(*current, game.title_id), language);
    game.play = ReadPlayTime(PlayTimePath(current->folder, game.title_id));
    if (!game.icon_file.empty()) game.icon_image = DecodeImageFile(game.icon_file);
    // Only a program that can actually be started is offered: the path comes from a shared file.
    game.launcher_available = platform::IsStartableProgram(game.launcher);
    read.games.push_back(std::move(game));
  }
  std::stable_sort(read.games.begin(), read.games.end(), [](const ProfileGame& a, const ProfileGame& b) {
    if (a.this_game != b.this_game) return a.this_game;
    return a.seen > b.seen;
  });
  for (const Profile& profile : store.profiles) {
    int32_t& score = read.gamerscore_by_profile[profile.id];
    for (const ProfileGame& game : read.games) {
      if (!game.achievements) continue;
      const AchievementUnlocks unlocks = ReadAchievementUnlocks(AchievementUnlocksPath(profile, game.title_id));
      for (const Achievement& achievement : game.achievements->achievements) {
        if (unlocks.count(achievement.id)) score = SaturatingAdd(score, achievement.gamerscore);
      }
    }
  }
  return read;
}

ProfileActivity ComputeActivity(const std::vector<ProfileGame>& games, int64_t now) {
  ProfileActivity activity;
  std::map<int64_t, int64_t> day_totals;
  for (const ProfileGame& game : games) {
    activity.total_seconds = SaturatingAdd(activity.total_seconds, game.play.seconds);
    if (game.play.seconds > 0) ++activity.games_played;
    for (const auto& [key, seconds] : game.play.days) {
      const auto day = DayOfKey(key);
      if (day && *day >= 0 && seconds > 0) {
        int64_t& total = day_totals[*day];
        total = SaturatingAdd(total, seconds);
      }
    }
  }
  const auto local = platform::LocalCalendarTime(now);
  const int64_t today = local ? CivilDayNumber(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday) : FloorDiv(now, 86400);

  int64_t previous = 0;
  int32_t run = 0;
  for (const auto& [day, seconds] : day_totals) {
    run = (run > 0 && day == previous + 1) ? run + 1 : 1;
    previous = day;
    activity.best_streak = std::max(activity.best_streak, run);
    if (day == today || day == today - 1) activity.current_streak = run;
  }

  activity.today_weekday = static_cast<int32_t>(((today + 3) % 7 + 7) % 7);
  const int64_t monday = today - activity.today_weekday;
  for (int i = 0; i < 7; ++i) {
    const auto found = day_totals.find(monday + i);
    activity.week[i] = found == day_totals.end() ? 0 : found->second;
    activity.week_total = SaturatingAdd(activity.week_total, activity.week[i]);
  }
  return activity;
}

AchievementTotals CountAchievements(const std::vector<ProfileGame>& games) {
  AchievementTotals totals;
  totals.games = static_cast<int32_t>(games.size());
  for (const ProfileGame& game : games) {
    if (!game.achievements) continue;
    totals.unlocked += game.achievements->unlocked_count;
    totals.achievements += static_cast<int32_t>(game.achievements->achievements.size());
    totals.unlocked_gamerscore = SaturatingAdd(totals.unlocked_gamerscore, game.achievements->unlocked_gamerscore);
    totals.total_gamerscore = SaturatingAdd(totals.total_gamerscore, game.achievements->total_gamerscore);
  }
  return totals;
}

ProfileGames::~ProfileGames() {
  if (pending_.valid()) pending_.wait();
}

bool ProfileGames::Load(const ProfileStore& store, int language) {
  if (!store.CurrentProfile()) return false;
  std::future<ProfileGamesRead> older = std::move(pending_);
  pending_ = std::async(std::launch::async, [copy = store, language] { return ReadProfileGames(copy, language); });
  if (older.valid()) older.wait();  // its result is dropped
  return true;
}

bool ProfileGames::Poll(TextureHost& host, uint64_t& game_index, int64_t now) {
  if (!pending_.valid() || pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  ProfileGamesRead read = pending_.get();
  ReleaseTextures(host);
  games_ = std::move(read.games);
  gamerscore_by_profile_ = std::move(read.gamerscore_by_profile);
  for (ProfileGame& game : games_) {
    game.achievement_icons.assign(game.achievements ? game.achievements->achievements.size() : 0, nullptr);
    if (game.icon_image) {
      game.icon_texture = host.CreateTexture(game.icon_image->pixels.data(), game.icon_image->width, game.icon_image->height);
      game.icon_image.reset();
    }
  }
  if (game_index >= games_.size()) game_index = 0;
  activity_ = ComputeActivity(games_, now);
  return true;
}

TextureHandle ProfileGames::GameAchievementIcon(size_t game_number, size_t index, TextureHost& host) {
  if (game_number >= games_.size()) return nullptr;
  ProfileGame& game = games_[game_number];
  if (!game.achievements || index >= game.achievement_icons.size()) return nullptr;
  TextureHandle& slot = game.achievement_icons[index];
  RgbaImage& icon = game.achievements->achievements[index].icon;
  if (!slot && !icon.pixels.empty()) {
    slot = host.CreateTexture(icon.pixels.data(), icon.width, icon.height);
    // Freed even when no texture could be made, so that a failed icon is not tried again.
    icon.pixels = {};
  }
  return slot;
}

void ProfileGames::ReleaseTextures(TextureHost& host) {
  for (ProfileGame& game : games_) {
    for (TextureHandle& texture : game.achievement_icons) {
      if (texture) host.ReleaseTexture(texture);
      texture = nullptr;
    }
    if (game.icon_texture) host.ReleaseTexture(game.icon_texture);
    game.icon_texture = nullptr;
  }
}

}  // namespace launcher
