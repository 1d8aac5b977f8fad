#pragma once
// One EDRAM surface as the game's surface object describes it; all zero for no surface.

#include <cstdint>

namespace brevane {

struct SurfaceDesc {
  uint32_t guest_address = 0;  // the Direct3D surface object
  uint32_t surface_info = 0;
  uint32_t color_depth_info = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t is_depth = 0;
};

}  // namespace brevane
