#pragma once
// The renderer's entry points that presentation and the tool modes call.

#include <filesystem>

#include "capture/brevane.h"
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

// The pipeline tool modes: writes the pipeline list or prepares the pipelines. False on failure.
bool MakeList(const Profile& profile, const std::filesystem::path& game_data_root,
              const std::filesystem::path& cache_root);

}  // namespace brevane
