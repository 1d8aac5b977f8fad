#include "veskara_app/veskara_app.h"

#include "kit/cvar.h"
#include "kit/filesystem.h"
#include "kit/logging.h"
#include "kit/ui/message_box.h"
#include "achievements/profile_data_root.h"
#include "launch/title_exit.h"
#include "options/launcher_options.h"
#include "presentation/title_services.h"
#include "startup/data_roots.h"
#include "startup/game_files_check.h"
#include "startup/overlay_language.h"
#include "startup/renderer_entry_points.h"
#include "startup/runtime_config_defaults.h"
#include "tool_modes/renderer_tool_mode.h"

namespace veskara {
VeskaraApp::VeskaraApp(kit::ui::WindowedAppContext& app_context, const kit::PPCImageInfo& image_info)
    : kit::KitApp(app_context, "veskara", "", image_info) {
  kit::SetMessageBoxCaption("Veskara");
}

bool VeskaraApp::SetupEnvironment() {
  const std::filesystem::path exe_folder = kit::filesystem::GetExecutableFolder();
  const std::filesystem::path config_file = exe_folder / "veskara.toml";
  switch (WriteRuntimeConfigDefaults(config_file)) {
    case ConfigDefaultsResult::kUnreadable:
      KIT_LOG_CORE(spdlog::level::warn, "[startup] {} cannot be read; its defaults were not checked",
                   config_file.string());
      break;
    case ConfigDefaultsResult::kNotParsed:
      KIT_LOG_CORE(spdlog::level::warn, "[startup] {} is not valid TOML; it was left as it is", config_file.string());
      break;
    case ConfigDefaultsResult::kReadOnly:
      KIT_LOG_CORE(spdlog::level::info, "[startup] {} is read-only; its defaults were not checked",
                   config_file.string());
      break;
    case ConfigDefaultsResult::kNotWritten:
      KIT_LOG_CORE(spdlog::level::warn, "[startup] {} could not be written", config_file.string());
      break;
    default:
      break;
  }
  if (!kit::KitApp::SetupEnvironment()) return false;
  KIT_LOG_CORE(spdlog::level::info, "[startup] User data: {}", user_data_root.string());
  KIT_LOG_CORE(spdlog::level::info, "[startup] {}", brevane::VersionText());
  if (!kit::cvar::QueryBool("achievements_cache_only") && !brevane::ToolModeRequested()) {
    if (!CheckGameFiles(game_data_root)) return false;
  }
  LoadLauncherOptions(exe_folder / "veskara_options.toml", FindGpuPluginFile());
  SetOverlayLanguageFromSystem();
  return true;
}

void VeskaraApp::SetupDataRoots(kit::PathConfig& paths) {
  if (paths.game_data_root.empty()) paths.game_data_root = ResolveGameDataRoot();
  ResolveUserDataRoot(paths.user_data_root, paths.cache_root);
  ResolveProfileDataRoot(paths.user_data_root);
}

void VeskaraApp::ConfigureRuntime(kit::RuntimeConfig& config) {
  if (config.gpu_plugin.empty()) {
    const std::string configured = kit::cvar::QueryText("gpu_plugin");
    config.gpu_plugin = configured.empty() ? "xenos" : configured;
  }
}

void VeskaraApp::InitializeTitleServices() { StartTitleServices(window.get(), runtime.get(), game_data_root); }

void VeskaraApp::OnGuestThreadExit(kit::system::XThread&) { LogTitleExit(runtime.get()); }

bool VeskaraApp::RunToolMode() {
  const std::optional<bool> ran = RunRendererToolMode(game_data_root, cache_root);
  if (!ran) return false;
  // A failed tool mode ends the program with exit code 1.
  if (!*ran) app_context().SetExitCode(1);
  return true;
}

}  // namespace veskara
