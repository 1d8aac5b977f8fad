// Host primitive types, vertex shader kinds and index sources of console draws.

#include "kit/graphics/primitive_processor.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/cvar.h"
#include "kit/graphics/cvar_cache.h"
#include "kit/graphics/gpu_log.h"
#include "kit/graphics/ucode.h"

namespace kit::graphics {
namespace {

constexpr uint64_t kNone = ~uint64_t(0);

constexpr uint32_t kPointSpriteStrips = 65535;
constexpr uint32_t kRectangleStrips = 65535 / 3;
constexpr uint32_t kFanTriangles = 65533;
constexpr uint32_t kQuads = 16383;

// The kit's invariant check: message, expression and location to standard error, then abort.
void Check(bool condition, const char* message, const char* expression, int line) {
  if (condition) return;
  std::fprintf(stderr, "Assertion failed: %s\n  Expression: %s\n  Location: %s:%d\n", message, expression,
               "include/kit/graphics/primitive_processor", line);
  std::fflush(stderr);
  std::abort();
}

bool CutsStrips(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::kLineStrip:
    case PrimitiveType::kTriangleFan:
    case PrimitiveType::kTriangleStrip:
    case PrimitiveType::kLineLoop:
    case PrimitiveType::kQuadStrip:
    case PrimitiveType::kPolygon:
      return true;
    default:
      return false;
  }
}

uint32_t SwapToGuestOrder(uint32_t value, uint32_t endian) {
  switch (endian & 3) {
    case 1: return ((value >> 8) & 0x00FF00FF) | ((value << 8) & 0xFF00FF00);
    case 2: return __builtin_bswap32(value);
    case 3: return (value >> 16) | (value << 16);
    default: return value;
  }
}


}  // namespace

// One cached conversion: looked up at the start, committed when it holds a result.
class PrimitiveProcessor::Transaction {
 public:
  Transaction(PrimitiveProcessor& processor, uint64_t key, uint32_t base, uint32_t size_bytes, uint32_t count)
      : processor_(processor), key_(key) {
    thread_local CachedSetting<int32_t> min_indices;
    const int32_t minimum = CachedInt32(min_indices, "primitive_processor_cache_min_indices", 0);
    if (minimum < 0 || count < uint32_t(minimum) || count == 0) {
      key_ = 0;
      return;
    }
    {
      std::lock_guard lock(processor_.cache_mutex_);
      auto it = processor_.cache_map_.find(key_);
      if (it != processor_.cache_map_.end()) {
        cached_ = processor_.entries_[it->second].result;
        found_ = true;
        return;
      }
    }
    processor_.EnsureInvalidationCallback();
    if (processor_.memory_) processor_.memory_->EnablePhysicalMemoryAccessCallbacks(base, size_bytes, true, false);
  }
  ~Transaction() {
    if (key_ != 0 && has_result_) processor_.Commit(key_, cached_);
  }
  bool found() const { return found_; }
  const CachedResult& cached() const { return cached_; }
  void SetResult(const CachedResult& result) {
    cached_ = result;
    has_result_ = true;
  }

 private:
  PrimitiveProcessor& processor_;
  uint64_t key_;
  CachedResult cached_;
  bool found_ = false;
  bool has_result_ = false;
};

PrimitiveProcessor::PrimitiveProcessor(const uint32_t* registers, const uint8_t* physical_memory,
                                       SharedMemory::MemoryHooks* memory, SharedMemory& shared_memory)
    : registers_(registers), physical_memory_(physical_memory), memory_(memory), shared_memory_(shared_memory) {}

PrimitiveProcessor::~PrimitiveProcessor() { TearDown(); }

bool PrimitiveProcessor::InitializeCommon(bool full_32bit_indices, bool triangle_fans, bool line_loops,
                                          bool quad_lists, bool point_sprites_without_expansion,
                                          bool rectangle_lists_without_expansion) {
  full_32bit_indices_ = full_32bit_indices;
  convert_triangle_fans_ = !triangle_fans || cvar::QueryBool("force_convert_triangle_fans_to_lists");
  convert_line_loops_ = !line_loops || cvar::QueryBool("force_convert_line_loops_to_strips");
  convert_quad_lists_ = !quad_lists || cvar::QueryBool("force_convert_quad_lists_to_triangle_lists");
  expand_point_sprites_ = !point_sprites_without_expansion;
  expand_rectangle_lists_ = !rectangle_lists_without_expansion;

  size_t size = 0;
  uint32_t strips = 0;
  if (expand_point_sprites_ || expand_rectangle_lists_) {
    strips = expand_point_sprites_ ? kPointSpriteStrips : kRectangleStrips;
    builtin_strips_offset_ = size;
    size += size_t(5 * strips - 1) * sizeof(uint32_t);
  }
  if (convert_triangle_fans_) {
    builtin_fan_offset_ = size;
    size += size_t(3 * kFanTriangles) * sizeof(uint16_t);
  }
  if (convert_quad_lists_) {
    builtin_quad_offset_ = size;
    size += size_t(6 * kQuads) * sizeof(uint16_t);
  }
  if (size == 0) return true;
  const uint64_t strips_offset = builtin_strips_offset_;
  const uint64_t fan_offset = builtin_fan_offset_;
  const uint64_t quad_offset = builtin_quad_offset_;
  const auto fill = [=](void* memory) {
    uint8_t* bytes = static_cast<uint8_t*>(memory);
    if (strips_offset != kNone) {
      uint32_t* out = reinterpret_cast<uint32_t*>(bytes + strips_offset);
      for (uint32_t i = 0; i < strips; ++i) {
        if (i) *out++ = 0xFFFFFFFF;
        for (uint32_t v = 0; v < 4; ++v) *out++ = 4 * i + v;
      }
    }
    if (fan_offset != kNone) {
      uint16_t* out = reinterpret_cast<uint16_t*>(bytes + fan_offset);
      for (uint32_t k = 0; k < kFanTriangles; ++k) {
        *out++ = uint16_t(k + 1);
        *out++ = uint16_t(k + 2);
        *out++ = 0;
      }
    }
    if (quad_offset != kNone) {
      uint16_t* out = reinterpret_cast<uint16_t*>(bytes + quad_offset);
      for (uint32_t q = 0; q < kQuads; ++q) {
        for (uint32_t v : {0u, 1u, 2u, 0u, 2u, 3u}) *out++ = uint16_t(4 * q + v);
      }
    }
  };
  if (!CreateBuiltinIndexBuffer(size, fill)) {
    TearDown();
    return false;
  }
  return true;
}

void PrimitiveProcessor::TearDown() {
  if (!invalidation_handle_) return;
  {
    std::lock_guard lock(cache_mutex_);
    ClearCacheLocked();
  }
  if (memory_) memory_->UnregisterPhysicalMemoryInvalidationCallback(invalidation_handle_);
  invalidation_handle_ = nullptr;
  entries_.clear();
  entries_.shrink_to_fit();
  free_head_ = kNone;
}

void PrimitiveProcessor::ClearCacheLocked() {
  for (const auto& [key, index] : cache_map_) {
    entries_[index].previous[0] = free_head_;  // the first word links the free list
    free_head_ = index;
  }
  cache_map_.clear();
  std::fill(std::begin(bucket_bits_), std::end(bucket_bits_), 0);
  bucket_summary_ = 0;
}

void PrimitiveProcessor::ResetConversionCache() {
  if (!invalidation_handle_) return;
  std::lock_guard lock(cache_mutex_);
  ClearCacheLocked();
}

void PrimitiveProcessor::EnsureInvalidationCallback() {
  if (invalidation_handle_ || !memory_) return;
  invalidation_handle_ = memory_->RegisterPhysicalMemoryInvalidationCallback(OnPhysicalMemoryWritten, this);
}

void PrimitiveProcessor::Commit(uint64_t key, const CachedResult& cached) {
  std::lock_guard lock(cache_mutex_);
  if (cache_map_.count(key)) return;
  uint64_t index;
  if (free_head_ != kNone) {
    index = free_head_;
    free_head_ = entries_[index].previous[0];
    entries_[index] = CacheEntry{};
  } else {
    index = entries_.size();
    entries_.emplace_back();
  }
  CacheEntry& entry = entries_[index];
  const uint32_t base = uint32_t(key);
  const uint32_t count = uint32_t(key >> 32) & 0xFFFF;
  const uint32_t size = count * (((key >> 48) & 1) ? 4 : 2);
  const uint32_t first_bucket = base >> kBucketShift;
  const uint32_t last_bucket = (base + std::max(size, 1u) - 1) >> kBucketShift;
  const uint32_t bucket_count = last_bucket - first_bucket + 1;
  Check(bucket_count <= 2, "Cache entries only store list links within two buckets", "count <= 2", __LINE__);
  for (uint32_t link = 0; link < bucket_count; ++link) {
    const uint32_t bucket = first_bucket + link;
    const uint64_t head = bucket_heads_[bucket];
    const bool was_empty = !(bucket_bits_[bucket / 64] >> (bucket % 64) & 1);
    entry.previous[link] = kNone;
    if (!was_empty && head != kNone) {
      entry.next[link] = head;
      CacheEntry& old_head = entries_[head];
      const uint32_t old_link = (bucket == (uint32_t(old_head.key) >> kBucketShift)) ? 0 : 1;
      old_head.previous[old_link] = index;
    } else {
      entry.next[link] = kNone;
      bucket_bits_[bucket / 64] |= uint64_t(1) << (bucket % 64);
      bucket_summary_ |= uint64_t(1) << (bucket / 64);
    }
    bucket_heads_[bucket] = index;
  }
  entry.key = key;
  entry.result = cached;
  cache_map_.emplace(key, index);
}

void PrimitiveProcessor::UnlinkEntry(uint64_t index) {
  CacheEntry& entry = entries_[index];
  const uint32_t base = uint32_t(entry.key);
  const uint32_t count = uint32_t(entry.key >> 32) & 0xFFFF;
  const uint32_t size = count * (((entry.key >> 48) & 1) ? 4 : 2);
  const uint32_t first_bucket = base >> kBucketShift;
  const uint32_t last_bucket = (base + std::max(size, 1u) - 1) >> kBucketShift;
  const uint32_t last_link = last_bucket - first_bucket;
  Check(last_link <= 1, "Cache entries only store list links within two buckets", "entry_link_index_last <= 1",
        __LINE__);
  for (uint32_t link = 0; link <= last_link; ++link) {
    const uint32_t bucket = first_bucket + link;
    auto link_of = [&](uint64_t other) {
      return bucket == (uint32_t(entries_[other].key) >> kBucketShift) ? 0u : 1u;
    };
    if (entry.previous[link] != kNone) {
      entries_[entry.previous[link]].next[link_of(entry.previous[link])] = entry.next[link];
    } else {
      bucket_heads_[bucket] = entry.next[link];
    }
    if (entry.next[link] != kNone) {
      entries_[entry.next[link]].previous[link_of(entry.next[link])] = entry.previous[link];
    }
    if (bucket_heads_[bucket] == kNone) {
      bucket_bits_[bucket / 64] &= ~(uint64_t(1) << (bucket % 64));
      if (!bucket_bits_[bucket / 64]) bucket_summary_ &= ~(uint64_t(1) << (bucket / 64));
    }
  }
  entry.previous[0] = free_head_;
  free_head_ = index;
}

SharedMemory::InvalidatedRange PrimitiveProcessor::OnPhysicalMemoryWritten(void* context, uint32_t start,
                                                                           uint32_t length, bool exact) {
  return static_cast<PrimitiveProcessor*>(context)->InvalidateCache(start, length, exact);
}

SharedMemory::InvalidatedRange PrimitiveProcessor::InvalidateCache(uint32_t start, uint32_t length, bool exact) {
  if (length == 0 || start >= SharedMemory::kBufferSize) return {0, 0xFFFFFFFF};
  uint64_t range_start = start;
  uint64_t range_end = std::min<uint64_t>(uint64_t(start) + length, SharedMemory::kBufferSize);
  if (!exact) {
    range_start &= ~uint64_t((1u << kBucketShift) - 1);
    range_end = (range_end + (1u << kBucketShift) - 1) & ~uint64_t((1u << kBucketShift) - 1);
  }
  bool removed = false;
  std::lock_guard lock(cache_mutex_);
  const uint32_t first_bucket = uint32_t(range_start >> kBucketShift);
  const uint32_t last_bucket = uint32_t((range_end - 1) >> kBucketShift);
  for (uint32_t bucket = first_bucket; bucket <= last_bucket; ++bucket) {
    if (!(bucket_summary_ >> (bucket / 64) & 1)) {
      bucket = (bucket / 64 + 1) * 64 - 1;
      continue;
    }
    if (!(bucket_bits_[bucket / 64] >> (bucket % 64) & 1)) continue;
    uint64_t index = bucket_heads_[bucket];
    while (index != kNone) {
      CacheEntry& entry = entries_[index];
      const uint32_t entry_first_bucket = uint32_t(entry.key) >> kBucketShift;
      Check(bucket - entry_first_bucket <= 1, "Cache entries only store list links within two buckets",
            "(bucket_index - entry_bucket_index_first) <= 1", __LINE__);
      const uint32_t link = bucket - entry_first_bucket;
      const uint64_t next = entry.next[link];
      const uint64_t base = uint32_t(entry.key);
      const uint64_t size = ((entry.key >> 32) & 0xFFFF) * (((entry.key >> 48) & 1) ? 4 : 2);
      if (base < range_end && base + size > range_start) {
        cache_map_.erase(entry.key);
        UnlinkEntry(index);
        removed = true;
      }
      index = next;
    }
  }
  if (!removed) return {0, 0xFFFFFFFF};
  return {uint32_t(range_start), uint32_t(range_end - range_start)};
}

bool PrimitiveProcessor::Process(PrimitiveResult& result) {
  result = PrimitiveResult{};
  const uint32_t draw = registers_[reg::kVgtDrawInitiator];
  const auto type = static_cast<PrimitiveType>(Bits(draw, 0, 6));
  const uint32_t index_source = Bits(draw, 6, 2);
  const uint32_t mode_select = Bits(draw, 8, 2);
  const bool is_32bit = Bit(draw, 11);
  uint32_t count = Bits(draw, 16, 16);
  const uint32_t tessellation_mode = Bits(registers_[reg::kVgtHosCntl], 0, 2);
  const bool tessellated = (mode_select != 0 || uint32_t(type) >= 16) &&
                           Bits(registers_[reg::kVgtOutputPathCntl], 0, 2) == 1;
  result.guest_primitive_type = type;
  result.tessellation_mode = tessellation_mode;

  PrimitiveType host_type = type;
  HostVsType vs_type = HostVsType::kVertex;
  if (tessellated) {
    if (type == PrimitiveType::kTriangleList && tessellation_mode <= 1) {
      vs_type = HostVsType::kTessellatedTriangleList;
    } else if (type == PrimitiveType::kQuadList && tessellation_mode <= 1) {
      vs_type = HostVsType::kTessellatedQuadList;
    } else if (type == PrimitiveType::kTrianglePatch) {
      vs_type = HostVsType::kTessellatedTrianglePatch;
    } else if (type == PrimitiveType::kQuadPatch) {
      vs_type = HostVsType::kTessellatedQuadPatch;
    } else {
      KIT_LOG(GpuLogger(), spdlog::level::err,
              "Primitive processor: Unsupported tessellation mode {} for primitive type {}.{}", tessellation_mode,
              uint32_t(type), kReportRequest);
      return false;
    }
  } else {
    switch (type) {
      case PrimitiveType::kPointList:
        if (expand_point_sprites_) {
          host_type = PrimitiveType::kTriangleStrip;
          vs_type = HostVsType::kPointSpriteStrip;
        }
        break;
      case PrimitiveType::kLineList:
      case PrimitiveType::kLineStrip:
      case PrimitiveType::kTriangleList:
      case PrimitiveType::kTriangleStrip:
        break;
      case PrimitiveType::kTriangleFan:
        if (convert_triangle_fans_) host_type = PrimitiveType::kTriangleList;
        break;
      case PrimitiveType::kRectangleList:
        if (expand_rectangle_lists_) {
          host_type = PrimitiveType::kTriangleStrip;
          vs_type = HostVsType::kRectangleStrip;
        }
        break;
      case PrimitiveType::kLineLoop:
        if (convert_line_loops_) host_type = PrimitiveType::kLineStrip;
        break;
      case PrimitiveType::kQuadList:
        if (convert_quad_lists_) host_type = PrimitiveType::kTriangleList;
        break;
      default:
        KIT_LOG(GpuLogger(), spdlog::level::err, "Primitive processor: Unsupported primitive type {}.{}",
                uint32_t(type), kReportRequest);
        return false;
    }
  }
  result.host_primitive_type = host_type;
  result.host_vs_type = vs_type;

  uint32_t endian = 0;
  uint32_t guest_base = 0;
  if (index_source == 0) {
    const uint32_t dma_size = registers_[reg::kVgtDmaSize];
    const uint32_t buffer_indices = Bits(dma_size, 0, 24);
    if (count > buffer_indices) {
      KIT_LOG(GpuLogger(), spdlog::level::warn,
              "Primitive processor: {} vertices attempted to be drawn with an index buffer only containing {}. "
              "Should be fetching zero indices instead of overflowing ones, but this is a rare situation, so not "
              "handled yet.{}",
              count, buffer_indices, kReportRequest);
      count = buffer_indices;
    }
    endian = Bits(dma_size, 30, 2);
    if (!is_32bit && endian >= 2) {
      KIT_LOG(GpuLogger(), spdlog::level::warn,
              "Primitive processor: 32-bit endian swap mode {} is used for 16-bit indices.{} Changing the swap "
              "to the 16-bit one.",
              endian, kReportRequest);
      endian = endian == 2 ? 1 : 0;
    }
    guest_base = registers_[reg::kVgtDmaBase] & ~(is_32bit ? 3u : 1u);
    const uint64_t size = uint64_t(count) * (is_32bit ? 4 : 2);
    if (guest_base > SharedMemory::kBufferSize || guest_base + size > SharedMemory::kBufferSize) {
      KIT_LOG(GpuLogger(), spdlog::level::err,
              "Primitive processor: Index buffer at 0x{:08X}, 0x{:X} bytes required, is out of the physical memory "
              "bounds",
              guest_base, size);
      return false;
    }
  }
  result.guest_draw_vertex_count = count;

  if (vs_type == HostVsType::kPointSpriteStrip || vs_type == HostVsType::kRectangleStrip) {
    const uint32_t n = vs_type == HostVsType::kPointSpriteStrip ? count : count / 3;
    result.host_draw_vertex_count = n ? 5 * n - 1 : 0;
    result.host_index_format = 1;
    result.host_primitive_reset_enabled = true;
    result.host_index_buffer_handle = builtin_strips_offset_;
    if (index_source == 2) {
      result.index_buffer_type = IndexBufferType::kHostBuiltinForAuto;
    } else if (index_source == 0) {
      result.index_buffer_type = IndexBufferType::kHostBuiltinForDma;
      result.guest_index_base = guest_base;
      result.host_index_endian = endian;
    } else {
      KIT_LOG(GpuLogger(), spdlog::level::err, "Primitive processor: Unsupported vertex index source {}.{}",
              index_source, kReportRequest);
      return false;
    }
  } else if (index_source == 2) {
    if (tessellated && tessellation_mode == 2) {
      KIT_LOG(GpuLogger(), spdlog::level::err,
              "Primitive processor: Adaptive tessellation requires 32-bit floating-point edge tessellation factors "
              "in the index buffer, but no index buffer is provided by the guest.{}",
              kReportRequest);
      return false;
    }
    const uint32_t n = count;
    if (type == PrimitiveType::kTriangleFan && host_type == PrimitiveType::kTriangleList) {
      result.host_draw_vertex_count = ConvertedIndexCount(IndexConversion::kTriangleFan, n);
      result.index_buffer_type = IndexBufferType::kHostBuiltinForAuto;
      result.host_index_buffer_handle = builtin_fan_offset_;
    } else if (type == PrimitiveType::kQuadList && host_type == PrimitiveType::kTriangleList) {
      result.host_draw_vertex_count = ConvertedIndexCount(IndexConversion::kQuadList, n);
      result.index_buffer_type = IndexBufferType::kHostBuiltinForAuto;
      result.host_index_buffer_handle = builtin_quad_offset_;
    } else if (type == PrimitiveType::kLineLoop && host_type == PrimitiveType::kLineStrip) {
      result.host_draw_vertex_count = n >= 2 ? n + 1 : 0;
      result.line_loop_closing_index = n >= 2 ? n : 0;
    } else {
      result.host_draw_vertex_count = n;
    }
  } else if (index_source == 0) {
    const bool reset_flag = Bit(registers_[reg::kPaSuScModeCntl], 21);
    const uint32_t reset_index = Bits(registers_[reg::kVgtMultiPrimIbResetIndx], 0, 24);
    if (tessellated && tessellation_mode == 2 && !is_32bit) {
      KIT_LOG(GpuLogger(), spdlog::level::err,
              "Primitive processor: Adaptive tessellation requires 32-bit floating-point edge tessellation factors "
              "in the index buffer, but 16-bit index buffer is provided by the guest.{}",
              kReportRequest);
      return false;
    }
    const bool reset_enabled = !(tessellated && tessellation_mode == 2) && reset_flag && CutsStrips(type);
    if (!ProcessIndexed(result, count, is_32bit, endian, guest_base, tessellated, reset_enabled,
                        SwapToGuestOrder(reset_index, endian))) {
      return false;
    }
  } else {
    KIT_LOG(GpuLogger(), spdlog::level::err, "Primitive processor: Unsupported vertex index source {}.{}",
            index_source, kReportRequest);
    return false;
  }

  if (result.index_buffer_type == IndexBufferType::kGuestDma ||
      result.index_buffer_type == IndexBufferType::kHostBuiltinForDma) {
    const uint32_t size = count * (is_32bit ? 4 : 2);
    if (!shared_memory_.RequestRange(guest_base, size)) {
      KIT_LOG(GpuLogger(), spdlog::level::err,
              "PrimitiveProcessor: Failed to request index buffer 0x{:08X}, 0x{:X} bytes needed, in the shared "
              "memory",
              guest_base, size);
      return false;
    }
  }
  return true;
}

bool PrimitiveProcessor::ProcessIndexed(PrimitiveResult& result, uint32_t count, bool is_32bit, uint32_t endian,
                                        uint32_t guest_base, bool tessellated, bool reset_enabled,
                                        uint32_t reset_raw) {
  if (!is_32bit && reset_raw >= 0x10000) reset_enabled = false;
  const uint32_t mask = is_32bit ? ResetIndexMask32(endian) : 0xFFFF;
  const uint32_t size_bytes = count * (is_32bit ? 4 : 2);
  const std::span<const uint16_t> words16(reinterpret_cast<const uint16_t*>(physical_memory_ + guest_base),
                                          is_32bit ? 0 : count);
  const std::span<const uint32_t> words32(reinterpret_cast<const uint32_t*>(physical_memory_ + guest_base),
                                          is_32bit ? count : 0);
  result.guest_index_base = guest_base;
  const PrimitiveType type = result.guest_primitive_type;
  const PrimitiveType host_type = result.host_primitive_type;
  IndexConversion conversion = IndexConversion::kTriangleFan;
  bool needs_conversion = false;
  if (type == PrimitiveType::kTriangleFan && host_type == PrimitiveType::kTriangleList) {
    needs_conversion = true;
  } else if (type == PrimitiveType::kLineLoop && host_type == PrimitiveType::kLineStrip) {
    needs_conversion = true;
    conversion = IndexConversion::kLineLoop;
  } else if (type == PrimitiveType::kQuadList && host_type == PrimitiveType::kTriangleList) {
    needs_conversion = true;
    conversion = IndexConversion::kQuadList;
  }
  const uint64_t key_base = uint64_t(guest_base) | (uint64_t(count & 0xFFFF) << 32) |
                            (uint64_t(is_32bit) << 48) | (uint64_t(endian & 3) << 49) |
                            (uint64_t(reset_enabled) << 51);
  auto apply = [&](const CachedResult& cached) {
    result.host_draw_vertex_count = cached.host_draw_vertex_count;
    result.index_buffer_type = cached.index_buffer_type;
    result.host_index_format = cached.host_index_format;
    result.host_index_endian = cached.host_index_endian;
    result.host_primitive_reset_enabled = cached.host_primitive_reset_enabled;
    result.host_index_buffer_handle = cached.host_index_buffer_handle;
  };

  if (!needs_conversion) {
    CachedResult cached;
    cached.host_draw_vertex_count = count;
    cached.index_buffer_type = IndexBufferType::kGuestDma;
    cached.host_index_format = is_32bit ? 1 : 0;
    cached.host_index_endian = endian;
    cached.host_primitive_reset_enabled = reset_enabled;
    if (reset_enabled && (is_32bit || reset_raw != 0xFFFF)) {
      Transaction transaction(*this, key_base, guest_base, size_bytes, count);
      if (transaction.found()) {
        apply(transaction.cached());
        return true;
      }
      uint64_t handle = kNone;
      if (!is_32bit) {
        const ResetScan16 scan = ScanResetIndexAndFFFF16(words16, uint16_t(reset_raw));
        if (scan.reset_found) {
          const uint32_t format = scan.ffff_found ? 1 : 0;
          void* buffer = RequestHostConvertedIndexBufferForCurrentFrame(format, count, true, guest_base, handle);
          if (!buffer) return false;
          if (format == 1) {
            ReplaceResetIndex16To32(words16, std::span<uint32_t>(static_cast<uint32_t*>(buffer), count),
                                    uint16_t(reset_raw));
          } else {
            ReplaceResetIndex16To16(words16, std::span<uint16_t>(static_cast<uint16_t*>(buffer), count),
                                    uint16_t(reset_raw));
          }
          cached.index_buffer_type = IndexBufferType::kHostConverted;
          cached.host_index_format = format;
          cached.host_index_buffer_handle = handle;
        }
      } else if (FindResetIndex32(words32, reset_raw & mask, mask)) {
        void* buffer = RequestHostConvertedIndexBufferForCurrentFrame(1, count, true, guest_base, handle);
        if (!buffer) return false;
        const bool swap = !(full_32bit_indices_ || endian == 0);
        ReplaceResetIndex32(words32, std::span<uint32_t>(static_cast<uint32_t*>(buffer), count), reset_raw & mask,
                            endian, swap);
        cached.index_buffer_type = IndexBufferType::kHostConverted;
        cached.host_index_buffer_handle = handle;
        if (swap) cached.host_index_endian = 0;
      }
      transaction.SetResult(cached);
    } else if (tessellated && is_32bit && !full_32bit_indices_) {
      Transaction transaction(*this, key_base | (uint64_t(1) << 58), guest_base, size_bytes, count);
      if (transaction.found()) {
        apply(transaction.cached());
        return true;
      }
      uint64_t handle = kNone;
      void* buffer = RequestHostConvertedIndexBufferForCurrentFrame(1, count, true, guest_base, handle);
      if (!buffer) return false;
      CopyIndices24(words32, std::span<uint32_t>(static_cast<uint32_t*>(buffer), count), endian);
      cached.index_buffer_type = IndexBufferType::kHostConverted;
      cached.host_index_endian = 0;
      cached.host_index_buffer_handle = handle;
      transaction.SetResult(cached);
    }
    apply(cached);
    return true;
  }

  Transaction transaction(*this, key_base | (uint64_t(uint32_t(type) & 0x3F) << 52), guest_base, size_bytes, count);
  if (transaction.found()) {
    apply(transaction.cached());
    return true;
  }
  CachedResult cached;
  cached.index_buffer_type = IndexBufferType::kHostConverted;
  cached.host_primitive_reset_enabled = false;
  cached.host_index_format = is_32bit ? 1 : 0;
  uint32_t total = 0;
  if (reset_enabled) {
    total = is_32bit ? SplitAtResetIndex32(words32, reset_raw & mask, mask, conversion, ranges_)
                     : SplitAtResetIndex16(words16, uint16_t(reset_raw), conversion, ranges_);
  } else {
    ranges_.clear();
    total = ConvertedIndexCount(conversion, count);
    if (total) ranges_.push_back({0, count, total});
  }
  cached.host_draw_vertex_count = total;
  cached.host_index_endian = endian;
  if (total != 0) {
    uint64_t handle = kNone;
    void* buffer = RequestHostConvertedIndexBufferForCurrentFrame(cached.host_index_format, total, false, guest_base,
                                                                  handle);
    if (!buffer) return false;
    cached.host_index_buffer_handle = handle;
    if (!is_32bit) {
      ConvertPrimitives16(conversion, words16, ranges_, std::span<uint16_t>(static_cast<uint16_t*>(buffer), total));
    } else if (full_32bit_indices_) {
      ConvertPrimitives32(conversion, words32, ranges_, std::span<uint32_t>(static_cast<uint32_t*>(buffer), total));
    } else {
      ConvertPrimitives32To24(conversion, words32, ranges_, endian,
                              std::span<uint32_t>(static_cast<uint32_t*>(buffer), total));
      cached.host_index_endian = 0;
    }
  }
  transaction.SetResult(cached);
  apply(cached);
  return true;
}

}  // namespace kit::graphics
