#pragma once
// The recompilation kit's application frame: the whole start-up sequence as virtual operations,
// which a game's application class adjusts through its hooks.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kit/kit_runtime.h"
#include "kit/logging.h"
#include "kit/ppc/image_info.h"
#include "kit/system/exit_waiter.h"
#include "kit/ui/imgui_drawer.h"
#include "kit/ui/immediate_drawer.h"
#include "kit/ui/overlays/achievement_toast.h"
#include "kit/ui/overlays/achievements_overlay.h"
#include "kit/ui/overlays/console_dialog.h"
#include "kit/ui/overlays/debug_overlay.h"
#include "kit/ui/overlays/settings_dialog.h"
#include "kit/ui/window.h"
#include "kit/ui/windowed_app.h"

namespace kit {

// Sizes handed to the window hooks at a resize.
struct WindowSizes {
  uint32_t client_width = 0;  // as the window gives them; 0 x 0 while it is not shown
  uint32_t client_height = 0;
  uint32_t scaled_width = 0;  // in units of the medium (reference) DPI, rounded up
  uint32_t scaled_height = 0;
};
// dpi 0 stands for the medium DPI.
WindowSizes SizesAtResize(bool shown, uint32_t client_width, uint32_t client_height, uint32_t dpi,
                          uint32_t medium_dpi);
float DpiScale(uint32_t dpi, uint32_t medium_dpi);

class KitApp : public ui::WindowedApp, public ui::WindowListener, public ui::WindowInputListener {
 public:
  KitApp(ui::WindowedAppContext& app_context, std::string_view name, std::string_view extra_text,
         const PPCImageInfo& image_info);
  ~KitApp() override;

  // Environment, tool modes, presentation, then the runtime and the game's launch. False stops
  // start-up (exit code 1).
  bool OnInitialize() override;
  void OnDestroy() override;

  const PPCImageInfo& image_info_copy() const { return image_info; }
  const PathConfig& paths() const { return path_config; }
  Runtime* runtime_ptr() const { return runtime.get(); }
  const std::shared_ptr<LogCaptureSink>& capture_sink() const { return log_capture_sink; }

  // The window's events. Closing the window ends the process at once with exit code 0.
  void OnClosing(ui::UIEvent& event) override;
  // Answers the window with OnWindowTakeFocus.
  bool OnTakeFocus(ui::UIEvent& event) override;
  void OnMoved(ui::UIEvent& event) override;
  void OnVisibilityChanged(ui::UIEvent& event) override;
  void OnDpiChanged(ui::UIEvent& event) override;
  void OnResize(ui::UIEvent& event) override;
  void OnGotFocus(ui::UIEvent& event) override;
  void OnLostFocus(ui::UIEvent& event) override;
  // Key presses go to the key binds; a bind that uses the key up marks it handled.
  void OnKeyDown(ui::KeyEvent& event) override;

  // The debug overlay's statistics source (handed to it when it opens).
  void SetFrameStatsProvider(std::function<ui::FrameStats()> provider);
  // The runtime's achievement manager, or null before the runtime exists.
  system::AchievementManager* achievement_manager() const;
  ui::Window* main_window() const { return window.get(); }
  ui::ImGuiDrawer* imgui() const { return imgui_drawer.get(); }
  bool debug_overlay_shown() const { return debug_overlay != nullptr; }
  bool console_shown() const { return console_dialog != nullptr; }
  bool settings_shown() const { return settings_dialog != nullptr; }
  bool achievements_overlay_shown() const { return achievements_overlay != nullptr; }

 protected:
  // Hooks; the frame's own versions do nothing.
  virtual void ConfigureRuntime(RuntimeConfig& config) { (void)config; }
  virtual void AdjustEntrypointPath(std::string& entry_path) { (void)entry_path; }
  virtual void InitializeTitleServices() {}
  virtual void OnShutdown() {}
  virtual void SetupDataRoots(PathConfig& paths) { (void)paths; }
  virtual void ConfigureLogging(LogConfig& config) { (void)config; }
  // A path configuration to build the runtime with now, or none to wait until resume is called.
  virtual std::optional<PathConfig> ResolvePathConfig(const PathConfig& paths,
                                                      std::function<void(PathConfig)> resume);
  virtual void OnLoggingInitialized() {}
  // True when a tool mode of the game ran (start-up then quits).
  virtual bool RunToolMode() { return false; }
  virtual void OnExecutableLoaded() {}
  // Window hooks; they do nothing in the frame.
  virtual void OnWindowResized(uint32_t width, uint32_t height) { (void)width, (void)height; }
  virtual void OnWindowClientResized(uint32_t width, uint32_t height) { (void)width, (void)height; }
  // True lets the window take the input focus it is offered.
  virtual bool OnWindowTakeFocus() { return true; }
  virtual void OnWindowFocusChanged(bool gained) { (void)gained; }
  virtual void OnWindowDpiScaleChanged(float scale) { (void)scale; }
  virtual void OnWindowMoved() {}
  virtual void OnWindowVisibilityChanged() {}
  // Presentation and launch hooks; they do nothing in the frame.
  virtual void OnImGuiDrawerCreated(ui::ImGuiDrawer* drawer) { (void)drawer; }
  virtual void ConfigureFonts(ImFontAtlas* atlas) { (void)atlas; }
  virtual void ConfigureStyle(ImGuiStyle& style) { (void)style; }
  virtual void OnBeforeLaunch() {}
  virtual void OnMainThreadReady(system::XThread& thread) { (void)thread; }
  // Runs on the exit waiter's thread once the game's main thread has ended.
  virtual void OnGuestThreadExit(system::XThread& thread) { (void)thread; }
  // The drawer to use when there is no graphics system; none in the frame.
  virtual std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer() { return nullptr; }
  virtual std::unique_ptr<ui::AchievementsOverlayDialog> CreateAchievementsOverlay();
  virtual std::unique_ptr<ui::AchievementToastDialog> CreateAchievementToast();

  // Data roots, the configuration file and logging. False stops start-up.
  virtual bool SetupEnvironment();
  virtual bool ConstructRuntime(const PathConfig& paths);
  virtual bool SetupPresentation();
  virtual void LaunchModule();

  PPCImageInfo image_info;
  PathConfig path_config;
  RuntimeConfig runtime_config;
  std::filesystem::path game_data_root;
  std::filesystem::path user_data_root;
  std::filesystem::path update_data_root;
  std::filesystem::path cache_root;
  std::filesystem::path metadata_root;
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<ui::Window> window;
  std::thread exit_waiter;
  std::atomic<bool> closing{false};
  std::unique_ptr<ui::ImmediateDrawer> immediate_drawer;
  std::unique_ptr<ui::ImGuiDrawer> imgui_drawer;
  std::shared_ptr<LogCaptureSink> log_capture_sink;
  std::unique_ptr<ui::DebugOverlayDialog> debug_overlay;
  std::unique_ptr<ui::ConsoleDialog> console_dialog;
  std::unique_ptr<ui::SettingsDialog> settings_dialog;
  std::unique_ptr<ui::AchievementsOverlayDialog> achievements_overlay;
  std::shared_ptr<ui::AchievementToastDialog> achievement_toast;
  uint64_t achievement_callback_id = 0;
  std::function<ui::FrameStats()> frame_stats_provider;
  std::filesystem::path config_path;

 private:
  std::function<void(PathConfig)> MakeResumeCallback();
  // False when the mode failed: the program then ends with exit code 1.
  bool RunAchievementsCacheMode();
  bool RunInstallContentMode();
  void SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* drawer);
  void RegisterWindowSettingCallbacks();
  void RunLaunch();
  void SetupRuntimeInput();
  bool AnyOverlayShown() const;
  std::vector<uint64_t> setting_callbacks_;
};

// Keeps the frame's flags (tool modes, GPU plug-in and back end) in a program that links the
// frame without constructing a KitApp.
void LinkKitAppFlags();

// Logs a start-up failure as an error in the "core" category and shows it in a message box.
void ReportStartupFailure(const std::string& message);

// Existence tests that report errors other than "not found" instead of throwing: nullopt with
// the error's text in *error.
std::optional<bool> PathExists(const std::filesystem::path& path, std::string* error);
std::optional<bool> IsDirectory(const std::filesystem::path& path, std::string* error);
std::optional<bool> IsRegularFile(const std::filesystem::path& path, std::string* error);

}  // namespace kit
