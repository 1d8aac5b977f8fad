#pragma once
// What the game patches ask of the renderer, and the notes they hand it about the game's views.
// The renderer installs its link when it starts; without one the game draws as on the console.

namespace veskara {

struct RendererLink {
  bool (*is_active)();
  // The output's aspect ratio divided by 16:9.
  double (*output_aspect_factor)();
  // 1 keeps the view begun last at 16:9, 0 lets it fill the output.
  void (*on_view_aspect_mode)(int mode);
  // The view's matrix (16 floats in memory order), or null for a view without perspective.
  void (*on_begin_view)(const float* matrix);
  void (*on_end_view_geometry)();
};

// The link in use; null removes it.
void SetRendererLink(const RendererLink* link);
const RendererLink& Renderer();

}  // namespace veskara
