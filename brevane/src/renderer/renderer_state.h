#pragma once
// The renderer's state that start-up decides and the capture and execution sides read. Set once
// by brevane::renderer::Initialize before any capture reaches the renderer; read-only afterwards
// except the swap counters.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "title_profile/renderer_profile.h"

namespace kit::system {
class IGraphicsSystem;
}
namespace kit::ui {
class Window;
}

namespace brevane {
class Device;
}

namespace brevane::renderer {

extern const Profile* profile;
extern bool active;                     // Initialize returned true: the device exists
extern std::filesystem::path cache_root;
extern std::unique_ptr<Device> device;  // null while the renderer is off
extern kit::ui::Window* window;
extern kit::system::IGraphicsSystem* graphics_system;
extern double fill_factor;              // the factor by which the game's cameras are widened
extern bool occlusion_measured;         // occlusion queries are measured on the host
extern bool present_with_swaps;         // frames are shown at the guest's swaps
extern uint64_t last_swap_number;       // capture side: the swap of the last Present
extern uint64_t executed_swaps;

// Starts the renderer; true when it draws the game's frames. Called once by the capture layer.
bool Initialize(const Profile& profile, kit::system::IGraphicsSystem* graphics, kit::ui::Window* window,
                const std::filesystem::path& cache_root);

}  // namespace brevane::renderer
