// Host primitive types, expansions, built-in and converted index buffers, and the per-frame
// conversion cache.

#include <cstring>

#include <gtest/gtest.h>

#include "kit/cvar.h"
#include "kit/graphics/cvar_cache.h"
#include "kit/graphics/primitive_processor.h"
#include "kit/testing/log_capture.h"

namespace kit::graphics {
namespace {

class NullMirror : public SharedMemory {
 public:
  NullMirror() : SharedMemory(nullptr, 4096) { InitializeTracking(); }
  int requests = 0;

 protected:
  bool UploadInvalidRuns(std::span<const PageRun> runs) override {
    ++requests;
    for (const PageRun& run : runs) MarkValid(run.first_page << 12, run.page_count << 12, false);
    return true;
  }
};

class Hooks : public SharedMemory::MemoryHooks {
 public:
  SharedMemory::InvalidationCallback callback = nullptr;
  void* context = nullptr;
  void* RegisterPhysicalMemoryInvalidationCallback(SharedMemory::InvalidationCallback cb, void* c) override {
    callback = cb;
    context = c;
    return this;
  }
  void UnregisterPhysicalMemoryInvalidationCallback(void*) override { callback = nullptr; }
  void EnablePhysicalMemoryAccessCallbacks(uint32_t, uint32_t, bool, bool) override {}
};

class TestPrimitives : public PrimitiveProcessor {
 public:
  TestPrimitives(const uint32_t* registers, const uint8_t* memory, Hooks& hooks, SharedMemory& mirror)
      : PrimitiveProcessor(registers, memory, &hooks, mirror) {}
  std::vector<uint8_t> builtin;
  std::vector<std::vector<uint8_t>> converted;
  int conversions_requested = 0;
  bool refuse = false;

 protected:
  bool CreateBuiltinIndexBuffer(size_t size, const std::function<void(void*)>& fill) override {
    builtin.resize(size);
    fill(builtin.data());
    return true;
  }
  void* RequestHostConvertedIndexBufferForCurrentFrame(uint32_t format, uint32_t count, bool, uint32_t,
                                                       uint64_t& handle) override {
    ++conversions_requested;
    if (refuse) return nullptr;
    converted.emplace_back(size_t(count) * (format ? 4 : 2));
    handle = converted.size() - 1;
    return converted.back().data();
  }
};

class PrimitiveProcessorTest : public ::testing::Test {
 protected:
  PrimitiveProcessorTest() : registers(reg::kRegisterCount, 0), memory(1 << 20, 0) {
    cvar::SetFlagByName("primitive_processor_cache_min_indices", "0");
    BumpCvarGeneration();
    primitives = std::make_unique<TestPrimitives>(registers.data(), memory.data(), hooks, mirror);
  }

  // Hosts without fans, loops, quads, point sprites and rectangles: everything is converted.
  void InitConvertingEverything() { ASSERT_TRUE(primitives->InitializeCommon(false, false, false, false, false, false)); }

  void Draw(PrimitiveType type, uint32_t count, uint32_t source, bool is_32bit = false) {
    registers[reg::kVgtDrawInitiator] = uint32_t(type) | (source << 6) | (is_32bit ? 1u << 11 : 0) | (count << 16);
  }
  void IndexBuffer(uint32_t address, uint32_t size_in_indices, uint32_t endian = 0) {
    registers[reg::kVgtDmaBase] = address;
    registers[reg::kVgtDmaSize] = size_in_indices | (endian << 30);
  }
  void Reset(uint32_t index) {
    registers[reg::kPaSuScModeCntl] = 1u << 21;
    registers[reg::kVgtMultiPrimIbResetIndx] = index;
  }
  void Write16(uint32_t address, std::initializer_list<uint16_t> values) {
    std::memcpy(memory.data() + address, std::data(values), values.size() * 2);
  }
  void Write32(uint32_t address, std::initializer_list<uint32_t> values) {
    std::memcpy(memory.data() + address, std::data(values), values.size() * 4);
  }
  template <typename T>
  std::vector<T> Converted(uint64_t handle) {
    const std::vector<uint8_t>& bytes = primitives->converted.at(handle);
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
  }

  std::vector<uint32_t> registers;
  std::vector<uint8_t> memory;
  Hooks hooks;
  NullMirror mirror;
  std::unique_ptr<TestPrimitives> primitives;
  PrimitiveResult result;
};

TEST_F(PrimitiveProcessorTest, BuiltinBufferLayout) {
  InitConvertingEverything();
  EXPECT_EQ(primitives->builtin_strips_offset(), 0u);
  EXPECT_EQ(primitives->builtin_fan_offset(), 1310696u);
  EXPECT_EQ(primitives->builtin_quad_offset(), 1310696u + 393198u);
  EXPECT_EQ(primitives->builtin.size(), 1310696u + 393198u + 196596u);
  uint32_t strips[6];
  std::memcpy(strips, primitives->builtin.data(), sizeof(strips));
  EXPECT_EQ(std::vector<uint32_t>(strips, strips + 6), (std::vector<uint32_t>{0, 1, 2, 3, 0xFFFFFFFF, 4}));
  uint16_t fan[6];
  std::memcpy(fan, primitives->builtin.data() + 1310696, sizeof(fan));
  EXPECT_EQ(std::vector<uint16_t>(fan, fan + 6), (std::vector<uint16_t>{1, 2, 0, 2, 3, 0}));
  uint16_t quad[6];
  std::memcpy(quad, primitives->builtin.data() + 1310696 + 393198 + 12, sizeof(quad));
  EXPECT_EQ(std::vector<uint16_t>(quad, quad + 6), (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));

  // Rectangles only: 21845 strips, nothing else.
  TestPrimitives rectangles(registers.data(), memory.data(), hooks, mirror);
  ASSERT_TRUE(rectangles.InitializeCommon(true, true, true, true, true, false));
  EXPECT_EQ(rectangles.builtin.size(), 436896u);
  EXPECT_EQ(rectangles.builtin_fan_offset(), ~uint64_t(0));
}

TEST_F(PrimitiveProcessorTest, AutoIndexedDraws) {
  InitConvertingEverything();
  const struct {
    PrimitiveType type;
    uint32_t count;
    PrimitiveType host;
    uint32_t host_count;
    IndexBufferType buffer;
    uint32_t closing;
  } cases[] = {
      {PrimitiveType::kTriangleFan, 2, PrimitiveType::kTriangleList, 0, IndexBufferType::kHostBuiltinForAuto, 0},
      {PrimitiveType::kTriangleFan, 65535, PrimitiveType::kTriangleList, 3 * 65533,
       IndexBufferType::kHostBuiltinForAuto, 0},
      {PrimitiveType::kLineLoop, 1, PrimitiveType::kLineStrip, 0, IndexBufferType::kNone, 0},
      {PrimitiveType::kLineLoop, 5, PrimitiveType::kLineStrip, 6, IndexBufferType::kNone, 5},
      {PrimitiveType::kPointList, 0, PrimitiveType::kTriangleStrip, 0, IndexBufferType::kHostBuiltinForAuto, 0},
      {PrimitiveType::kPointList, 3, PrimitiveType::kTriangleStrip, 14, IndexBufferType::kHostBuiltinForAuto, 0},
      {PrimitiveType::kRectangleList, 7, PrimitiveType::kTriangleStrip, 9, IndexBufferType::kHostBuiltinForAuto, 0},
      {PrimitiveType::kQuadList, 9, PrimitiveType::kTriangleList, 12, IndexBufferType::kHostBuiltinForAuto, 0},
      {PrimitiveType::kTriangleStrip, 9, PrimitiveType::kTriangleStrip, 9, IndexBufferType::kNone, 0},
  };
  for (const auto& c : cases) {
    Draw(c.type, c.count, 2);
    ASSERT_TRUE(primitives->Process(result)) << uint32_t(c.type);
    EXPECT_EQ(result.host_primitive_type, c.host) << uint32_t(c.type) << " " << c.count;
    EXPECT_EQ(result.host_draw_vertex_count, c.host_count) << uint32_t(c.type) << " " << c.count;
    EXPECT_EQ(result.index_buffer_type, c.buffer) << uint32_t(c.type) << " " << c.count;
    EXPECT_EQ(result.line_loop_closing_index, c.closing) << uint32_t(c.type) << " " << c.count;
  }
  Draw(PrimitiveType::kTriangleFan, 4, 2);
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(result.host_index_buffer_handle, primitives->builtin_fan_offset());
  Draw(PrimitiveType::kPointList, 4, 2);
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(result.host_vs_type, HostVsType::kPointSpriteStrip);
  EXPECT_TRUE(result.host_primitive_reset_enabled);
}

TEST_F(PrimitiveProcessorTest, UnsupportedTypesAndSourcesFail) {
  InitConvertingEverything();
  kit::testing::LogCapture log("gpu");
  Draw(static_cast<PrimitiveType>(7), 3, 2);
  EXPECT_FALSE(primitives->Process(result));
  EXPECT_TRUE(log.Contains("Primitive processor: Unsupported primitive type 7."));
  Draw(PrimitiveType::kTriangleList, 3, 1);
  EXPECT_FALSE(primitives->Process(result));
  EXPECT_TRUE(log.Contains("Unsupported vertex index source 1."));
  // Tessellation (output path 1) of a line list.
  registers[reg::kVgtOutputPathCntl] = 1;
  Draw(PrimitiveType::kLineList, 3, 2);
  registers[reg::kVgtDrawInitiator] |= 1u << 8;
  EXPECT_FALSE(primitives->Process(result));
  EXPECT_TRUE(log.Contains("Unsupported tessellation mode 0 for primitive type 2."));
  Draw(PrimitiveType::kTrianglePatch, 3, 2);
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(result.host_vs_type, HostVsType::kTessellatedTrianglePatch);
}

TEST_F(PrimitiveProcessorTest, TessellationModeComesFromVgtHosCntl) {
  InitConvertingEverything();
  kit::testing::LogCapture log("gpu");
  registers[0x2284] = 1;  // VGT_OUTPUT_PATH_CNTL: tessellation
  registers[0x2285] = 1;  // VGT_HOS_CNTL: continuous
  Draw(PrimitiveType::kTriangleList, 3, 2);
  registers[reg::kVgtDrawInitiator] |= 1u << 8;
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(result.host_vs_type, HostVsType::kTessellatedTriangleList);
  EXPECT_EQ(result.tessellation_mode, 1u);
  registers[0x2285] = 2;  // adaptive: not for triangle lists
  EXPECT_FALSE(primitives->Process(result));
  EXPECT_TRUE(log.Contains("Unsupported tessellation mode 2 for primitive type 4."));
}

TEST_F(PrimitiveProcessorTest, IndexBufferBoundsAndClamping) {
  InitConvertingEverything();
  kit::testing::LogCapture log("gpu");
  Draw(PrimitiveType::kTriangleList, 6, 0);
  IndexBuffer(0x1000, 3);
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(result.guest_draw_vertex_count, 3u);
  EXPECT_EQ(result.index_buffer_type, IndexBufferType::kGuestDma);
  EXPECT_EQ(result.guest_index_base, 0x1000u);
  EXPECT_TRUE(log.Contains("6 vertices attempted to be drawn with an index buffer only containing 3"));

  // Ending exactly at 512 MB is fine (the mirror has no data there, but the range is valid);
  // one index further is not.
  Draw(PrimitiveType::kTriangleList, 2, 0);
  IndexBuffer(0x1FFFFFFC, 2);
  EXPECT_TRUE(primitives->Process(result));
  IndexBuffer(0x1FFFFFFE, 2);
  EXPECT_FALSE(primitives->Process(result));
  EXPECT_TRUE(log.Contains("Index buffer at 0x1FFFFFFE, 0x4 bytes required, is out of the physical memory bounds"));

  // 32-bit endian modes on 16-bit indices are changed with a warning.
  Draw(PrimitiveType::kTriangleList, 3, 0);
  IndexBuffer(0x1001, 3, 2);
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(result.host_index_endian, 1u);
  EXPECT_EQ(result.guest_index_base, 0x1000u);
  EXPECT_TRUE(log.Contains("32-bit endian swap mode 2 is used for 16-bit indices."));
}

TEST_F(PrimitiveProcessorTest, SixteenBitResetValues) {
  InitConvertingEverything();
  // Reset 0xFFFF: nothing to rewrite.
  Reset(0xFFFF);
  Write16(0x2000, {0, 1, 2, 0xFFFF, 3, 4});
  Draw(PrimitiveType::kTriangleStrip, 6, 0);
  IndexBuffer(0x2000, 6);
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(result.index_buffer_type, IndexBufferType::kGuestDma);
  EXPECT_TRUE(result.host_primitive_reset_enabled);
  EXPECT_EQ(primitives->conversions_requested, 0);

  // Reset 0x1234 with a genuine 0xFFFF index: widened to 32-bit.
  Reset(0x1234);
  Write16(0x3000, {0, 1, 0x1234, 0xFFFF, 3});
  Draw(PrimitiveType::kTriangleStrip, 5, 0);
  IndexBuffer(0x3000, 5);
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(result.index_buffer_type, IndexBufferType::kHostConverted);
  EXPECT_EQ(result.host_index_format, 1u);
  EXPECT_EQ(Converted<uint32_t>(result.host_index_buffer_handle),
            (std::vector<uint32_t>{0, 1, 0xFFFFFFFF, 0xFFFF, 3}));

  // Reset 0x1234 without 0xFFFF: stays 16-bit.
  Write16(0x4000, {5, 0x1234, 6});
  Draw(PrimitiveType::kLineStrip, 3, 0);
  IndexBuffer(0x4000, 3);
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(result.host_index_format, 0u);
  EXPECT_EQ(Converted<uint16_t>(result.host_index_buffer_handle), (std::vector<uint16_t>{5, 0xFFFF, 6}));

  // Absent reset value: the guest buffer as it is.
  Write16(0x5000, {5, 6, 7});
  Draw(PrimitiveType::kLineStrip, 3, 0);
  IndexBuffer(0x5000, 3);
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(result.index_buffer_type, IndexBufferType::kGuestDma);

  // A list does not cut: no reset handling.
  Draw(PrimitiveType::kTriangleList, 3, 0);
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_FALSE(result.host_primitive_reset_enabled);
}

TEST_F(PrimitiveProcessorTest, IndexedConversionsSplitAtResetValues) {
  InitConvertingEverything();
  Reset(0x1234);
  Write16(0x6000, {0, 1, 2, 0x1234, 3, 4, 5, 6});
  Draw(PrimitiveType::kTriangleFan, 8, 0);
  IndexBuffer(0x6000, 8);
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(result.index_buffer_type, IndexBufferType::kHostConverted);
  EXPECT_FALSE(result.host_primitive_reset_enabled);
  EXPECT_EQ(result.host_draw_vertex_count, 9u);
  EXPECT_EQ(Converted<uint16_t>(result.host_index_buffer_handle),
            (std::vector<uint16_t>{1, 2, 0, 4, 5, 3, 5, 6, 3}));

  // 32-bit big-endian quads on a host without full 32-bit indices: 24-bit host order.
  registers[reg::kPaSuScModeCntl] = 0;
  Write32(0x7000, {0x00000000, 0x01000000, 0x02000000, 0x03000000});
  Draw(PrimitiveType::kQuadList, 4, 0, true);
  IndexBuffer(0x7000, 4, 2);
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(result.host_index_endian, 0u);
  EXPECT_EQ(Converted<uint32_t>(result.host_index_buffer_handle), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));

  // A refused converted buffer drops the draw without a message of its own.
  primitives->refuse = true;
  Write16(0x8000, {0, 1, 2, 3});
  Draw(PrimitiveType::kLineLoop, 4, 0);
  IndexBuffer(0x8000, 4);
  EXPECT_FALSE(primitives->Process(result));
}

TEST_F(PrimitiveProcessorTest, ConversionsAreCachedUntilTheGuestWritesTheirData) {
  InitConvertingEverything();
  // The entry straddles the 256 KB boundary at 0x40000.
  const uint32_t base = 0x40000 - 4;
  Write16(base, {0, 1, 2, 3, 4});
  Draw(PrimitiveType::kTriangleFan, 5, 0);
  IndexBuffer(base, 5);
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(primitives->conversions_requested, 1);
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(primitives->conversions_requested, 1);  // cached
  ASSERT_NE(hooks.callback, nullptr);

  // A write to the second bucket drops it.
  EXPECT_EQ(hooks.callback(hooks.context, 0x40002, 2, true), (std::pair<uint32_t, uint32_t>{0x40002, 2}));
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(primitives->conversions_requested, 2);
  // A write to the first bucket drops the new entry too; a write elsewhere removes nothing.
  EXPECT_EQ(hooks.callback(hooks.context, 0x80000, 2, true), (std::pair<uint32_t, uint32_t>{0, 0xFFFFFFFF}));
  EXPECT_EQ(hooks.callback(hooks.context, base, 2, false), (std::pair<uint32_t, uint32_t>{0, 0x40000}));
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(primitives->conversions_requested, 3);

  // Between frames the cache empties.
  primitives->ResetConversionCache();
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(primitives->conversions_requested, 4);

  // A negative minimum turns the cache off.
  cvar::SetFlagByName("primitive_processor_cache_min_indices", "-1");
  BumpCvarGeneration();
  ASSERT_TRUE(primitives->Process(result));
  ASSERT_TRUE(primitives->Process(result));
  EXPECT_EQ(primitives->conversions_requested, 6);
}

}  // namespace
}  // namespace kit::graphics
