#include "tool_modes/renderer_tool_mode.h"

#include "presentation/renderer_services.h"
#include "startup/renderer_entry_points.h"
#include "title_profile/title_profile.h"

namespace veskara {

std::optional<bool> RunRendererToolMode(const std::filesystem::path& game_data_root,
                                        const std::filesystem::path& cache_root) {
  if (!brevane::ToolModeRequested()) return std::nullopt;
  return brevane::MakeList(GetTitleProfile(), game_data_root, cache_root);
}

}  // namespace veskara
