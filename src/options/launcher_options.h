#pragma once
// The launcher's options file as the game program reads it, and the GPU plug-in library choice.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace veskara {

// The plug-in's file names (kitgpu-xenos, -xenosrd, -xenosd with the system's library suffix):
// the first that exists in the folder, else the release name.
std::filesystem::path FindGpuPluginFile();
std::filesystem::path FindGpuPluginFile(const std::filesystem::path& exe_folder);

// Makes the library resident for the life of the process. Nullopt on success, else an error code
// in the system loader's numbering (126: the module was not found, 193: not a loadable module).
std::optional<uint32_t> LoadLibraryResident(const std::filesystem::path& path);

// Loads the GPU plug-in, applies the options file over veskara.toml, makes the Vulkan back end
// follow the native renderer, and logs the effective display options.
void LoadLauncherOptions(const std::filesystem::path& options_path, const std::filesystem::path& gpu_plugin);

}  // namespace veskara
