#pragma once
// Turns one console draw's primitive type and indices into what a host API can draw: the host
// primitive type, the kind of host vertex shader, and where the indices come from (none, the
// guest's buffer in the memory mirror, a per-frame buffer converted on the CPU, or a built-in
// buffer). Conversions are cached per frame and dropped when the guest writes their source.
//
//   class HostPrimitives : public kit::graphics::PrimitiveProcessor {
//     bool CreateBuiltinIndexBuffer(size_t bytes, const std::function<void(void*)>& fill) override;
//     void* RequestHostConvertedIndexBufferForCurrentFrame(...) override;
//   };
//   primitives.InitializeCommon(...);
//   PrimitiveResult result;
//   if (primitives.Process(result)) { /* draw */ }
//   primitives.ResetConversionCache();  // between frames

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "kit/graphics/index_conversion.h"
#include "kit/graphics/shared_memory.h"
#include "kit/graphics/xenos_registers.h"

namespace kit::graphics {


enum class PrimitiveType : uint32_t {
  kNone = 0,
  kPointList = 1,
  kLineList = 2,
  kLineStrip = 3,
  kTriangleList = 4,
  kTriangleFan = 5,
  kTriangleStrip = 6,
  kRectangleList = 8,
  kLineLoop = 12,
  kQuadList = 13,
  kQuadStrip = 14,
  kPolygon = 15,
  kTrianglePatch = 17,
  kQuadPatch = 18,
};

enum class HostVsType : uint32_t {
  kVertex = 0,
  kTessellatedTriangleList = 3,
  kTessellatedTrianglePatch = 4,
  kTessellatedQuadList = 5,
  kTessellatedQuadPatch = 6,
  kPointSpriteStrip = 9,
  kRectangleStrip = 10,
};

enum class IndexBufferType : uint32_t {
  kNone = 0,
  kGuestDma = 1,
  kHostConverted = 2,
  kHostBuiltinForAuto = 3,
  kHostBuiltinForDma = 4,
};

// What the processor tells the draw path about one draw.
struct PrimitiveResult {
  PrimitiveType guest_primitive_type = PrimitiveType::kNone;
  PrimitiveType host_primitive_type = PrimitiveType::kNone;
  HostVsType host_vs_type = HostVsType::kVertex;
  uint32_t tessellation_mode = 0;
  uint32_t guest_draw_vertex_count = 0;
  uint32_t host_draw_vertex_count = 0;
  uint32_t line_loop_closing_index = 0;
  IndexBufferType index_buffer_type = IndexBufferType::kNone;
  uint32_t guest_index_base = 0;
  uint32_t host_index_format = 0;  // 0 16-bit, 1 32-bit
  uint32_t host_index_endian = 0;
  bool host_primitive_reset_enabled = false;
  uint64_t host_index_buffer_handle = ~uint64_t(0);
};

class PrimitiveProcessor {
 public:

  // `registers` holds one value per console GPU register; `physical_memory` is the host address
  // of guest physical address 0 (512 MB readable); `memory` may be null.
  PrimitiveProcessor(const uint32_t* registers, const uint8_t* physical_memory, SharedMemory::MemoryHooks* memory,
                     SharedMemory& shared_memory);
  virtual ~PrimitiveProcessor();
  PrimitiveProcessor(const PrimitiveProcessor&) = delete;
  PrimitiveProcessor& operator=(const PrimitiveProcessor&) = delete;

  bool InitializeCommon(bool full_32bit_indices, bool triangle_fans, bool line_loops, bool quad_lists,
                        bool point_sprites_without_expansion, bool rectangle_lists_without_expansion);
  void TearDown();
  void ResetConversionCache();
  // False: skip the draw (the reason was logged, except when the converted buffer was refused).
  bool Process(PrimitiveResult& result);

  // Byte offsets of the built-in regions, all ones when absent.
  uint64_t builtin_strips_offset() const { return builtin_strips_offset_; }
  uint64_t builtin_fan_offset() const { return builtin_fan_offset_; }
  uint64_t builtin_quad_offset() const { return builtin_quad_offset_; }

  // The guest-memory write callback.
  static SharedMemory::InvalidatedRange OnPhysicalMemoryWritten(void* context, uint32_t start, uint32_t length,
                                                                bool exact);

 protected:
  virtual bool CreateBuiltinIndexBuffer(size_t size_bytes, const std::function<void(void*)>& fill) = 0;
  // Index format 0 16-bit, 1 32-bit; with co-alignment the pointer has the guest address's
  // alignment modulo 16. Null refuses the conversion.
  virtual void* RequestHostConvertedIndexBufferForCurrentFrame(uint32_t format, uint32_t index_count,
                                                               bool coalign_for_simd, uint32_t coalignment_address,
                                                               uint64_t& handle_out) = 0;

 private:
  // The cached part of a result.
  struct CachedResult {
    uint32_t host_draw_vertex_count = 0;
    IndexBufferType index_buffer_type = IndexBufferType::kNone;
    uint32_t host_index_format = 0;
    uint32_t host_index_endian = 0;
    bool host_primitive_reset_enabled = false;
    uint64_t host_index_buffer_handle = ~uint64_t(0);
  };
  struct CacheEntry {
    uint64_t previous[2] = {~uint64_t(0), ~uint64_t(0)};
    uint64_t next[2] = {~uint64_t(0), ~uint64_t(0)};
    uint64_t key = 0;
    CachedResult result;
  };
  class Transaction;
  static constexpr uint32_t kBucketShift = 18;  // 256 KB
  static constexpr uint32_t kBucketCount = SharedMemory::kBufferSize >> kBucketShift;

  bool ProcessIndexed(PrimitiveResult& result, uint32_t index_count, bool is_32bit, uint32_t endian,
                      uint32_t guest_base, bool tessellated, bool reset_enabled, uint32_t reset_raw);
  SharedMemory::InvalidatedRange InvalidateCache(uint32_t start, uint32_t length, bool exact);
  void EnsureInvalidationCallback();
  void Commit(uint64_t key, const CachedResult& cached);
  void UnlinkEntry(uint64_t index);
  void ClearCacheLocked();

  const uint32_t* registers_;
  const uint8_t* physical_memory_;
  SharedMemory::MemoryHooks* memory_;
  SharedMemory& shared_memory_;

  bool full_32bit_indices_ = false;
  bool convert_triangle_fans_ = false;
  bool convert_line_loops_ = false;
  bool convert_quad_lists_ = false;
  bool expand_point_sprites_ = false;
  bool expand_rectangle_lists_ = false;
  uint64_t builtin_strips_offset_ = ~uint64_t(0);
  uint64_t builtin_fan_offset_ = ~uint64_t(0);
  uint64_t builtin_quad_offset_ = ~uint64_t(0);

  std::vector<PrimitiveRange> ranges_;

  std::mutex cache_mutex_;
  void* invalidation_handle_ = nullptr;
  std::vector<CacheEntry> entries_;
  uint64_t free_head_ = ~uint64_t(0);
  std::unordered_map<uint64_t, uint64_t> cache_map_;
  std::vector<uint64_t> bucket_heads_ = std::vector<uint64_t>(kBucketCount, ~uint64_t(0));
  uint64_t bucket_bits_[kBucketCount / 64] = {};
  uint64_t bucket_summary_ = 0;
};

}  // namespace kit::graphics
