#pragma once
// Builds command records the way the capture side queues them, for the executor's tests: clears,
// draws, resolves, tiled passes, Present and the frame end.

#include <array>
#include <cstdint>
#include <vector>

#include "renderer/command.h"

namespace brevane::renderer::testing {

// An EDRAM surface: pitch in bits 0-13 and the multisample code in bits 16-17 of surface_info;
// EDRAM base in bits 0-11 and the format in bits 16-19 of color_depth_info.
SurfaceDesc Surface(uint32_t base, uint32_t width, uint32_t height, uint32_t format = 0, bool depth = false,
                    uint32_t msaa = 0);
// The six words of a 2D texture fetch constant at a guest address.
std::array<uint32_t, 6> TextureFetch(uint32_t address, uint32_t width, uint32_t height, uint32_t format = 6);

void ClearColor(Command& command, const SurfaceDesc& target, std::array<float, 4> color);
void ClearColorRect(Command& command, const SurfaceDesc& target, std::array<float, 4> color,
                    std::array<int32_t, 4> rect);
void ClearDepth(Command& command, const SurfaceDesc& depth, float z, uint8_t stencil);
// A draw into colour target 0 (and a depth target when given); args carry what the tests' draw
// path draws: a rectangle (x, y, width, height in guest pixels) and, in `color`, its colour; a
// non-zero `texture` makes it draw the resolved texture at that guest address instead.
void Draw(Command& command, const SurfaceDesc& color_target, const SurfaceDesc* depth_target,
          std::array<uint32_t, 4> rect, std::array<float, 4> color, uint32_t texture = 0);
void Resolve(Command& command, const SurfaceDesc& source, uint32_t address, uint32_t width, uint32_t height,
             uint32_t format = 6);
void Present(Command& command, uint32_t address, uint32_t width, uint32_t height);
void FrameEnd(Command& command, uint32_t frame_number);
// A change list that sets registers from `first` on.
std::vector<uint32_t> RegisterRun(uint32_t first, const std::vector<uint32_t>& values);

}  // namespace brevane::renderer::testing
