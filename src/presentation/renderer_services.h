#pragma once
// The renderer's entry points that presentation and the tool modes call.

#include <filesystem>

#include "title_profile/renderer_profile.h"

namespace kit {
class Runtime;
namespace system {
class IGraphicsSystem;
}
namespace ui {
class Window;
}
}  // namespace kit

namespace brevane {

// Starts the renderer for the title (graphics system or none, the window, the cache root).
void Initialize(const Profile& profile, kit::system::IGraphicsSystem* graphics, kit::ui::Window* window,
                const std::filesystem::path& cache_root);
// The pipeline tool modes: writes the pipeline list or prepares the pipelines. False on failure.
bool MakeList(const Profile& profile, const std::filesystem::path& game_data_root,
              const std::filesystem::path& cache_root);

}  // namespace brevane
