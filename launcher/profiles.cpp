// The launcher's side of the profile store: reading it, the current profile's games read in the
// background, and the short texts of play time and of the day a game was last played.
#include <chrono>
#include <cstdio>
#include <ctime>

#include "app.h"
#include "profile_store/game_registry.h"
#include "profile_store/play_time.h"

namespace launcher {

namespace {

std::vector<ProfileGameEntry> ReadGames(const ProfileStore& store) {
  std::vector<ProfileGameEntry> games;
  const launcher::Profile* current = store.CurrentProfile();
  if (!current) return games;
  for (const RegisteredGame& game : ReadGameRegistry(store)) {
    const PlayTime play = ReadPlayTime(PlayTimePath(current->folder, game.title_id));
    games.push_back({game.title_id == kThisGameTitleId, play.last, play.seconds});
  }
  return games;
}

// The local calendar day of a moment, counted at its noon so that days differ by whole numbers
// whatever the clocks were set to in between.
std::optional<int64_t> LocalDay(int64_t time) {
  const std::time_t seconds = static_cast<std::time_t>(time);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return std::nullopt;
  local.tm_hour = 12;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  const std::time_t noon = std::mktime(&local);
  if (noon == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<int64_t>(noon) / 86400;
}

}  // namespace

void App::ReloadProfiles() {
  profilesLoaded = true;
  profileStore = ReadProfileStore();
  if (profileStore.read_only) {
    homeNotice = Text(332);
    homeNoticeError = true;
    return;
  }
  // Without a current profile the create-profile form opens; it comes with the profile pages.
  if (profileStore.CurrentProfile()) LoadProfileGames();
}

void App::LoadProfileGames() {
  if (!profileStore.CurrentProfile()) return;
  profileGamesTask = std::async(std::launch::async, [store = profileStore] { return ReadGames(store); });
}

void App::PollProfileGames() {
  if (!profileGamesTask || !profileGamesTask->valid() ||
      profileGamesTask->wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return;
  profileGames = profileGamesTask->get();
  profileGamesTask.reset();
}

std::string App::PlayTimeText(int64_t seconds) const {
  ProfileTexts words;
  words.decimal_separator = Text(291);
  return launcher::PlayTimeText(seconds, words);
}

std::string App::DaysAgoText(int64_t time) const {
  const auto today = LocalDay(static_cast<int64_t>(std::time(nullptr)));
  const auto then = LocalDay(time);
  if (today && then && *then >= *today) return Text(349);
  if (today && then && *then == *today - 1) return Text(350);
  // Times from another program's file may lie where no date can be written.
  if (time < -11644473600LL || time > 253402300799LL) return {};
  return FormatDate(time * 10000000LL + 116444736000000000LL, language);
}

std::string App::LastSessionText() const {
  const ProfileGameEntry* last = nullptr;
  for (const ProfileGameEntry& game : profileGames)
    if (game.thisGame && game.lastPlayed != 0) last = &game;
  if (!last) return Text(384);
  char line[160];
  std::snprintf(line, sizeof line, Text(383), DaysAgoText(last->lastPlayed).c_str(),
                PlayTimeText(last->secondsPlayed).c_str());
  return line;
}

}  // namespace launcher
