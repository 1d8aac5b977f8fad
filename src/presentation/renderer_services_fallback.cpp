// Until the renderer's pipeline tools are part of the program, their entry point says so in the
// log. Their own definition replaces this one.

#include "kit/logging.h"
#include "presentation/renderer_services.h"

namespace brevane {

__attribute__((weak)) bool MakeList(const Profile& profile, const std::filesystem::path&,
                                    const std::filesystem::path&) {
  KIT_LOG_CORE(spdlog::level::err, "[startup] {}: the renderer's pipeline tools are not part of this build",
               profile.title);
  return false;
}

}  // namespace brevane
