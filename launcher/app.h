// The launcher's application object: options, texts, the page state, requests to the frame loop,
// the background tasks and their results, and the input bookkeeping.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "graphics_host.h"
#include "options.h"
#include "services.h"
#include "ui_texts.h"

namespace launcher {

// Controller families of the button glyphs.
enum ControllerFamily : int32_t { kXbox = 0, kPlayStation = 1, kNintendo = 2, kKeyboard = 3 };

// The log name of a page; "?" for any other number.
const char* PageName(int32_t page);

class App {
 public:
  enum Page : int32_t {
    Home = 0,
    Dlc = 1,
    Achievements = 2,
    Controls = 3,
    SettingsVideo = 4,
    SettingsGraphics = 5,
    SettingsGame = 6,
    Updates = 7,
    Profiles = 8,
    Profile = 9,
    ProfileGame = 10,
    ProfileEdit = 11,
    ProfilesTab = 12,  // the profiles tab; no page has this number
  };
  enum class Request : int32_t { None = 0, Play = 1, Close = 2, CloseForNewVersion = 3 };

  App(Options&& options, int32_t language, std::vector<std::string> args);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Navigation.
  void ShowPage(int32_t page, bool focus);
  bool IsPage(int32_t tab) const;
  void StepTab(int direction);
  int32_t ParentPage() const;
  static int32_t TabOf(int32_t page);

  // Drawing, once per drawn frame.
  void DrawFrame(float width, float height);
  void StartingScreen(float width, float height);

  // The two ends of a game run.
  void OnGameStarted();
  void OnGameEnded(uint32_t exitCode);

  // Input: true when the event was used and must not reach ImGui.
  bool HandleEvent(const SDL_Event& event);
  void SetControllerType(SDL_GameControllerType type);

  // Background tasks and services.
  void LoadAchievements();
  void PollAchievements();
  TextureHandle AchievementIcon(size_t index);
  void ReleaseTextures();
  void CheckForUpdatesNow();
  void PollUpdateCheck();
  bool IsBusy() const;
  std::string BusyReason() const;
  void SaveOptionsOrWarn();
  void SetLanguage(int32_t code);
  void WaitForTasks();

  const char* Text(int index) const { return texts[index]; }

  // State, public as the pages and the frame loop share it.
  Options options;
  std::array<const char*, kUiTextCount> texts{};
  int32_t page = Home;
  Request request = Request::None;
  bool lastInputController = false;
  std::map<int64_t, bool> axisStates;
  int32_t glyphFamily = kKeyboard;
  std::string backLabel = "View";
  bool glyphFamilyFromInput = false;
  bool pageSubState = false;
  int32_t keyCaptureControl = -1;
  int32_t mappingCaptureFunction = -1;
  bool focusIntoPage = true;
  int32_t focusRetries = 0;
  bool gameRunning = false;
  uint32_t gameExitCode = 0;
  bool releaseLatch = false;
  bool shaderPreparation = false;
  int32_t language = 1;
  std::string releaseListUrl;
  std::string updatedFromVersion;
  std::filesystem::path exeFolder;
  bool firstRun = false;
  int32_t wizardStep = 0;
  bool profilesLoaded = false;
  std::string homeNotice;
  bool homeNoticeError = false;
  SDL_Window* window = nullptr;

  // Achievements and update check.
  std::optional<std::future<std::pair<std::optional<AchievementsInfo>, std::optional<GameIcon>>>> achievementsTask;
  bool achievementsRequested = false;
  bool achievementsReloadPending = false;
  bool achievementsFirstLoadDone = false;
  std::optional<AchievementsInfo> achievements;
  std::vector<TextureHandle> achievementIcons;
  TextureHandle gameIcon = nullptr;
  std::vector<uint8_t> gameIconPng;
  std::optional<std::future<UpdateCheck>> updateCheckTask;
  std::optional<UpdateCheck> updateCheck;

 private:
  void DrawHomePage(float left, float top, float right, float bottom);
  void PageKeys();
  bool popupOpenLastFrame_ = false;
  std::array<bool, SDL_CONTROLLER_BUTTON_MAX> padButtonsBefore_{};
};

// The default built-in release list.
inline constexpr const char* kBuiltInReleaseList =
    "https://api.github.com/repos/Tarvosin/VeskaraRecomp/releases?per_page=20";

}  // namespace launcher
