// The renderer's start until its executor is part of the program: it remembers what it was given
// and stays off, so the GPU plug-in keeps drawing.

#include "renderer_state.h"

namespace brevane::renderer {

bool Initialize(const Profile& title_profile, kit::system::IGraphicsSystem* graphics, kit::ui::Window* game_window,
                const std::filesystem::path& cache_folder) {
  profile = &title_profile;
  cache_root = cache_folder;
  graphics_system = graphics;
  window = game_window;
  return false;
}

}  // namespace brevane::renderer
