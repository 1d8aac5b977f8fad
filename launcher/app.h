// The launcher's application object: options, texts, the page state, requests to the frame loop,
// the background tasks and their results, and the input bookkeeping.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/content_install.h"
#include "content/extraction.h"
#include "content/installed_content.h"
#include "content/pipeline_preparation.h"
#include "file_picker.h"
#include "first_run_style.h"
#include "gamepad_remap.h"
#include "graphics_host.h"
#include "image.h"
#include "options.h"
#include "profile_store/profile_games.h"
#include "profile_store/profile_operations.h"
#include "profile_store/profile_store.h"
#include "profile_store/saves_migration.h"
#include "services.h"
#include "settings_row.h"
#include "ui/kit.h"
#include "ui_texts.h"
#include "update/update_install.h"

namespace launcher {

using ui::ControllerFamily;
using ui::kKeyboard;
using ui::kNintendo;
using ui::kPlayStation;
using ui::kXbox;

// A controller hint of the footer: a logical button (0 to 6), 7 the two shoulder buttons, 8 the
// left/right arrows; and its UI text.
struct FooterHint {
  int32_t button;
  int32_t text;
};

// The launcher's textures as the profile store's games list and photo cache make them.
TextureHost& LauncherTextures();

// The built-in avatars in the order forms number them, and the six profile colours (packed).
inline constexpr const char* kBuiltInAvatarIds[] = {"fox", "owl", "robot", "cat", "skull"};
inline constexpr uint32_t kProfileColors[] = {0xFFB5C14F, 0xFF6B7BF0, 0xFFF08BA4, 0xFF47C5E8, 0xFFF2B85B, 0xFFB28AF2};
// The avatar id of a form's choice: -1 the photo, 0 to 4 a built-in picture.
const char* AvatarIdOf(int32_t index);
// A form's choice of an avatar id; any word that is not one of the six is the fox.
int32_t AvatarIndexOf(const std::string& id);
// The shapes of a built-in picture or of the photo's stand-in (any other id: the fox).
const char* AvatarShapes(std::string_view id);

// A statistic tile of the profile summary.
struct SummaryTile {
  std::string label;
  std::string value;
  bool accent = false;  // the value in the launcher's accent colour
  std::string note;
};

// A card of the profile summary with its title; returns the title's line height.
float DrawSummaryCard(ImVec2 min, ImVec2 max, const std::string& title);

// One connected gamepad as the controls page lists it.
struct ControlsDevice {
  SDL_JoystickID id = 0;
  std::string name;
  SDL_GameControllerType type = SDL_CONTROLLER_TYPE_UNKNOWN;
  SDL_JoystickType joystickType = SDL_JOYSTICK_TYPE_UNKNOWN;
};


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

  // The page frame: background, header with tabs, footer with hints.
  void DrawBackground(float width, float height, float darkening);
  void DrawPageFrame(float width, float height);
  void DrawHeader(ImVec2 min, ImVec2 max);
  void DrawGameIcon(ImVec2 min, ImVec2 max, float placeholderSize);
  void DrawFirstRunSteps(ImVec2 min, ImVec2 max, float left, float right);
  std::vector<FooterHint> FooterHints() const;
  void DrawFooter(ImVec2 min, ImVec2 max, const std::vector<FooterHint>& hints);
  void OpenDonationPage();
  bool MoveFocusInGrid(const std::vector<std::pair<ImGuiID, ImGuiID>>& rows);

  // The first-run flow: its page, steps and per-frame bookkeeping.
  void PlayPage(float width, float height);
  void PollFirstRun();
  void SetFirstRunStep(int32_t step);
  void WelcomeStep(StepCursor& cursor, float buttonTop, bool back);
  void ImageStep(StepCursor& cursor, float buttonTop, bool back, bool browse);
  void ImageStatusRow(StepCursor& cursor, bool checking);
  void InstallationStep(StepCursor& cursor, float buttonTop, bool back);
  void ReadyStep(StepCursor& cursor, float buttonTop, bool review);
  void MainButtonFocus(ImGuiID id);
  std::string GigabytesText(uint64_t bytes) const;
  std::string GameText(int slot, int fallback) const;
  std::string TimeLeftText(const ExtractProgress& progress) const;
  static int PercentDone(const ExtractProgress& progress);
  // The disc image: a chosen or dropped file is checked in the background.
  void StartIsoCheck(const std::string& path);
  void ChooseIsoFile();
  void PollIsoCheck();

  // Pipelines prepared before a start, and the screen shown meanwhile.
  bool PreparePipelinesFirst(const std::vector<std::string>& args);
  void PollPipelineJob();
  void PreparingShadersPage(float width, float height);

  // Downloadable content: the search of a chosen folder, the installation and the list.
  void StartDlcSearch(const std::string& path);
  void ChooseDlcFolder();
  void RefreshInstalledDlc();
  void PollDlc();
  void DlcPage(ImVec2 min, ImVec2 max);
  std::string DlcSizeText(uint64_t size) const;

  // The achievements page.
  void AchievementsPage(ImVec2 min, ImVec2 max);
  std::vector<size_t> ShownAchievements() const;

  // Pages.
  void HomePage(ImVec2 min, ImVec2 max);
  void HomeNotice(ImVec2 min, ImVec2 max, bool error, const std::string& message, const char* link, int action);
  void SettingsPage(const ImVec2& min, const ImVec2& max);
  std::vector<SettingsRow> BuildSettingsRows(int32_t page);
  std::string RenderScaleText(int32_t x, int32_t y) const;
  void ControlsPage(ImVec2 min, ImVec2 max);
  std::string DeviceDisplayName(const ControlsDevice& device) const;
  std::string LastCheckText() const;
  void UpdatesPage(ImVec2 min, ImVec2 max);

  // Profiles: the store, the current profile's games and avatars.
  enum class ProfileDialog : int32_t { None = 0, CreateProfile = 1, SavesConflict = 2 };
  enum ProfileSection : int32_t { Summary = 0, MyGames = 1 };
  void ReloadProfiles();
  void LoadProfileGames();
  void PollProfileGames();
  void DrawAvatar(ImVec2 pos, float size, const std::string& avatar, TextureHandle photo, int32_t colour);
  TextureHandle AvatarPhoto(const launcher::Profile& profile);
  void ForgetAvatarPhoto(const std::string& id);
  void UseProfile(const std::string& id);
  void OpenGameLauncher(const launcher::ProfileGame& game);
  AchievementTotals CountAchievements() const;
  TextureHandle GameAchievementIcon(size_t game, size_t index);
  void DrawGameTile(ImVec2 pos, float size, const launcher::ProfileGame& game);
  std::string PlayTimeText(int64_t seconds) const;
  std::string DaysAgoText(int64_t time) const;
  std::string DaysCountText(int64_t days) const;
  std::string LastSessionText() const;
  ProfileTexts StoreTexts() const;
  void RecordThisGame();
  // The first profile: the create-profile form, the photo chooser, and the profiles dialog that
  // carries the form and the saves question.
  void OpenCreateProfile();
  void ChoosePhoto();
  void PollPhotoChoice();
  void SetPhoto(std::optional<Image> image);
  void ProfilesDialog(float width, float height);
  void CreateProfileForm(float width, float height);
  void AvatarTiles(ImVec2 pos, float tile, float step, float inset, const char* idFormat, int32_t& avatarIndex,
                   TextureHandle photo, bool hasPhoto, bool createLook);
  // This installation's saves moved into the current profile, asking first when both hold some.
  void CheckInstallationSaves();
  void MigrateSaves(int32_t keepProfile);
  void SavesConflictDialog(float width, float height);
  // The profile pages.
  void ProfilesPage(ImVec2 min, ImVec2 max);
  void ProfilePage(ImVec2 min, ImVec2 max);
  void ProfileGamesList(ImVec2 min, ImVec2 max);
  void ProfileSummary(ImVec2 min, ImVec2 max);
  void ProfileGamePage(ImVec2 min, ImVec2 max);
  bool AchievementCard(ImVec2 min, ImVec2 max, const Achievement& achievement, TextureHandle icon, bool pinned,
                       bool starEnabled);
  void OpenEditProfile();
  void OpenNewProfile();
  void ShowEditForm(const std::string& id, const std::string& name, const std::string& motto, int32_t avatar,
                    int32_t colour);
  void ProfileEditPage(ImVec2 min, ImVec2 max);
  void EditField(float x, float y, float width, const char* label, std::string& text, int limit, const char* placeholder,
                 const char* id);
  void SaveEditedProfile();
  void CreateProfileFromEdit();
  void DeleteEditedProfile();

  // Controllers: identity, the mapping editor and its capture.
  float GamepadMappingEditor(ImVec2 origin, float width, SDL_JoystickID id, SDL_GameControllerType type);
  bool HandleMappingCaptureEvent(const SDL_Event& event);
  void AssignCapturedSource(int bit);

  // Keys: capture and the keyboard and mouse section.
  void StartKeyCapture(int32_t control, int32_t slot);
  void CancelControlCapture();
  bool HandleKeyCapture(const SDL_Event& event);
  std::string HeldModifierPrefix() const;
  void CommitKeyCapture(std::string key);
  std::string ControlLabel(int control) const;
  std::string BoundDebugKeys() const;
  float KeyboardMouseSection(ImVec2 origin, float width);

  // The two ends of a game run.
  void OnGameStarted();
  void OnGameEnded(uint32_t exitCode);

  // ImGui's gamepad navigation waits while a capture is pending, until the buttons of a capture
  // are released, and while the game runs.
  bool GamepadNavigationAllowed() const {
    return keyCaptureControl < 0 && mappingCaptureFunction < 0 && !releaseLatch && !gameRunning;
  }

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
  // The update is downloading, verifying or installing.
  bool UpdateRunning() const;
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
  ImGuiID firstFocusId = 0;
  ImGuiID backFocusId = 0;
  ImGuiID headerFocusId = 0;
  std::vector<ImGuiID> headerIds;
  // Settings page.
  std::array<int32_t, 3> settingsSelectedRow{};
  ImGuiID settingsCategoryItem = 0;
  ImGuiID settingsRowItem = 0;
  bool settingsEditing = false;
  // Key capture.
  int32_t keyCaptureControl = -1;
  int32_t keyCaptureSlot = 0;
  uint8_t heldModifiers = 0;
  bool onlyModifiersPressed = false;
  int32_t firstModifierScancode = 0;
  std::string keyNotice;
  int64_t keyNoticeUntil = 0;
  // Mapping capture.
  int32_t mappingCaptureFunction = -1;
  SDL_JoystickID mappingCaptureController = 0;
  std::array<bool, 2> triggerArmed{};
  // Controls page.
  SDL_JoystickID selectedDeviceId = 0;
  bool keyboardSelected = false;
  int32_t selectedFamily = 0;
  ImGuiID controlsFirstItemId = 0;
  std::vector<std::pair<ImGuiID, ImGuiID>> controlsRowIds;
  // A controller's identity across runs, by joystick instance id (see ControllerKey).
  std::map<SDL_JoystickID, std::string> controller_keys;
  bool focusIntoPage = true;
  int32_t focusRetries = 0;
  bool gameRunning = false;
  uint32_t gameExitCode = 0;
  bool releaseLatch = false;
  // A preparation run of the pipelines is under way; a run has just ended (the next start goes
  // ahead without a new check).
  bool preparingPipelines = false;
  bool pipelinesJustPrepared = false;
  PipelineJob pipelineJob;
  int32_t language = 1;
  std::string releaseListUrl;
  std::string updatedFromVersion;
  std::filesystem::path exeFolder;
  bool firstRun = false;
  int32_t wizardStep = 0;
  // First-run flow.
  bool firstRunFocusPending = true;
  int32_t drawnStep = 0;  // the step whose content this frame draws
  int64_t rateSampleTime = 0;  // steady clock, nanoseconds; 0 before the first sample
  uint64_t rateSampleBytes = 0;
  double extractionRate = 0;  // bytes per second, smoothed; 0 without an estimate
  // The answer of a system chooser, written by its callback on whatever thread that runs on.
  // The launcher's own file and folder chooser, drawn in place of the page while it is open.
  FilePicker filePicker;
  bool DrawFilePicker(float width, float height);
  struct DialogResult {
    std::mutex lock;
    std::optional<std::string> path;
  };
  std::shared_ptr<DialogResult> imageDialog = std::make_shared<DialogResult>();
  std::string chosenImageText;
  std::optional<std::future<IsoCheck>> isoCheckTask;
  std::optional<IsoCheck> lastIsoCheck;
  std::string firstRunError;
  ExtractJob extractJob;
  // Downloadable content.
  std::shared_ptr<DialogResult> dlcDialog = std::make_shared<DialogResult>();
  std::string dlcFolder;
  std::optional<std::future<std::vector<DlcPackage>>> dlcSearchTask;
  std::optional<std::vector<DlcPackage>> dlcSearchResults;
  std::optional<std::future<std::vector<InstalledDlc>>> dlcListingTask;
  std::optional<std::vector<InstalledDlc>> dlcInstalled;
  DlcInstallJob dlcInstallJob;
  bool dlcListingRequested = false;
  bool dlcInstallStarted = false;
  std::vector<std::string> dlcInstallingNames;
  std::set<std::string> dlcNewNames;  // installed since the launcher started
  std::string dlcArmedRemoval;
  bool profilesLoaded = false;
  ProfileStore profileStore;
  ProfileGames profileGames;
  // Photo avatars by profile id, decoded once (also when that failed).
  AvatarPhotos avatarPhotos;
  std::string shownProfileId;  // the card the profiles list acts on
  // The profile notice: shown as the home page's banner.
  std::string homeNotice;
  bool homeNoticeError = false;
  // The profiles dialog and its create-profile form.
  ProfileDialog profileDialog = ProfileDialog::None;
  bool profileDialogOpened = false;
  std::string createName;
  int32_t createAvatar = 0;
  int32_t createColor = 0;
  std::optional<Image> createPhoto;
  TextureHandle createPhotoTexture = nullptr;
  std::string createError;
  // The photo file dialog's answer, shared with its callback.
  std::shared_ptr<DialogResult> photoDialog = std::make_shared<DialogResult>();
  // What the last saves check found in this installation's folder.
  InstallationData installationData;
  // The profile pages.
  int32_t profileSection = Summary;
  uint64_t profileGameIndex = 0;
  int32_t profileGameFilter = 0;  // 0 unlocked, 1 locked, 2 all
  struct ProfileEditForm {
    std::string editingId;  // empty: a new profile
    int32_t returnPage = Profiles;
    std::string name;
    std::string motto;
    int32_t avatarIndex = 0;
    int32_t colorIndex = 0;
    std::optional<Image> photo;
    TextureHandle photoTexture = nullptr;
    bool deleteArmed = false;
    std::string message;
  } editForm;
  SDL_Window* window = nullptr;

  // Achievements and update check.
  std::optional<std::future<std::pair<std::optional<AchievementsInfo>, std::optional<GameIcon>>>> achievementsTask;
  bool achievementsRequested = false;
  bool achievementsReloadPending = false;
  bool achievementsFirstLoadDone = false;
  std::filesystem::path achievementsWriterProgram;
  int32_t achievementFilter = 0;  // 0 all, 1 unlocked, 2 locked
  size_t selectedAchievement = 0;  // into the whole list
  std::set<uint32_t> revealedSecretIds;  // empty: the game program (tests run a stand-in)
  std::optional<AchievementsInfo> achievements;
  std::vector<TextureHandle> achievementIcons;
  TextureHandle gameIcon = nullptr;
  std::vector<uint8_t> gameIconPng;
  std::optional<std::future<UpdateCheck>> updateCheckTask;
  std::optional<UpdateCheck> updateCheck;
  Update update;

 private:
  void PageKeys();
  void FocusHandOver();
  bool popupOpenLastFrame_ = false;
};

// The text that tells one physical controller from another across runs: its serial number when SDL
// reports one, else its GUID as 32 lower-case hexadecimal digits; cached per instance id for the
// run. It keys the controller's own entries of `gamepad_device_remap`.
const std::string& ControllerKey(App& app, SDL_JoystickID id);

// One achievement's icon tile: its picture, or a letter while hidden or without one; a padlock
// while locked.
void DrawAchievementIcon(TextureHandle texture, ImVec2 min, ImVec2 max, bool unlocked, bool hidden);

}  // namespace launcher
