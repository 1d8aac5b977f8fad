#include "app.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "arguments.h"
#include "content/achievements_reader.h"
#include "content/extraction.h"
#include "error_box.h"
#include "gamepads.h"
#include "options_file.h"
#include "profile_store/game_registry.h"
#include "platform/file_chooser.h"
#include "run_log.h"
#include "ui_scale.h"
#include "version.h"

namespace launcher {

namespace {

template <typename T>
bool Ready(const std::optional<std::future<T>>& task) {
  return task && task->valid() && task->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

template <typename T>
bool Pending(const std::optional<std::future<T>>& task) {
  return task && task->valid();
}

std::atomic<bool> g_optionsFailureShown{false};

}  // namespace

const char* PageName(int32_t page) {
  static const char* const names[] = {"Play",     "DLC",     "Achievements",    "Controls",
                                      "Settings: Video", "Settings: Graphics", "Settings: Game", "Updates",
                                      "Profiles", "Profile", "Profile: a game", "Profile: edit"};
  return page >= 0 && page < 12 ? names[page] : "?";
}

App::App(Options&& opts, int32_t lang, std::vector<std::string> args) : options(std::move(opts)) {
  const char* const* table = UiTexts(lang);
  std::copy(table, table + kUiTextCount, texts.begin());
  language = lang;
  exeFolder = options.path.parent_path();
  firstRun = !GameFilesPresent(exeFolder, args) || HasArgument(args, "--launcher_first_run");
  if (!firstRun) {
    ReloadProfiles();
    LoadAchievements();
  }
  // The release list of the command line, even an empty one (which turns checking off).
  releaseListUrl = HasArgument(args, "--launcher_update_url") ? LauncherArgumentValue(args, "--launcher_update_url=")
                                                               : BuiltInReleaseListUrl();
  RemoveUpdateLeftovers(exeFolder);
  updatedFromVersion = LauncherArgumentValue(args, "--launcher_updated_from=");
  if (!firstRun && options.launcher_check_updates && !releaseListUrl.empty()) CheckForUpdatesNow();
}

App::~App() {
  // Tasks still running are waited for by their futures; their results are dropped.
  ReleaseTextures();
}

// --- Navigation --------------------------------------------------------------------------------

int32_t App::TabOf(int32_t p) {
  if (p >= 4 && p <= 6) return 4;
  if (p >= 8 && p <= 11) return ProfilesTab;
  return p;
}

void App::ShowPage(int32_t p, bool focus) {
  CancelControlCapture();
  pageSubState = false;
  settingsEditing = false;
  page = p;
  if (focus) focusIntoPage = true;
}

bool App::IsPage(int32_t tab) const { return TabOf(page) == tab; }

void App::StepTab(int direction) {
  static const int32_t tabs[6] = {0, 1, 2, 3, 4, 7};
  const int32_t folded = TabOf(page);
  int index = -1;
  for (int i = 0; i < 6; ++i)
    if (tabs[i] == folded) index = i;
  if (index >= 0)
    index = (index + direction + 6) % 6;
  else
    index = direction > 0 ? 0 : 5;
  if (index == 1) index = direction > 0 ? 2 : 0;  // DLC is reached from its own card, not by tabs
  ShowPage(tabs[index], true);
}

int32_t App::ParentPage() const {
  switch (page) {
    case Profile: return Profiles;
    case ProfileGame: return Profile;
    case ProfileEdit: return editForm.returnPage;
    default: return Home;
  }
}

void App::SetControllerType(SDL_GameControllerType type) {
  switch (type) {
    case SDL_CONTROLLER_TYPE_PS3: glyphFamily = kPlayStation; backLabel = "Select"; break;
    case SDL_CONTROLLER_TYPE_PS4: glyphFamily = kPlayStation; backLabel = "Share"; break;
    case SDL_CONTROLLER_TYPE_PS5: glyphFamily = kPlayStation; backLabel = "Create"; break;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: glyphFamily = kNintendo; backLabel = "\xE2\x88\x92"; break;
    case SDL_CONTROLLER_TYPE_XBOXONE: glyphFamily = kXbox; backLabel = "View"; break;
    default: glyphFamily = kXbox; backLabel = "Back"; break;
  }
  glyphFamilyFromInput = true;
}

// --- Game run ----------------------------------------------------------------------------------

void App::OnGameStarted() {
  request = Request::None;
  gameRunning = true;
  gameExitCode = 0;
  homeNotice.clear();
}

void App::OnGameEnded(uint32_t exitCode) {
  request = Request::None;
  gameRunning = false;
  gameExitCode = exitCode;
  CancelControlCapture();
  settingsEditing = false;
  ShowPage(Home, true);
  LoadAchievements();
  LoadProfileGames();
}

// --- Input -------------------------------------------------------------------------------------

bool App::HandleEvent(const SDL_Event& e) {
  bool controllerInput = false;
  SDL_JoystickID pad = -1;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
      lastInputController = false;
      glyphFamily = kKeyboard;
      glyphFamilyFromInput = true;
      break;
    case SDL_MOUSEMOTION:
      lastInputController = false;
      break;
    case SDL_CONTROLLERAXISMOTION: {
      const int64_t key = static_cast<int64_t>(e.caxis.which) * 256 + e.caxis.axis;
      const bool past = e.caxis.value < -16000 || e.caxis.value > 16000;
      auto it = axisStates.find(key);
      controllerInput = it != axisStates.end() && !it->second && past;
      axisStates[key] = past;
      pad = e.caxis.which;
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
      SetActiveGamepad(e.cbutton.which);
      controllerInput = true;
      pad = e.cbutton.which;
      break;
    case SDL_DROPFILE:
      // The disc image step takes dropped files; the DLC search will take them on its page.
      if (firstRun && wizardStep == 1 && e.drop.file) StartIsoCheck(e.drop.file);
      if (!firstRun && page == Dlc && e.drop.file) StartDlcSearch(e.drop.file);
      return true;
    default:
      break;
  }
  if (controllerInput && IsActiveGamepad(pad)) {
    lastInputController = true;
    SetControllerType(GamepadType(pad));
  }
  if (!HandleKeyCapture(e) && !HandleMappingCaptureEvent(e)) return false;
  // A release taken by a capture still lets go of the key in ImGui, or it would stay held there.
  if (e.type == SDL_KEYUP && ImGui::GetCurrentContext() && e.key.keysym.scancode < 512)
    ImGui::GetIO().KeysDown[e.key.keysym.scancode] = false;
  return true;
}

// --- Drawing -----------------------------------------------------------------------------------

void App::DrawFrame(float width, float height) {
  if (!glyphFamilyFromInput) {
    SDL_GameControllerType type;
    if (FirstGamepadType(type)) {
      SetControllerType(type);
      glyphFamilyFromInput = false;
    } else {
      glyphFamily = kKeyboard;
    }
  }
  ui::SetControllerFamily(glyphFamily, backLabel.c_str());
  PollAchievements();
  PollProfileGames();
  PollUpdateCheck();
  PollDlc();

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin("##launcher", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleVar(3);

  if (DrawFilePicker(width, height)) {
    // The chooser takes the window: the profiles dialog, whose photo tile opened it, steps aside
    // and opens again once the chooser has answered.
    if (profileDialogOpened) {
      ImGui::ClosePopupToLevel(0, false);
      profileDialogOpened = false;
    }
    ImGui::End();
    return;
  }
  // The preparation screen stands alone, also over the first-run flow whose Play started it.
  if (preparingPipelines) {
    PreparingShadersPage(width, height);
    ImGui::End();
    return;
  }
  if (firstRun) {
    ui::BeginFocusFrame();
    PlayPage(width, height);
    ui::EndFocusFrame();
    ImGui::End();
    if (gameRunning) StartingScreen(width, height);
    return;
  }
  if (!profilesLoaded) ReloadProfiles();
  const ImVec2 origin = viewport->Pos;
  const float scale = ui::Scale();
  DrawBackground(width, height, page == Home ? 0.0f : 0.9f);
  const ImVec2 bodyMin(origin.x, origin.y + std::floor(72 * scale + 0.5f));
  const ImVec2 bodyMax(origin.x + width, origin.y + height - std::floor(52 * scale + 0.5f));
  const int32_t pageBefore = page;
  // A page that asks for the hand-over while it draws (the controls page's Right on a device) is
  // served in the next frame, when its new section exists.
  const bool focusWanted = focusIntoPage;
  firstFocusId = 0;
  backFocusId = 0;
  ui::BeginFocusFrame();
  switch (page) {
    case Home: HomePage(bodyMin, bodyMax); break;
    case Dlc: DlcPage(bodyMin, bodyMax); break;
    case Achievements: AchievementsPage(bodyMin, bodyMax); break;
    case Controls: ControlsPage(bodyMin, bodyMax); break;
    case SettingsVideo:
    case SettingsGraphics:
    case SettingsGame: SettingsPage(bodyMin, bodyMax); break;
    case Profiles: ProfilesPage(bodyMin, bodyMax); break;
    case Profile: ProfilePage(bodyMin, bodyMax); break;
    case ProfileGame: ProfileGamePage(bodyMin, bodyMax); break;
    case ProfileEdit: ProfileEditPage(bodyMin, bodyMax); break;
    case Updates: UpdatesPage(bodyMin, bodyMax); break;
    default: {
      // Pages that come with their own parts of the launcher show their name until then.
      const ui::TextStyle title{6, 40, 0};
      ui::DrawText(title, ImVec2(bodyMin.x + 40 * scale, bodyMin.y + 24 * scale), 0xfff7f2ee,
                   ui::ToUpper(PageName(page)), 40 * scale);
      break;
    }
  }
  const ImGuiID firstItem = ui::EndFocusFrame();
  if (firstFocusId == 0) firstFocusId = firstItem;
  DrawPageFrame(width, height);
  FocusHandOver();
  PageKeys();
  // Focus into the page, once its first item exists: after a change of page, at the start and
  // back from the game.
  if (focusWanted && focusIntoPage && page == pageBefore) {
    if (firstFocusId != 0) {
      const bool show = lastInputController || SDL_NumJoysticks() > 0;
      ui::RequestFocus(firstFocusId, show);
      ImGui::GetCurrentContext()->NavDisableHighlight = !show;
      focusIntoPage = false;
      focusRetries = 0;
    } else if (++focusRetries > 30) {
      focusIntoPage = false;
      focusRetries = 0;
    }
  }
  ImGui::End();
  ProfilesDialog(width, height);
  if (gameRunning) StartingScreen(width, height);
}

bool App::DrawFilePicker(float width, float height) {
  if (std::optional<platform::ChooserRequest> request = platform::TakeChooserRequest()) {
    const char* home = std::getenv("HOME");
    std::error_code error;
    const std::filesystem::path start = home && *home ? std::filesystem::path(home) : std::filesystem::current_path(error);
    filePicker.Open(std::move(*request), start);
  }
  if (!filePicker.IsOpen()) return false;
  // A folder request is titled as the button that opened it; a file request by its kind of file.
  const std::string title = filePicker.WantsFolder() ? Text(308) : filePicker.FilterName();
  filePicker.Draw(width, height, title, Text(11), Text(235));
  return true;
}

void App::FocusHandOver() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (!g.NavMoveSubmitted || g.NavMoveScoringItems == false) return;
  if (g.NavMoveResultLocal.ID != 0 || g.NavMoveResultLocalVisible.ID != 0 || g.NavMoveResultOther.ID != 0) return;
  const bool inHeader = std::find(headerIds.begin(), headerIds.end(), g.NavId) != headerIds.end();
  ImGuiID target = 0;
  if (g.NavMoveDir == ImGuiDir_Up && !inHeader) target = headerFocusId;
  if (g.NavMoveDir == ImGuiDir_Down && inHeader) target = firstFocusId;
  if (target == 0) return;
  ui::RequestFocus(target, true);
  ImGui::NavMoveRequestCancel();
}

void App::PageKeys() {
  const bool popupOpen = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  const bool popupLastFrame = popupOpenLastFrame_;
  popupOpenLastFrame_ = popupOpen;
  if (!ui::AnyGamepadButtonDown()) releaseLatch = false;
  if (popupOpen || popupLastFrame || keyCaptureControl >= 0 || mappingCaptureFunction >= 0 || releaseLatch) return;

  if (page == Profile && (ui::ButtonPressed(4) || ui::ButtonPressed(5))) return;  // the profile page's own view switch
  // Back on a controller, or P, opens the profiles with the current one selected.
  if (const launcher::Profile* current = profileStore.CurrentProfile(); current && ui::ButtonPressed(6)) {
    shownProfileId = current->id;
    ShowPage(Profiles, true);
    return;
  }
  if (ui::ButtonPressed(4)) return StepTab(-1);
  if (ui::ButtonPressed(5)) return StepTab(+1);
  if (ui::GamepadButtonPressed(SDL_CONTROLLER_BUTTON_START)) {
    request = Request::Play;
    return;
  }
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const bool navCursorHidden = g.NavDisableHighlight || g.NavId == 0;
  if (page == Home && navCursorHidden &&
      (ImGui::IsKeyPressed(SDL_SCANCODE_RETURN, false) || ImGui::IsKeyPressed(SDL_SCANCODE_KP_ENTER, false))) {
    request = Request::Play;
    return;
  }
  if (page == Home && ui::ButtonPressed(3)) {
    OpenDonationPage();
    return;
  }
  if (ui::ButtonPressed(1)) {
    if (pageSubState || settingsEditing) {
      pageSubState = false;
      settingsEditing = false;
    } else if (backFocusId != 0 && backFocusId != g.NavId) {
      ui::RequestFocus(backFocusId, true);
    } else if (page == Home) {
      request = Request::Close;
    } else {
      if (page == ProfileGame) profileSection = MyGames;
      ShowPage(ParentPage(), true);
    }
  }
}

void App::StartingScreen(float width, float height) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin("##starting", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs);
  ImGui::PopStyleVar(2);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 pos = viewport->Pos;
  draw->AddRectFilled(pos, ImVec2(pos.x + width, pos.y + height), (0xff24140a & 0x00ffffffu) | (224u << 24));
  const float scale = ui::Scale();
  const ImVec2 c(pos.x + width * 0.5f, pos.y + height * 0.5f - 28 * scale);
  const float r = 18 * scale;
  draw->PathArcTo(c, r, 0.0f, 2.0f * 3.14159265f, 48);
  draw->PathStroke(0xff443022, ImDrawFlags_None, 3 * scale);
  const float t = static_cast<float>(ImGui::GetTime() * 5.0);
  draw->PathArcTo(c, r, t, t + 1.9f, 24);
  draw->PathStroke(0xff4bb0e8, ImDrawFlags_None, 3 * scale);
  const char* text = Text(293);
  const ImVec2 size = ImGui::CalcTextSize(text);
  draw->AddText(ImVec2(std::floor(c.x - size.x * 0.5f + 0.5f), std::floor(c.y + r + 22 * scale + 0.5f)), 0xfff7f2ee,
                text);
  ImGui::End();
}

// --- Background tasks --------------------------------------------------------------------------

void App::LoadAchievements() {
  achievementsRequested = true;
  if (Pending(achievementsTask)) achievementsTask->wait();  // replaced: its result is dropped
  // The first load of a run may also ask the game program for a missing icon; every load asks
  // it for a missing description.
  const bool writer = !achievementsFirstLoadDone && !gameIcon;
  achievementsFirstLoadDone = true;
  achievementsTask = std::async(std::launch::async, [folder = exeFolder, lang = language, writer,
                                                     program = achievementsWriterProgram] {
    auto info = ReadAchievementsInfo(folder, lang);
    auto icon = LoadGameIcon(folder);
    if ((!info || (!icon && writer)) && RunAchievementsCacheWriter(folder, program)) {
      info = ReadAchievementsInfo(folder, lang);
      icon = LoadGameIcon(folder);
    }
    return std::make_pair(std::move(info), std::move(icon));
  });
}

void App::PollAchievements() {
  if (!Ready(achievementsTask)) return;
  auto result = achievementsTask->get();
  achievementsTask.reset();
  if (achievementsReloadPending) {
    achievementsReloadPending = false;
    LoadAchievements();
  }
  if (result.second) {
    if (!gameIcon) gameIcon = GraphicsHost::CreateTexture(result.second->pixels.data(), result.second->width,
                                                          result.second->height);
    gameIconPng = result.second->png;
  }
  // The registry keeps this game's picture and achievements for every launcher's profile pages.
  if (!gameIconPng.empty() && !profileStore.read_only && profileStore.has_index)
    profileStore.SaveGameIcon(kThisGameTitleId, std::string_view(reinterpret_cast<const char*>(gameIconPng.data()),
                                                                 gameIconPng.size()));
  if (result.first && profileStore.CurrentProfile() &&
      profileStore.CopyAchievementsInfo(kThisGameTitleId, AchievementsInfoPath(exeFolder)) &&
      profileGames.games().empty())
    LoadProfileGames();
  if (result.first) {
    for (auto& icon : achievementIcons) {
      GraphicsHost::ReleaseTexture(icon);
      icon = nullptr;
    }
    achievements = std::move(result.first);
    achievementIcons.assign(achievements->achievements.size(), nullptr);
  }
}

TextureHandle App::AchievementIcon(size_t index) {
  if (!achievements || index >= achievementIcons.size()) return nullptr;
  auto& record = achievements->achievements[index];
  if (!achievementIcons[index] && !record.icon.pixels.empty()) {
    achievementIcons[index] = GraphicsHost::CreateTexture(record.icon.pixels.data(), static_cast<int32_t>(record.icon.width),
                                                          static_cast<int32_t>(record.icon.height));
    record.icon.pixels.clear();
    record.icon.pixels.shrink_to_fit();
  }
  return achievementIcons[index];
}

void App::ReleaseTextures() {
  for (auto& icon : achievementIcons) {
    GraphicsHost::ReleaseTexture(icon);
    icon = nullptr;
  }
  GraphicsHost::ReleaseTexture(gameIcon);
  gameIcon = nullptr;
  avatarPhotos.Clear(LauncherTextures());
  profileGames.ReleaseTextures(LauncherTextures());
  SetPhoto(std::nullopt);
  GraphicsHost::ReleaseTexture(editForm.photoTexture);
  editForm.photoTexture = nullptr;
}

void App::CheckForUpdatesNow() {
  if (Pending(updateCheckTask) || releaseListUrl.empty()) return;
  updateCheckTask = std::async(std::launch::async, [url = releaseListUrl] { return FetchReleases(url); });
}

void App::PollUpdateCheck() {
  if (Ready(updateCheckTask)) {
    updateCheck = updateCheckTask->get();
    updateCheckTask.reset();
    if (updateCheck->ok) {
      options.launcher_last_update_check =
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
      SaveOptionsOrWarn();
    }
  }
  if (request == Request::None && update.Progress().state == UpdateProgress::Done) request = Request::CloseForNewVersion;
}

bool App::UpdateRunning() const {
  const UpdateProgress::State state = update.Progress().state;
  return state >= UpdateProgress::Downloading && state <= UpdateProgress::Installing;
}

bool App::IsBusy() const {
  return keyCaptureControl >= 0 || mappingCaptureFunction >= 0 || (focusIntoPage && !firstRun) ||
         Pending(achievementsTask) || profileGames.Busy() || gameRunning || Pending(updateCheckTask) || preparingPipelines ||
         dlcSearchTask.has_value() || dlcListingTask.has_value() ||
         dlcInstallJob.Progress().state == DlcInstallProgress::Running || UpdateRunning() ||
         (firstRun && (isoCheckTask.has_value() || extractJob.Progress().state == ExtractProgress::Running));
}

std::string App::BusyReason() const {
  std::string text;
  auto add = [&](bool holds, const char* word) {
    if (!holds) return;
    if (!text.empty()) text += ", ";
    text += word;
  };
  add(keyCaptureControl >= 0 || mappingCaptureFunction >= 0, "a key being assigned");
  add(focusIntoPage && !firstRun, "the page's focus");
  add(Pending(achievementsTask), "the achievements' reading");
  add(profileGames.Busy(), "the profile's games");
  add(gameRunning, "the game");
  add(preparingPipelines, "the pipelines' preparation");
  add(dlcSearchTask.has_value() || dlcListingTask.has_value() ||
          dlcInstallJob.Progress().state == DlcInstallProgress::Running,
      "the DLC");
  add(firstRun && (isoCheckTask.has_value() || extractJob.Progress().state == ExtractProgress::Running), "the install");
  add(Pending(updateCheckTask), "the update check");
  add(UpdateRunning(), "an update");
  return text;
}

void App::SaveOptionsOrWarn() {
  if (SaveOptions(options) || g_optionsFailureShown.exchange(true)) return;
  char message[512];
  std::snprintf(message, sizeof message, Text(301), kOptionsFileName);
  ShowErrorBox(message);
}

void App::SetLanguage(int32_t code) {
  language = code;
  const char* const* table = UiTexts(code);
  std::copy(table, table + kUiTextCount, texts.begin());
  if (Pending(achievementsTask))
    achievementsReloadPending = true;
  else if (achievementsRequested)
    LoadAchievements();
  if (profileStore.CurrentProfile()) LoadProfileGames();
}

void App::WaitForTasks() {
  auto wait = [](auto& task, const char* name) {
    if (!Pending(task) || task->wait_for(std::chrono::seconds(0)) == std::future_status::ready) return;
    LogLine("closing: waiting for %s", name);
    const auto start = std::chrono::steady_clock::now();
    task->wait();
    LogLine("closing: %s done after %.1f s", name,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  };
  wait(achievementsTask, "the achievements' reading");
  wait(updateCheckTask, "the update check");
  wait(isoCheckTask, "the disc image check");
  wait(dlcSearchTask, "the DLC search");
  wait(dlcListingTask, "the DLC listing");
  if (profileGames.Busy()) {
    LogLine("closing: waiting for the profile's games");
    profileGames.WaitForTask();
  }
}

}  // namespace launcher
