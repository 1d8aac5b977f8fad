#pragma once
// The render scale decided at start-up: host pixels per guest pixel on each axis, from the
// game's size, the output's and the settings, and the shadow maps' own scale.

#include <cstdint>

namespace brevane::renderer {

struct RenderScaleInput {
  uint32_t game_width = 1, game_height = 1;
  uint32_t output_width = 0, output_height = 0;
  double aspect_setting = 0;       // brevane_aspect; 0 or less: the output's
  bool hooks_widen_cameras = false;
  bool fill_screen = true;         // brevane_fill_screen
  uint32_t max_texture_size = 0;   // the device's largest 2D texture; 0 unknown
  double resolution_scale = 0;     // brevane_resolution_scale; 0 or less: from the output
};

struct RenderScale {
  float x = 1.0f, y = 1.0f;
  double fill_factor = 1.0;
  bool filling = false;
};

RenderScale ComputeRenderScale(const RenderScaleInput& input);

// The shadow maps' scale when it is above the render scale (else 0): brevane_shadow_scale, limited
// by the device's largest texture for a 2048 map.
double ComputeShadowScale(double setting, uint32_t max_texture_size, const RenderScale& scale);

}  // namespace brevane::renderer
