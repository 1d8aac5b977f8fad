#include "renderer_state.h"

#include "device/device.h"

namespace brevane::renderer {

const Profile* profile = nullptr;
bool active = false;
std::filesystem::path cache_root;
std::unique_ptr<Device> device;
kit::ui::Window* window = nullptr;
kit::system::IGraphicsSystem* graphics_system = nullptr;
double fill_factor = 1.0;
bool occlusion_measured = false;
bool present_with_swaps = false;
uint64_t last_swap_number = 0;
uint64_t executed_swaps = 0;

}  // namespace brevane::renderer
