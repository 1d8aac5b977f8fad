#include "kit_app.h"

#include <cstdlib>
#include <system_error>

#include "kit/cvar.h"
#include "kit/filesystem.h"
#include "kit/ui/key_binds.h"
#include "kit/ui/message_box.h"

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

KitApp::~KitApp() = default;

bool KitApp::OnInitialize() {
  if (!SetupEnvironment()) return false;
  if (cvar::QueryBool("achievements_cache_only")) {
    RunAchievementsCacheMode();
  } else if (!cvar::QueryText("install_content").empty()) {
    RunInstallContentMode();
  } else if (!RunToolMode()) {
    if (!SetupPresentation()) return false;
    if (std::optional<PathConfig> paths = ResolvePathConfig(path_config, MakeResumeCallback())) {
      if (!ConstructRuntime(*paths)) return false;
      LaunchModule();
    }
    return true;
  }
  app_context().RequestDeferredQuit();
  return true;
}

void KitApp::OnDestroy() {
  OnShutdown();
  if (window) {
    window->RemoveInputListener(this);
    window->RemoveListener(this);
    window.reset();
  }
  runtime.reset();
}

void KitApp::OnClosing(ui::UIEvent& event) {
  (void)event;
  KIT_LOG(Core(), spdlog::level::info, "Window closing, shutting down...");
  closing = true;
  KIT_LOG(Core(), spdlog::level::info, "Title terminated; hard-exiting process.");
  FlushLogging();
  std::_Exit(0);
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

// The tool modes need the runtime's content and achievement services, which this runtime does
// not have yet: they say so and quit.
void KitApp::RunAchievementsCacheMode() {
  KIT_LOG(Core(), spdlog::level::err, "[startup] The achievements cache tool mode is not available in this build");
}

void KitApp::RunInstallContentMode() {
  KIT_LOG(Core(), spdlog::level::err, "[startup] The content installation tool mode is not available in this build");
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
  // The window, the GPU plug-in and the drawers come with the presentation layer; until then the
  // runtime is configured without them.
  ConfigureRuntime(runtime_config);
  return true;
}

void KitApp::LaunchModule() {
  // This runtime cannot start the game's main thread yet: say so and end through the loop.
  KIT_LOG(Core(), spdlog::level::warn, "[startup] The game's main thread cannot be started by this runtime; quitting");
  app_context().RequestDeferredQuit();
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

  RuntimeConfig config = std::move(runtime_config);
  runtime_config = RuntimeConfig{};
  if (const Status status = runtime->Setup(image_info, std::move(config)); !Succeeded(status)) {
    KIT_LOG(Core(), spdlog::level::err, "Runtime setup failed: {:08X}", status);
    return false;
  }
  if (image_info.post_setup) {
    KIT_LOG(Core(), spdlog::level::warn, "[startup] The image's post-set-up function needs a kernel state, which this runtime does not have");
  }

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
  if (image_info.init_crt_heap == 1) {
    KIT_LOG(Core(), spdlog::level::err, "Failed to initialize kitcrt heap");
    return false;
  }
  InitializeTitleServices();
  return true;
}

}  // namespace kit
