#include "synthetic_frame.h"

#include <cstring>

#include "state/state_tracker.h"

namespace brevane::renderer::testing {
namespace {

void Reset(Command& command, CommandCode code) {
  command = Command{};
  command.code = code;
}

void SetColor(Command& command, std::array<float, 4> color) {
  command.has_color = 1;
  std::memcpy(command.color, color.data(), sizeof(command.color));
}

}  // namespace

SurfaceDesc Surface(uint32_t base, uint32_t width, uint32_t height, uint32_t format, bool depth, uint32_t msaa) {
  SurfaceDesc surface;
  surface.guest_address = 0x40002000u + base * 16;
  surface.surface_info = width | (msaa << 16);
  surface.color_depth_info = base | (format << 16);
  surface.width = width;
  surface.height = height;
  surface.is_depth = depth;
  return surface;
}

std::array<uint32_t, 6> TextureFetch(uint32_t address, uint32_t width, uint32_t height, uint32_t format) {
  std::array<uint32_t, 6> fetch{};
  fetch[0] = 2u | (((width + 31) / 32) << 22);
  fetch[1] = format | (address & 0x1FFFF000u);
  fetch[2] = (width - 1) | ((height - 1) << 13);
  fetch[3] = (0u | (1u << 3) | (2u << 6) | (3u << 9)) << 1;
  fetch[5] = 1u << 9;
  return fetch;
}

void ClearColor(Command& command, const SurfaceDesc& target, std::array<float, 4> color) {
  Reset(command, CommandCode::kClear);
  command.surfaces[0] = target;
  command.args[1] = 1;
  SetColor(command, color);
}

void ClearColorRect(Command& command, const SurfaceDesc& target, std::array<float, 4> color,
                    std::array<int32_t, 4> rect) {
  ClearColor(command, target, color);
  command.has_rect = 1;
  std::memcpy(command.rect, rect.data(), sizeof(command.rect));
}

void ClearDepth(Command& command, const SurfaceDesc& depth, float z, uint8_t stencil) {
  Reset(command, CommandCode::kClear);
  command.surfaces[Command::kDepthSlot] = depth;
  command.args[1] = 0x30;
  command.args[5] = stencil;
  command.z = z;
}

void Draw(Command& command, const SurfaceDesc& color_target, const SurfaceDesc* depth_target,
          std::array<uint32_t, 4> rect, std::array<float, 4> color, uint32_t texture) {
  Reset(command, CommandCode::kDraw);
  command.surfaces[0] = color_target;
  if (depth_target) command.surfaces[Command::kDepthSlot] = *depth_target;
  std::memcpy(command.args, rect.data(), sizeof(rect));
  command.args[4] = texture;
  SetColor(command, color);
}

void Resolve(Command& command, const SurfaceDesc& source, uint32_t address, uint32_t width, uint32_t height,
             uint32_t format) {
  Reset(command, CommandCode::kResolve);
  command.surfaces[0] = source;
  command.args[1] = source.is_depth ? 4 : 0;
  command.has_fetch_constant = 1;
  const std::array<uint32_t, 6> fetch = TextureFetch(address, width, height, format);
  std::memcpy(command.fetch_constant, fetch.data(), sizeof(command.fetch_constant));
}

void Present(Command& command, uint32_t address, uint32_t width, uint32_t height) {
  Reset(command, CommandCode::kPresent);
  command.has_fetch_constant = 1;
  const std::array<uint32_t, 6> fetch = TextureFetch(address, width, height);
  std::memcpy(command.fetch_constant, fetch.data(), sizeof(command.fetch_constant));
}

void FrameEnd(Command& command, uint32_t frame_number) {
  Reset(command, CommandCode::kFrameEnd);
  command.frame_number = frame_number;
}

std::vector<uint32_t> RegisterRun(uint32_t first, const std::vector<uint32_t>& values) {
  std::vector<uint32_t> words{uint32_t(values.size()) | (kRunHostOrder << 24), first};
  words.insert(words.end(), values.begin(), values.end());
  return words;
}

}  // namespace brevane::renderer::testing
