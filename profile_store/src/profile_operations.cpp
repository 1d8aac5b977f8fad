#include "profile_store/profile_operations.h"

#include <cmath>

#include "profile_store/achievements_info.h"
#include "store_platform.h"

namespace launcher {
namespace fs = std::filesystem;

namespace {

// The local date's noon, in whole days: differences count calendar days whatever the clocks did.
std::optional<int64_t> LocalNoonDay(int64_t time) {
  auto local = platform::LocalCalendarTime(time);
  if (!local) return std::nullopt;
  local->tm_hour = 12;
  local->tm_min = 0;
  local->tm_sec = 0;
  local->tm_isdst = -1;
  const auto noon = platform::LocalCalendarToUnix(*local);
  if (!noon) return std::nullopt;
  return *noon / 86400;
}

}  // namespace

OpenLauncherOutcome OpenGameLauncher(const ProfileGame& game, const ProfileTexts& texts) {
  OpenLauncherOutcome outcome;
  if (game.this_game) {
    outcome.action = PendingAction::kPlay;
    return outcome;
  }
  std::string error;
  if (platform::IsStartableProgram(game.launcher) &&
      platform::StartDetachedProgram(game.launcher, {game.launcher.string()}, game.launcher.parent_path(), error) > 0) {
    outcome.action = PendingAction::kClose;
    return outcome;
  }
  outcome.error = FillText(texts.launcher_not_opened, game.name);
  return outcome;
}

bool UseProfile(ProfileStore& store, std::string_view id, std::string_view writer_text, int64_t now) {
  if (store.read_only || id == store.current) return false;
  store.current = std::string(id);
  if (Profile* profile = store.FindProfile(id)) {
    profile->last_used = now;
    store.WriteProfile(*profile);
  }
  store.WriteIndex(writer_text);
  return true;
}

std::string DaysAgoText(int64_t time, int64_t now, int language, const ProfileTexts& texts) {
  const auto now_day = LocalNoonDay(now);
  const auto then_day = LocalNoonDay(time);
  if (now_day && then_day) {
    const int64_t days = *now_day - *then_day;
    if (days <= 0) return texts.today;
    if (days == 1) return texts.yesterday;
  }
  // A time from another program's file may lie where no FILETIME reaches: it has no date to show.
  constexpr int64_t kFirstSecond = -kFiletimeUnixEpoch / 10'000'000;
  constexpr int64_t kLastSecond = (INT64_MAX - kFiletimeUnixEpoch) / 10'000'000;
  if (time < kFirstSecond || time > kLastSecond) return {};
  return FormatDate(static_cast<uint64_t>(UnixToFiletime(time)), language);
}

GameTileColors TileColors(uint32_t accent_rgb) {
  GameTileColors colors;
  if (accent_rgb == 0) {
    colors.accent = 0xFF4BB0E8;
  } else {
    const uint32_t red = (accent_rgb >> 16) & 0xFF;
    const uint32_t green = (accent_rgb >> 8) & 0xFF;
    const uint32_t blue = accent_rgb & 0xFF;
    colors.accent = 0xFF000000u | (blue << 16) | (green << 8) | red;
  }
  const auto mix = [](uint32_t channel, double base) {
    return static_cast<uint32_t>((static_cast<double>(channel) - base) * 0.14 + base + 0.5);
  };
  const uint32_t red = mix(colors.accent & 0xFF, 15);
  const uint32_t green = mix((colors.accent >> 8) & 0xFF, 26);
  const uint32_t blue = mix((colors.accent >> 16) & 0xFF, 42);
  colors.fill = 0xFF000000u | (blue << 16) | (green << 8) | red;
  return colors;
}

TextureHandle AvatarPhotos::Photo(const Profile& profile, TextureHost& host) {
  if (profile.avatar != "photo") return nullptr;
  if (auto found = cache_.find(profile.id); found != cache_.end()) return found->second;
  TextureHandle texture = nullptr;
  if (auto image = DecodeImageFileScaled(profile.folder / "avatar.png", kSide)) {
    texture = host.CreateTexture(image->pixels.data(), image->width, image->height);
  }
  cache_[profile.id] = texture;
  return texture;
}

void AvatarPhotos::Forget(const std::string& id, TextureHost& host) {
  auto found = cache_.find(id);
  if (found == cache_.end()) return;
  if (found->second) host.ReleaseTexture(found->second);
  cache_.erase(found);
}

void AvatarPhotos::Clear(TextureHost& host) {
  for (auto& [id, texture] : cache_) {
    if (texture) host.ReleaseTexture(texture);
  }
  cache_.clear();
}

}  // namespace launcher
