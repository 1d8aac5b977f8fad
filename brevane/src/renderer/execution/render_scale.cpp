#include "render_scale.h"

#include <algorithm>
#include <cmath>

namespace brevane::renderer {

RenderScale ComputeRenderScale(const RenderScaleInput& input) {
  const double gw = std::max(1u, input.game_width), gh = std::max(1u, input.game_height);
  const double W = input.output_width, H = input.output_height;
  const double game_aspect = gw / gh;
  const double aspect = input.aspect_setting > 0 ? input.aspect_setting : (H != 0 ? W / H : game_aspect);
  RenderScale result;
  result.filling = input.hooks_widen_cameras && input.fill_screen && std::abs(aspect / game_aspect - 1) > 0.01;
  const double widen = result.filling ? aspect / game_aspect : 1.0;
  const double fit = result.filling ? std::min(W / (aspect * gh), H / gh) : std::min(W / gw, H / gh);
  const double m = input.max_texture_size;
  const double cap = m == 0 ? 1.0 : std::max(1.0, m / std::max(gh, std::max(1.0, widen) * gw));
  const double desired = input.resolution_scale > 0 ? input.resolution_scale : fit;
  const double floor_scale = 1.0 / std::min(1.0, widen);
  const double s = cap < desired ? cap : std::max(std::min(cap, floor_scale), desired);
  result.x = float(s * widen);
  result.y = float(s);
  result.fill_factor = double(result.x) / double(result.y);
  return result;
}

double ComputeShadowScale(double setting, uint32_t max_texture_size, const RenderScale& scale) {
  const double limit = max_texture_size == 0 ? 1.0 : double(max_texture_size) / 2048.0;
  const double t = std::min(limit, setting);
  return t > std::max(scale.x, scale.y) ? t : 0.0;
}

}  // namespace brevane::renderer
