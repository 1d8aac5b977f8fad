#include <dlfcn.h>
#include <unistd.h>

#include <fmt/format.h>

#include "kit/filesystem.h"
#include "kit/logging.h"
#include "kit/system/gpu_plugin.h"

namespace kit::system {
namespace {

void LogError(const std::string& text) {
  if (auto* log = GetLoggerRaw("core")) log->error("{}", text);
}

}  // namespace

std::vector<std::string> GpuPluginFileNames(std::string_view plugin_name) {
  return {fmt::format("kitgpu-{}.so", plugin_name), fmt::format("kitgpu-{}rd.so", plugin_name),
          fmt::format("kitgpu-{}d.so", plugin_name)};
}

std::unique_ptr<IGraphicsSystem> LoadGpuPlugin(std::string_view plugin_name,
                                               std::string_view backend) {
  return LoadGpuPluginFrom(filesystem::GetExecutableFolder(), plugin_name, backend);
}

std::unique_ptr<IGraphicsSystem> LoadGpuPluginFrom(const std::filesystem::path& folder,
                                                   std::string_view plugin_name,
                                                   std::string_view backend) {
  // A plug-in name is a bare name: it must not lead out of the executable's folder.
  if (plugin_name.empty() || plugin_name.find_first_of("/\\") != std::string_view::npos ||
      plugin_name.find("..") != std::string_view::npos) {
    LogError(fmt::format("GPU plugin name '{}' is not a plugin name", plugin_name));
    return nullptr;
  }
  std::filesystem::path library;
  const auto names = GpuPluginFileNames(plugin_name);
  for (const std::string& name : names) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(folder / name, ec)) {
      library = folder / name;
      break;
    }
  }
  if (library.empty()) {
    LogError(fmt::format("GPU plugin '{}' not found: no {} in {}", plugin_name, names.front(),
                         folder.string()));
    return nullptr;
  }
  // The library stays loaded for the life of the process.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    LogError(fmt::format("GPU plugin {} could not be loaded: {}", library.string(), dlerror()));
    return nullptr;
  }
  auto entry = reinterpret_cast<KitGpuPluginEntry>(dlsym(handle, kKitGpuPluginEntryName));
  if (!entry) {
    LogError(fmt::format("GPU plugin {} has no entry point {}", library.string(),
                         kKitGpuPluginEntryName));
    return nullptr;
  }
  const std::string backend_text(backend);
  std::unique_ptr<IGraphicsSystem> system(entry(kGpuPluginInterfaceVersion, backend_text.c_str()));
  if (!system) {
    LogError(fmt::format("GPU plugin {} refused the back end '{}'", library.string(), backend));
  }
  return system;
}

}  // namespace kit::system
