#include "kit_app.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "kit/cvar.h"
#include "kit/filesystem.h"
#include "kit/ui/key_binds.h"
#include "kit/input/input_system.h"
#include "kit/system/achievements_description.h"
#include "kit/system/status.h"
#include "kit/ui/key_binds.h"
#include "kit/ui/message_box.h"
#include "kit/ui/quit_prompt.h"

namespace kit {

namespace {

spdlog::logger* Core() { return CoreLogger(); }

std::optional<std::filesystem::file_status> FileStatus(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory &&
      ec != std::errc::filename_too_long) {
    if (error) *error = ec.message();
    return std::nullopt;
  }
  return status;
}

std::filesystem::path FlagPath(std::string_view name) { return to_path(cvar::QueryText(name)); }

}  // namespace

std::optional<bool> PathExists(const std::filesystem::path& path, std::string* error) {
  auto s = FileStatus(path, error);
  if (!s) return std::nullopt;
  return std::filesystem::exists(*s);
}

std::optional<bool> IsDirectory(const std::filesystem::path& path, std::string* error) {
  auto s = FileStatus(path, error);
  if (!s) return std::nullopt;
  return std::filesystem::is_directory(*s);
}

std::optional<bool> IsRegularFile(const std::filesystem::path& path, std::string* error) {
  auto s = FileStatus(path, error);
  if (!s) return std::nullopt;
  return std::filesystem::exists(*s) && !std::filesystem::is_directory(*s);
}

WindowSizes SizesAtResize(bool shown, uint32_t client_width, uint32_t client_height, uint32_t dpi,
                          uint32_t medium_dpi) {
  WindowSizes sizes;
  if (!shown) return sizes;
  if (dpi == 0) dpi = medium_dpi;
  sizes.client_width = client_width;
  sizes.client_height = client_height;
  sizes.scaled_width = uint32_t((uint64_t(client_width) * medium_dpi + dpi - 1) / dpi);
  sizes.scaled_height = uint32_t((uint64_t(client_height) * medium_dpi + dpi - 1) / dpi);
  return sizes;
}

float DpiScale(uint32_t dpi, uint32_t medium_dpi) {
  return float(dpi == 0 ? medium_dpi : dpi) / float(medium_dpi);
}

void ReportStartupFailure(const std::string& message) {
  KIT_LOG(Core(), spdlog::level::err, "{}", message);
  ShowSimpleMessageBox(SimpleMessageBoxType::kError, message);
}

KitApp::KitApp(ui::WindowedAppContext& app_context, std::string_view name, std::string_view extra_text,
               const PPCImageInfo& image_info)
    : ui::WindowedApp(app_context, name, extra_text), image_info(image_info) {
  LinkKitAppFlags();
}

KitApp::~KitApp() {
  // The input system listens to the window: it lets go before the window goes.
  if (runtime && runtime->input_system()) runtime->input_system()->AttachWindow(nullptr);
}

bool KitApp::OnInitialize() {
  if (!SetupEnvironment()) return false;
  bool tool_mode_ok = true;
  if (cvar::QueryBool("achievements_cache_only")) {
    tool_mode_ok = RunAchievementsCacheMode();
  } else if (!cvar::QueryText("install_content").empty()) {
    tool_mode_ok = RunInstallContentMode();
  } else if (!RunToolMode()) {
    if (!SetupPresentation()) return false;
    if (std::optional<PathConfig> paths = ResolvePathConfig(path_config, MakeResumeCallback())) {
      if (!ConstructRuntime(*paths)) return false;
      LaunchModule();
    }
    return true;
  }
  // A tool mode's outcome shows in the exit code as well as in the log and its files.
  if (!tool_mode_ok) app_context().SetExitCode(1);
  app_context().RequestDeferredQuit();
  return true;
}

void KitApp::OnDestroy() {
  OnShutdown();
  for (const char* bind : {"bind_debug_overlay", "bind_console", "bind_settings", "bind_achievements"}) {
    ui::UnregisterBind(bind);
  }
  if (achievement_callback_id) {
    if (runtime && runtime->kernel_state()) {
      runtime->kernel_state()->achievement_manager().UnregisterNotificationCallback(achievement_callback_id);
    }
    achievement_callback_id = 0;
  }
  achievement_toast.reset();
  achievements_overlay.reset();
  settings_dialog.reset();
  console_dialog.reset();
  debug_overlay.reset();
  ui::ShutdownQuitPrompt();
  if (imgui_drawer) {
    imgui_drawer->SetPresenter(nullptr);
    imgui_drawer->SetImmediateDrawer(nullptr);
    imgui_drawer.reset();
  }
  if (immediate_drawer) {
    immediate_drawer->SetPresenter(nullptr);
    immediate_drawer.reset();
  }
  for (uint64_t id : setting_callbacks_) cvar::UnregisterChangeCallback(id);
  setting_callbacks_.clear();
  if (runtime) {
    runtime->set_window(nullptr);
    runtime->set_imgui_drawer(nullptr);
    if (runtime->input_system()) runtime->input_system()->AttachWindow(nullptr);
  }
  if (window) window->SetPresenter(nullptr);
  if (exit_waiter.joinable()) exit_waiter.join();
  if (window) {
    window->RemoveInputListener(this);
    window->RemoveListener(this);
    window.reset();
  }
  runtime.reset();
}

void KitApp::SetFrameStatsProvider(std::function<ui::FrameStats()> provider) {
  frame_stats_provider = std::move(provider);
  if (debug_overlay) debug_overlay = std::make_unique<ui::DebugOverlayDialog>(imgui_drawer.get(), frame_stats_provider);
}

system::AchievementManager* KitApp::achievement_manager() const {
  if (!runtime || !runtime->kernel_state()) return nullptr;
  return &runtime->kernel_state()->achievement_manager();
}

std::unique_ptr<ui::AchievementsOverlayDialog> KitApp::CreateAchievementsOverlay() {
  if (!runtime || !runtime->kernel_state() || !imgui_drawer || !immediate_drawer) return nullptr;
  return std::make_unique<ui::AchievementsOverlayDialog>(imgui_drawer.get(), immediate_drawer.get(),
                                                         &runtime->kernel_state()->achievement_manager());
}

std::unique_ptr<ui::AchievementToastDialog> KitApp::CreateAchievementToast() {
  if (!runtime || !imgui_drawer || !immediate_drawer) return nullptr;
  return std::make_unique<ui::AchievementToastDialog>(imgui_drawer.get(), immediate_drawer.get());
}

bool KitApp::AnyOverlayShown() const {
  return debug_overlay || console_dialog || settings_dialog || achievements_overlay;
}

void KitApp::SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* drawer) {
  imgui_drawer = std::make_unique<ui::ImGuiDrawer>(
      window.get(), 64, [this](ImFontAtlas* atlas) { ConfigureFonts(atlas); },
      [this](ImGuiStyle& style) { ConfigureStyle(style); });
  imgui_drawer->SetPresenter(presenter);
  imgui_drawer->SetImmediateDrawer(drawer);
  // Each bind shows its overlay, or removes it when it is shown.
  ui::RegisterBind("bind_debug_overlay", "F3", "Toggle debug overlay", [this] {
    if (debug_overlay) {
      debug_overlay.reset();
    } else {
      debug_overlay = std::make_unique<ui::DebugOverlayDialog>(imgui_drawer.get(), frame_stats_provider);
    }
  }, true);
  ui::RegisterBind("bind_console", "Backtick", "Toggle console overlay", [this] {
    if (console_dialog) {
      console_dialog.reset();
    } else {
      console_dialog = std::make_unique<ui::ConsoleDialog>(imgui_drawer.get(), log_capture_sink);
    }
  }, true);
  ui::RegisterBind("bind_settings", "F4", "Toggle settings overlay", [this] {
    if (settings_dialog) {
      settings_dialog.reset();
    } else {
      settings_dialog = std::make_unique<ui::SettingsDialog>(imgui_drawer.get(), config_path);
    }
  }, true);
  ui::RegisterBind("bind_achievements", "F7", "Toggle achievements overlay", [this] {
    if (achievements_overlay) {
      achievements_overlay.reset();
    } else {
      achievements_overlay = CreateAchievementsOverlay();
    }
  }, false);
  OnImGuiDrawerCreated(imgui_drawer.get());
}

void KitApp::OnClosing(ui::UIEvent& event) {
  (void)event;
  KIT_LOG(Core(), spdlog::level::info, "Window closing, shutting down...");
  closing = true;
  // Ending the title waits for saves being written, so the hard exit cannot cut one in half.
  if (runtime && runtime->kernel_state()) runtime->kernel_state()->TerminateTitle();
  KIT_LOG(Core(), spdlog::level::info, "Title terminated; hard-exiting process.");
  input::mnk::ReleaseSystemShortcuts();
  FlushLogging();
  std::_Exit(0);
}

bool KitApp::OnTakeFocus(ui::UIEvent& event) {
  (void)event;
  return OnWindowTakeFocus();
}

void KitApp::OnMoved(ui::UIEvent& event) {
  (void)event;
  OnWindowMoved();
}

void KitApp::OnVisibilityChanged(ui::UIEvent& event) {
  (void)event;
  OnWindowVisibilityChanged();
}

void KitApp::OnDpiChanged(ui::UIEvent& event) {
  (void)event;
  if (window) OnWindowDpiScaleChanged(DpiScale(window->dpi(), ui::Window::kMediumDpi));
}

void KitApp::OnResize(ui::UIEvent& event) {
  (void)event;
  if (!window) return;
  const WindowSizes sizes = SizesAtResize(window->is_open(), window->client_width(), window->client_height(),
                                          window->dpi(), ui::Window::kMediumDpi);
  OnWindowClientResized(sizes.client_width, sizes.client_height);
  OnWindowResized(sizes.scaled_width, sizes.scaled_height);
}

void KitApp::OnGotFocus(ui::UIEvent& event) {
  (void)event;
  OnWindowFocusChanged(true);
}

void KitApp::OnLostFocus(ui::UIEvent& event) {
  (void)event;
  OnWindowFocusChanged(false);
}

void KitApp::OnKeyDown(ui::KeyEvent& event) {
  if (ui::ProcessKeyEvent(event)) event.handled = true;
}

std::optional<PathConfig> KitApp::ResolvePathConfig(const PathConfig& paths, std::function<void(PathConfig)> resume) {
  (void)resume;
  return paths;
}

std::function<void(PathConfig)> KitApp::MakeResumeCallback() {
  return [this](PathConfig paths) {
    if (closing) return;
    if (ConstructRuntime(paths)) {
      LaunchModule();
    } else {
      app_context().QuitFromUIThread();
    }
  };
}

namespace {

// The runtime of a tool mode: no graphics, audio or input; set up and the executable loaded.
// None (with the error logged under the mode's name) when that fails.
std::unique_ptr<Runtime> ToolModeRuntime(const PathConfig& paths, std::string_view mode) {
  if (paths.game_data_root.empty() || paths.user_data_root.empty()) {
    KIT_LOG(Core(), spdlog::level::err, "{}: the game data or user data folder is not set", mode);
    return nullptr;
  }
  auto runtime = std::make_unique<Runtime>(paths.game_data_root, paths.user_data_root, paths.update_data_root,
                                           paths.cache_root, paths.metadata_root);
  RuntimeConfig config;
  config.tool_mode = true;
  if (const Status status = runtime->Setup(std::move(config)); !Succeeded(status)) {
    KIT_LOG(Core(), spdlog::level::err, "{}: runtime setup failed: {:08X}", mode, status);
    return nullptr;
  }
  if (const Status status = runtime->LoadXexImage("game:\\default.xex"); !Succeeded(status)) {
    KIT_LOG(Core(), spdlog::level::err, "{}: failed to load the executable: {:08X}", mode, status);
    return nullptr;
  }
  return runtime;
}

}  // namespace

bool KitApp::RunAchievementsCacheMode() {
  auto tool_runtime = ToolModeRuntime(path_config, "achievements_cache_only");
  if (!tool_runtime) return false;
  if (tool_runtime->achievements_description_failed()) {
    KIT_LOG(Core(), spdlog::level::err, "achievements_cache_only: no achievements description was written to {}",
            path_to_utf8(path_config.user_data_root / "achievements"));
    return false;
  }
  KIT_LOG(Core(), spdlog::level::info, "achievements_cache_only: {} achievements written to {}",
          tool_runtime->kernel_state()->achievement_manager().ListAchievements().size(),
          path_to_utf8(path_config.user_data_root / "achievements"));
  return true;
}

bool KitApp::RunInstallContentMode() {
  const std::string package = cvar::QueryText("install_content");
  auto tool_runtime = ToolModeRuntime(path_config, "install_content");
  if (!tool_runtime) return false;
  system::KernelState* state = tool_runtime->kernel_state();
  if (const uint32_t status = state->content_manager().InstallContent(to_path(package)); status != 0) {
    KIT_LOG(Core(), spdlog::level::err, "install_content: {} not installed: {:08X}", package, status);
    return false;
  }
  KIT_LOG(Core(), spdlog::level::info, "install_content: {} installed for title {:08X} in {}", package,
          state->title_id(), path_to_utf8(path_config.user_data_root));
  return true;
}

bool KitApp::SetupEnvironment() {
  const std::filesystem::path exe_folder = filesystem::GetExecutableFolder();
  PathConfig paths;
  paths.game_data_root = FlagPath("game_data_root");
  paths.user_data_root = FlagPath("user_data_root");
  if (paths.user_data_root.empty()) paths.user_data_root = filesystem::GetUserFolder() / name();
  paths.update_data_root = FlagPath("update_data_root");
  paths.cache_root = FlagPath("cache_root");
  if (paths.cache_root.empty()) paths.cache_root = paths.user_data_root / "cache";
  paths.metadata_root = FlagPath("metadata_root");
  paths.config_path = exe_folder / (name() + ".toml");
  SetupDataRoots(paths);

  game_data_root = paths.game_data_root;
  user_data_root = paths.user_data_root;
  update_data_root = paths.update_data_root;
  cache_root = paths.cache_root;
  metadata_root = paths.metadata_root;
  config_path = paths.config_path;
  path_config = paths;

  std::string error;
  const std::optional<bool> config_exists = PathExists(config_path, &error);
  if (!config_exists) {
    ReportStartupFailure("Cannot read " + path_to_utf8(config_path) + ": " + error);
    return false;
  }
  if (*config_exists) cvar::LoadConfig(config_path.string());

  std::string level = cvar::QueryText("log_level");
  if (cvar::QueryBool("log_verbose") && level == "info") level = "trace";
  LogConfig log_config = BuildLogConfig(level, ParseCategoryLevelsFromConfig(config_path));
  log_config.app_name = name();
  log_config.log_folder = exe_folder / "logs";
  ConfigureLogging(log_config);
  ApplyLogCvarOverrides(log_config);
  InitLogging(log_config);
  RegisterLogLevelCallback();
  log_capture_sink = std::make_shared<LogCaptureSink>();
  AddSink(log_capture_sink);
  OnLoggingInitialized();

  if (*config_exists) KIT_LOG(Core(), spdlog::level::debug, "Loaded config: {}", config_path.filename().string());
  KIT_LOG(Core(), spdlog::level::debug, "{} starting", name());
  if (!game_data_root.empty()) KIT_LOG(Core(), spdlog::level::debug, "  Game directory: {}", game_data_root.string());
  if (!user_data_root.empty()) KIT_LOG(Core(), spdlog::level::debug, "  User data:      {}", user_data_root.string());
  if (!update_data_root.empty()) KIT_LOG(Core(), spdlog::level::debug, "  Update data:    {}", update_data_root.string());
  KIT_LOG(Core(), spdlog::level::debug, "  Cache root:     {}", cache_root.string());
  if (!metadata_root.empty()) KIT_LOG(Core(), spdlog::level::debug, "  Metadata root:  {}", metadata_root.string());
  return true;
}

bool KitApp::SetupPresentation() {
  runtime_config.gpu_plugin = cvar::QueryText("gpu_plugin");
  runtime_config.audio_factory = [] { return audio::sdl::SDLAudioSystem::Create(); };
  runtime_config.input_factory = [](bool keyboard_and_mouse) {
    return input::CreateDefaultInputSystem(keyboard_and_mouse);
  };
  ConfigureRuntime(runtime_config);

  if (!runtime_config.graphics_system && !runtime_config.gpu_plugin.empty()) {
    const std::string backend = cvar::QueryText("gpu_backend");
    runtime_config.graphics_system = system::LoadGpuPlugin(runtime_config.gpu_plugin, backend);
    if (!runtime_config.graphics_system) {
      ReportStartupFailure(fmt::format("Failed to load GPU plugin '{}' (backend '{}'). See log for details.",
                                       runtime_config.gpu_plugin, backend));
      return false;
    }
  }
  system::IGraphicsSystem* graphics = runtime_config.graphics_system.get();
  if (graphics) {
    if (const uint32_t status = graphics->Setup(); !system::Succeeded(status)) {
      KIT_LOG(Core(), spdlog::level::err, "Graphics presentation setup failed: {:08X}", status);
      return false;
    }
  }
  window = ui::Window::Create([this](std::function<void()> fn) { app_context().CallInUIThread(std::move(fn)); },
                              name());
  if (!window) {
    KIT_LOG(Core(), spdlog::level::err, "Failed to create window");
    return false;
  }
  window->SetTitle(name() + " [virarud-v0.10.0.105-dev.g8ce8a24-Release]");
  window->AddListener(this);
  window->AddInputListener(this, 0);
  if (cvar::QueryBool("fullscreen")) window->SetFullscreen(true);
  window->SetMonitor(cvar::QueryInt32("monitor"));
  RegisterWindowSettingCallbacks();
  window->Open();

  if (graphics) {
    if (ui::Presenter* presenter = graphics->presenter()) {
      if (ui::GraphicsProvider* provider = graphics->provider()) {
        immediate_drawer = provider->CreateImmediateDrawer();
        if (immediate_drawer) {
          immediate_drawer->SetPresenter(presenter);
          SetupOverlays(presenter, immediate_drawer.get());
        }
      }
      window->SetPresenter(presenter);
    }
  } else if ((immediate_drawer = CreateImmediateDrawer())) {
    SetupOverlays(nullptr, immediate_drawer.get());
  }
  return true;
}

void KitApp::RegisterWindowSettingCallbacks() {
  // Settings may change on any thread; the window is only touched from the UI thread, and only
  // while it exists.
  auto on_ui_thread = [this](std::string_view name, std::function<void(ui::Window&, const std::string&)> handler) {
    setting_callbacks_.push_back(cvar::RegisterChangeCallback(
        name, [this, handler = std::move(handler)](std::string_view, std::string_view value) {
          app_context().CallInUIThread([this, handler, value = std::string(value)] {
            if (window) handler(*window, value);
          });
        }));
  };
  auto resize = [](ui::Window& w) {
    const auto [width, height] = ui::Window::ResolveConfiguredLogicalSize(
        uint32_t(std::max(0, cvar::QueryInt32("window_width"))), uint32_t(std::max(0, cvar::QueryInt32("window_height"))));
    w.SetDesiredLogicalSize(width, height);
  };
  on_ui_thread("fullscreen", [](ui::Window& w, const std::string& v) {
    w.SetFullscreen(cvar::ParseBoolText(v));
  });
  on_ui_thread("fullscreen_exclusive", [](ui::Window& w, const std::string&) { w.RefreshFullscreen(); });
  on_ui_thread("monitor", [](ui::Window& w, const std::string& v) { w.SetMonitor(cvar::ParseIntText(v)); });
  on_ui_thread("window_width", [resize](ui::Window& w, const std::string&) { resize(w); });
  on_ui_thread("window_height", [resize](ui::Window& w, const std::string&) { resize(w); });
  on_ui_thread("resolution", [resize](ui::Window& w, const std::string&) {
    resize(w);
    w.RefreshFullscreen();
  });
}

void KitApp::LaunchModule() {
  app_context().CallInUIThreadDeferred([this] { RunLaunch(); });
}

void KitApp::RunLaunch() {
  if (!achievement_toast) achievement_toast = CreateAchievementToast();
  if (achievement_toast && !achievement_callback_id && runtime && runtime->kernel_state()) {
    std::weak_ptr<ui::AchievementToastDialog> toast = achievement_toast;
    achievement_callback_id = runtime->kernel_state()->achievement_manager().RegisterNotificationCallback(
        [toast](const system::AchievementEvent& event) {
          if (auto shown = toast.lock()) shown->Show(event);
        });
  }
  OnBeforeLaunch();
  system::object_ref<system::XThread> thread = runtime ? runtime->PrepareModuleLaunch() : system::object_ref<system::XThread>();
  if (!thread) {
    KIT_LOG(Core(), spdlog::level::err, "Failed to launch module");
    app_context().QuitFromUIThread();
    return;
  }
  if (runtime->graphics_system() && !runtime->cache_root().empty()) {
    if (const uint32_t title_id = runtime->kernel_state()->title_id()) {
      KIT_LOG(Core(), spdlog::level::info, "Initializing shader storage for title {:08X}...", title_id);
      runtime->graphics_system()->InitializeShaderStorage(runtime->cache_root(), title_id, true);
    }
  }
  OnMainThreadReady(*thread);
  thread->Resume();
  system::ExitWaiterHooks hooks;
  hooks.on_guest_thread_exit = [this](system::XThread& t) { OnGuestThreadExit(t); };
  hooks.closing = [this] { return closing.load(); };
  hooks.post_quit = [this] { app_context().CallInUIThread([this] { app_context().QuitFromUIThread(); }); };
  exit_waiter = system::StartExitWaiter(std::move(thread), std::move(hooks));
}

void KitApp::SetupRuntimeInput() {
  input::InputSystem* input = runtime->input_system();
  if (!input) return;
  input->SetActiveCallback([this] {
    if (window && (!window->is_open() || !window->has_focus())) return false;
    if (imgui_drawer && AnyOverlayShown()) return !imgui_drawer->CapturesInput();
    return true;
  });
  if (!imgui_drawer) return;
  ui::QuitPromptInput prompt;
  prompt.block_game_input = [input](bool block) {
    block ? input->AddUIInputBlocker() : input->RemoveUIInputBlocker();
  };
  prompt.gamepad_state = [input](uint32_t user, input::X_INPUT_GAMEPAD& gamepad) {
    input::X_INPUT_STATE state;
    if (input->GetStateForUI(user, &state) != input::kInputSuccess) return false;
    gamepad = state.gamepad;
    return true;
  };
  ui::SetupQuitPrompt(imgui_drawer.get(),
                      [this](std::function<void()> fn) { app_context().CallInUIThreadDeferred(std::move(fn)); },
                      std::move(prompt), [this] {
                        if (window && window->is_open()) window->RequestClose();
                      });
  input->SetHostInputFilter(&ui::QuitPromptInputFilter);
}

bool KitApp::ConstructRuntime(const PathConfig& paths) {
  if (paths.game_data_root.empty()) {
    ReportStartupFailure("--game_data_root was not provided.");
    return false;
  }
  std::string error;
  const std::optional<bool> is_dir = IsDirectory(paths.game_data_root, &error);
  if (!is_dir) {
    ReportStartupFailure(fmt::format("--game_data_root cannot be read: {} ({})", path_to_utf8(paths.game_data_root), error));
    return false;
  }
  if (!*is_dir) {
    ReportStartupFailure(fmt::format("--game_data_root does not exist: {}", path_to_utf8(paths.game_data_root)));
    return false;
  }
  game_data_root = paths.game_data_root;
  user_data_root = paths.user_data_root;
  update_data_root = paths.update_data_root;
  cache_root = paths.cache_root;
  metadata_root = paths.metadata_root;
  runtime = std::make_unique<Runtime>(game_data_root, user_data_root, update_data_root, cache_root, metadata_root);
  runtime->set_app_context(&app_context());
  runtime->set_window(window.get());
  runtime->set_imgui_drawer(imgui_drawer.get());

  RuntimeConfig config = std::move(runtime_config);
  runtime_config = RuntimeConfig{};
  if (const Status status = runtime->Setup(image_info, std::move(config)); !Succeeded(status)) {
    KIT_LOG(Core(), spdlog::level::err, "Runtime setup failed: {:08X}", status);
    return false;
  }
  if (window && runtime->input_system()) runtime->input_system()->AttachWindow(window.get());
  if (image_info.post_setup) image_info.post_setup(runtime->kernel_state());
  SetupRuntimeInput();

  std::string entry_path = "game:\\default.xex";
  AdjustEntrypointPath(entry_path);
  std::string relative;
  if (entry_path.size() > 5 && entry_path.rfind("game:\\", 0) == 0) {
    relative = entry_path.substr(6);
  } else if (entry_path.size() > 2 && entry_path.rfind("d:\\", 0) == 0) {
    relative = entry_path.substr(3);
  } else if (entry_path.size() > 2) {
    relative = entry_path;
  }
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  const std::filesystem::path file_path = game_data_root / to_path(relative);
  const std::optional<bool> is_file = IsRegularFile(file_path, &error);
  if (!is_file || !*is_file) {
    ReportStartupFailure(fmt::format("Entrypoint XEX not found: {}", path_to_utf8(file_path)));
    return false;
  }
  if (const Status status = runtime->LoadXexImage(entry_path); !Succeeded(status)) {
    ReportStartupFailure(fmt::format("Failed to load XEX ({}): {:08X}", entry_path, status));
    return false;
  }
  OnExecutableLoaded();
  if (image_info.init_crt_heap == 1 &&
      !kernel::crt::InitHeap(uint32_t(std::max(0, cvar::QueryInt32("kitcrt_heap_size_mb"))), runtime->guest_base())) {
    KIT_LOG(Core(), spdlog::level::err, "Failed to initialize kitcrt heap");
    return false;
  }
  InitializeTitleServices();
  return true;
}

}  // namespace kit
