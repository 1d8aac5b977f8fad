// The launcher's side of the profile store: reading it at start, the current profile's games read
// in the background, switching profiles, opening another game's launcher, recording this game in
// the registry, and the short texts of play time and of the day something happened.
#include <cstdio>
#include <ctime>

#include "app.h"
#include "content/achievements_reader.h"
#include "error_box.h"
#include "platform/platform.h"
#include "profile_store/game_registry.h"
#include "profile_store/play_time.h"
#include "profile_store/store_text.h"
#include "version.h"

namespace launcher {

namespace {

// The writer text that this launcher leaves in the store's index.
constexpr const char* kStoreWriter = "3.14.3";

class GraphicsTextures final : public TextureHost {
 public:
  TextureHandle CreateTexture(const uint8_t* rgba, uint32_t width, uint32_t height) override {
    return GraphicsHost::CreateTexture(rgba, static_cast<int>(width), static_cast<int>(height));
  }
  void ReleaseTexture(TextureHandle texture) override { GraphicsHost::ReleaseTexture(texture); }
};

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

TextureHost& LauncherTextures() {
  static GraphicsTextures textures;
  return textures;
}

ProfileTexts App::StoreTexts() const {
  ProfileTexts words;
  words.decimal_separator = Text(291);
  words.today = Text(349);
  words.yesterday = Text(350);
  words.one_day = Text(365);
  words.days = Text(366);
  words.launcher_not_opened = Text(372);
  return words;
}

void App::ReloadProfiles() {
  profilesLoaded = true;
  profileStore = ReadProfileStore();
  if (profileStore.read_only) {
    homeNotice = Text(332);
    homeNoticeError = true;
    return;
  }
  if (profileStore.CurrentProfile()) {
    RecordThisGame();
    CheckInstallationSaves();
    LoadProfileGames();
  } else {
    OpenCreateProfile();
  }
}

void App::LoadProfileGames() { profileGames.Load(profileStore, language); }

void App::PollProfileGames() { profileGames.Poll(LauncherTextures(), profileGameIndex, Now()); }

void App::RecordThisGame() {
  if (profileStore.read_only || !profileStore.has_index) return;
  RegisteredGame game;
  game.title_id = kThisGameTitleId;
  game.name = "Veskara";
  game.accent = 0xE8B04B;
  game.icon =
      "<circle cx='12' cy='5' r='2'/><path d='M12 7v14'/><path d='M8 11h8'/><path d='M5 14a7 7 0 0 0 14 0'/>";
  game.launcher = platform::ExecutablePath();
  game.version = "0.4.0";
  game.seen = Now();
  profileStore.RegisterGame(game);
  if (!gameIconPng.empty())
    profileStore.SaveGameIcon(kThisGameTitleId,
                              std::string_view(reinterpret_cast<const char*>(gameIconPng.data()), gameIconPng.size()));
  profileStore.CopyAchievementsInfo(kThisGameTitleId, AchievementsInfoPath(exeFolder));
}

TextureHandle App::AvatarPhoto(const launcher::Profile& profile) {
  return avatarPhotos.Photo(profile, LauncherTextures());
}

void App::ForgetAvatarPhoto(const std::string& id) { avatarPhotos.Forget(id, LauncherTextures()); }

void App::UseProfile(const std::string& id) {
  if (!launcher::UseProfile(profileStore, id, kStoreWriter, Now())) return;
  homeNotice.clear();
  homeNoticeError = false;
  LoadAchievements();
  LoadProfileGames();
  CheckInstallationSaves();
}

void App::OpenGameLauncher(const launcher::ProfileGame& game) {
  const OpenLauncherOutcome outcome = launcher::OpenGameLauncher(game, StoreTexts());
  if (outcome.action == PendingAction::kPlay) request = Request::Play;
  if (outcome.action == PendingAction::kClose) request = Request::Close;
  if (!outcome.error.empty()) ShowErrorBox(outcome.error);
}

AchievementTotals App::CountAchievements() const { return launcher::CountAchievements(profileGames.games()); }

TextureHandle App::GameAchievementIcon(size_t game, size_t index) {
  return profileGames.GameAchievementIcon(game, index, LauncherTextures());
}

void App::DrawGameTile(ImVec2 pos, float size, const launcher::ProfileGame& game) {
  const float s = ui::Scale();
  const ImVec2 max(pos.x + size * s, pos.y + size * s);
  const float rounding = 0.22f * size;
  const TextureHandle picture = game.this_game && gameIcon ? gameIcon : game.icon_texture;
  if (picture) {
    ui::DrawRoundedImage(picture, pos, max, rounding);
    ui::StrokeRect(pos, max, ui::WithAlpha(0xFFF7F2EE, 0.08f), rounding, 1);
    return;
  }
  const GameTileColors colors = TileColors(game.accent);
  ui::FillRect(pos, max, colors.fill, rounding);
  if (game.icon.empty()) return;
  const float offset = (size - 0.52f * size) / 2 * s;
  ui::DrawSvg(game.icon, ImVec2(pos.x + offset, pos.y + offset), 0.52f * size, colors.accent, 2.0f);
}

std::string App::PlayTimeText(int64_t seconds) const { return launcher::PlayTimeText(seconds, StoreTexts()); }

std::string App::DaysCountText(int64_t days) const {
  return launcher::DaysCountText(static_cast<uint32_t>(std::max<int64_t>(0, days)), StoreTexts());
}

std::string App::DaysAgoText(int64_t time) const { return launcher::DaysAgoText(time, Now(), language, StoreTexts()); }

std::string App::LastSessionText() const {
  const launcher::ProfileGame* last = nullptr;
  for (const launcher::ProfileGame& game : profileGames.games())
    if (game.this_game && game.play.last != 0) last = &game;
  if (!last) return Text(384);
  std::string line = FillText(Text(383), DaysAgoText(last->play.last));
  return FillText(line, PlayTimeText(last->play.seconds));
}

}  // namespace launcher
