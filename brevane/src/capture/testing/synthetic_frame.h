#pragma once
// Builds synthetic frames for tests: console Direct3D objects in guest memory and the calls a
// game makes on them (targets, shaders, constants, textures, clears, draws, resolves, Present),
// made through the guest function table so that the observer and the capture layer see them as
// they see the game's.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "kit/ppc/context.h"

namespace brevane::testing {

// Surface formats as the console encodes them in RB_COLOR_INFO / RB_DEPTH_INFO (bits 16-19).
inline constexpr uint32_t kColorFormat8888 = 0;
inline constexpr uint32_t kDepthFormatD24S8 = 0;

// Clear flags.
inline constexpr uint32_t kClearTarget0 = 0x1;
inline constexpr uint32_t kClearDepth = 0x10;
inline constexpr uint32_t kClearStencil = 0x20;

// Primitive types.
inline constexpr uint32_t kTriangleList = 4;
inline constexpr uint32_t kRectangleList = 8;

class SyntheticFrame {
 public:
  // Guest memory regions the builder hands out: objects in virtual memory, data (command
  // buffer, vertices, microcode, textures) in the physical view. Builders with different
  // slots (0 to 7) keep apart: each is a device of its own.
  static constexpr uint32_t kObjectsStart = 0x48000000;
  static constexpr uint32_t kDataStart = 0xA1000000;
  static constexpr uint32_t kCommandBuffer = 0xA0800000;
  static constexpr uint32_t kSlotSpacing = 0x01000000;
  static constexpr uint32_t kCommandBufferSpacing = 0x00100000;

  SyntheticFrame(kit::PPCContext& ctx, uint8_t* base, uint32_t slot = 0);

  uint32_t device() const { return device_; }

  // Objects.
  uint32_t ColorSurface(uint32_t width, uint32_t height, uint32_t edram_base, uint32_t format = kColorFormat8888);
  uint32_t DepthSurface(uint32_t width, uint32_t height, uint32_t edram_base, uint32_t format = kDepthFormatD24S8);
  uint32_t Texture(const std::array<uint32_t, 6>& fetch_constant);
  // A shader whose microcode words (host values) are copied into guest memory.
  uint32_t Shader(const std::vector<uint32_t>& microcode);
  uint32_t IndexBuffer(const std::vector<uint16_t>& indices);
  uint32_t Query(uint32_t sample_count_address);
  // Guest data in the physical view; returns its guest address.
  uint32_t Data(const void* bytes, uint32_t size);

  // Calls.
  void SetRenderTarget(uint32_t index, uint32_t surface);
  void SetDepthStencil(uint32_t surface);
  void SetShaders(uint32_t vertex_shader, uint32_t pixel_shader);
  void SetVertexConstants(uint32_t first, std::initializer_list<float> values);
  void SetPixelConstants(uint32_t first, std::initializer_list<float> values);
  void SetTexture(uint32_t sampler, uint32_t texture);
  void SetIndices(uint32_t index_buffer);
  // Clears the targets the flags select, over a rectangle (empty: all of it).
  void Clear(uint32_t flags, std::array<float, 4> color, double depth, uint32_t stencil,
             std::vector<int32_t> rect = {});
  void DrawVertices(uint32_t prim, uint32_t start, uint32_t count);
  void DrawIndexed(uint32_t prim, uint32_t base_vertex, uint32_t start_index, uint32_t count);
  void DrawUP(uint32_t prim, uint32_t count, const std::vector<float>& vertices, uint32_t stride);
  // Resolves the flags' source into the texture (0: none), from a rectangle to a point.
  void Resolve(uint32_t flags, uint32_t texture, std::array<int32_t, 4> source_rect, std::array<int32_t, 2> point,
               uint32_t return_address = 0);
  void IssueQuery(uint32_t query);
  void Present(uint32_t front_buffer_texture = 0);

 private:
  uint32_t AllocateObject(uint32_t size);
  uint32_t AllocateData(uint32_t size);
  void Call(uint32_t address, std::initializer_list<uint64_t> args, double f1 = 0.0, uint32_t return_address = 0);

  kit::PPCContext& ctx_;
  uint8_t* base_;
  uint32_t next_object_;
  uint32_t next_data_;
  uint32_t device_ = 0;
};

}  // namespace brevane::testing
