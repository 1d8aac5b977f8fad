// Until the renderer is part of the program, its entry points say so in the log and leave the
// plug-in's picture as it is. Its own definitions replace these.

#include "kit/logging.h"
#include "presentation/renderer_services.h"

namespace brevane {

__attribute__((weak)) void Initialize(const Profile& profile, kit::system::IGraphicsSystem*, kit::ui::Window*,
                                      const std::filesystem::path&) {
  KIT_LOG_CORE(spdlog::level::info, "[brevane] profile: {} (XDK {})", profile.title, profile.xdk_version);
  KIT_LOG_CORE(spdlog::level::info, "[startup] {}: the GPU plug-in draws (no native renderer in this build)",
               profile.title);
}

__attribute__((weak)) bool MakeList(const Profile& profile, const std::filesystem::path&,
                                    const std::filesystem::path&) {
  KIT_LOG_CORE(spdlog::level::err, "[startup] {}: the renderer's pipeline tools are not part of this build",
               profile.title);
  return false;
}

}  // namespace brevane
