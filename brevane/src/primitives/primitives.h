#pragma once
// The renderer's back end of the kit's primitive processor: it declares what the host draws
// (full 32-bit indices; fans, loops, quads, point sprites and rectangles converted or expanded),
// owns the immutable built-in index buffer and the frame's buffer of converted indices, and keeps
// the frame's converted indices on the CPU until they are uploaded.
//
//   Primitives primitives(registers, physical, hooks, guest_memory, device, context);
//   primitives.Initialize();
//   primitives.Process(result);            // per draw
//   primitives.UploadConvertedIndices();   // then bind at ConvertedOffset(handle)
//   primitives.BeginFrame();               // at frame end

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/graphics/primitive_processor.h"

namespace brevane::gfx {
class Buffer;
class DeviceContext;
class RenderDevice;
}  // namespace brevane::gfx

namespace brevane {

class Primitives : public kit::graphics::PrimitiveProcessor {
 public:
  static constexpr uint32_t kConvertedBufferSize = 0x2000000;  // 32 MB

  Primitives(const uint32_t* registers, const uint8_t* physical_memory,
             kit::graphics::SharedMemory::MemoryHooks* hooks, kit::graphics::SharedMemory& guest_memory,
             gfx::RenderDevice& device, gfx::DeviceContext& context);
  ~Primitives() override;

  bool Initialize();
  // Sends what was converted since the last upload; false when there was nothing new.
  bool UploadConvertedIndices();
  void BeginFrame();

  gfx::Buffer* builtin_index_buffer() const { return builtin_.get(); }
  gfx::Buffer* converted_index_buffer() const { return converted_.get(); }
  // The byte offset in the converted buffer of the allocation a host-converted result names.
  uint64_t ConvertedOffset(uint64_t handle) const { return handle < offsets_.size() ? offsets_[handle] : 0; }
  uint32_t used_bytes() const { return used_; }
  uint32_t uploaded_bytes() const { return uploaded_; }
  const uint8_t* host_copy() const { return host_copy_.get(); }

  // Reachable for tests: what the processor asks of its back end.
  void* RequestConvertedIndices(uint32_t format, uint32_t index_count, bool coalign, uint32_t guest_address,
                                uint64_t& handle) {
    return RequestHostConvertedIndexBufferForCurrentFrame(format, index_count, coalign, guest_address, handle);
  }

 protected:
  bool CreateBuiltinIndexBuffer(size_t size_bytes, const std::function<void(void*)>& fill) override;
  void* RequestHostConvertedIndexBufferForCurrentFrame(uint32_t format, uint32_t index_count, bool coalign_for_simd,
                                                       uint32_t coalignment_address, uint64_t& handle_out) override;

 private:
  struct AlignedFree {
    void operator()(uint8_t* bytes) const;
  };
  gfx::RenderDevice& device_;
  gfx::DeviceContext& context_;
  std::shared_ptr<gfx::Buffer> builtin_;
  std::shared_ptr<gfx::Buffer> converted_;
  std::unique_ptr<uint8_t, AlignedFree> host_copy_;
  uint32_t used_ = 0;
  uint32_t uploaded_ = 0;
  std::vector<uint64_t> offsets_;
};

}  // namespace brevane
