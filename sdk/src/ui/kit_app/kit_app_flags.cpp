// The application frame's configuration variables: tool modes and the GPU plug-in.
#include <string>

#include "kit/cvar.h"

namespace kit {

void LinkKitAppFlags() {}

namespace {

bool achievements_cache_only = false;
std::string& InstallContent() { static std::string v; return v; }
std::string& GpuPlugin() { static std::string v; return v; }
std::string& GpuBackend() { static std::string v = "any"; return v; }

using cvar::FlagRegistrar;
using cvar::Lifecycle;

FlagRegistrar achievements_cache_only_flag = std::move(
    FlagRegistrar(cvar::BoolFlag("achievements_cache_only", "UI",
                                 "Write the title's achievements for a launcher (the user data's achievements folder: "
                                 "<TITLEID>.info.toml and the icons) and quit without starting the game",
                                 achievements_cache_only))
        .lifecycle(Lifecycle::kStartup));
FlagRegistrar install_content_flag = std::move(
    FlagRegistrar(cvar::TextFlag("install_content", "UI",
                                 "Install an Xbox 360 content package (an STFS file: LIVE, PIRS or CON) as this "
                                 "title's downloadable content, extracted into the user data's content folder, and "
                                 "quit without starting the game",
                                 InstallContent))
        .lifecycle(Lifecycle::kStartup));
FlagRegistrar gpu_plugin_flag = std::move(
    FlagRegistrar(cvar::TextFlag("gpu_plugin", "GPU",
                                 "GPU emulation plugin to load at startup (e.g. 'xenos'); empty disables GPU emulation",
                                 GpuPlugin))
        .lifecycle(Lifecycle::kStartup));
FlagRegistrar gpu_backend_flag = std::move(
    FlagRegistrar(cvar::TextFlag("gpu_backend", "GPU",
                                 "Graphics backend of the GPU plugin: any (the first compiled in, D3D12 on Windows), "
                                 "d3d12 or vulkan",
                                 GpuBackend))
        .allowed({"any", "d3d12", "vulkan"})
        .lifecycle(Lifecycle::kStartup));

}  // namespace
}  // namespace kit
