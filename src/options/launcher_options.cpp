#include "options/launcher_options.h"

#include <dlfcn.h>

#include <system_error>

#include "kit/cvar.h"
#include "kit/filesystem.h"
#include "kit/logging.h"
#include "kit/system/gpu_plugin.h"

namespace veskara {
namespace {

constexpr uint32_t kErrorModuleNotFound = 126;
constexpr uint32_t kErrorBadFormat = 193;

std::string BoolText(std::string_view name) { return kit::cvar::QueryBool(name) ? "true" : "false"; }

}  // namespace

std::filesystem::path FindGpuPluginFile(const std::filesystem::path& exe_folder) {
  const std::vector<std::string> names = kit::system::GpuPluginFileNames("xenos");
  for (const std::string& name : names) {
    std::error_code ec;
    if (std::filesystem::exists(exe_folder / name, ec)) return exe_folder / name;
  }
  return exe_folder / names.front();
}

std::filesystem::path FindGpuPluginFile() { return FindGpuPluginFile(kit::filesystem::GetExecutableFolder()); }

std::optional<uint32_t> LoadLibraryResident(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return kErrorModuleNotFound;
  // Never unloaded: the handle is dropped on purpose.
  if (!dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
    KIT_LOG_CORE(spdlog::level::debug, "[options] {}", dlerror());
    return kErrorBadFormat;
  }
  return std::nullopt;
}

void LoadLauncherOptions(const std::filesystem::path& options_path, const std::filesystem::path& gpu_plugin) {
  if (const auto error = LoadLibraryResident(gpu_plugin)) {
    KIT_LOG_CORE(spdlog::level::warn, "[options] Could not load {} ({})", gpu_plugin.string(), *error);
  }
  std::error_code ec;
  if (std::filesystem::exists(options_path, ec)) {
    kit::cvar::LoadConfig(options_path.string());
  } else {
    KIT_LOG_CORE(spdlog::level::info, "[options] {} does not exist: using veskara.toml (Veskara Launcher creates it)",
                 options_path.string());
  }
  if (kit::cvar::QueryBool("brevane") && kit::cvar::QueryText("gpu_backend") != "vulkan") {
    kit::cvar::SetFlagByName("gpu_backend", "vulkan");
    KIT_LOG_CORE(spdlog::level::info, "[options] gpu_backend set to vulkan: Brevane draws");
  }
  spdlog::logger* core = kit::CoreLogger();
  if (core && core->should_log(spdlog::level::info)) {
    using kit::cvar::QueryInt32;
    const bool fullscreen = kit::cvar::QueryBool("fullscreen");
    const char* display = fullscreen && kit::cvar::QueryBool("fullscreen_exclusive") ? "fullscreen"
                          : fullscreen                                               ? "borderless"
                                                                                     : "window";
    KIT_LOG(core, spdlog::level::info,
            "[options] monitor={} scale={}x{} display={} window={}x{} video_mode={}x{} letterbox={} 60fps={} "
            "no_msaa={} gpu_backend={} brevane={}",
            QueryInt32("monitor"), QueryInt32("draw_resolution_scale_x"), QueryInt32("draw_resolution_scale_y"),
            display, QueryInt32("window_width"), QueryInt32("window_height"), QueryInt32("video_mode_width"),
            QueryInt32("video_mode_height"), BoolText("present_letterbox"), BoolText("veskara_60fps"),
            BoolText("veskara_no_msaa"), kit::cvar::QueryText("gpu_backend"), BoolText("brevane"));
  }
}

}  // namespace veskara
