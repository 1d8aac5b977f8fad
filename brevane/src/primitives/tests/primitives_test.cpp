// The primitive back end on lavapipe: the built-in buffer, the frame's allocations of converted
// indices and their uploads.

#include "primitives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "guest_memory_fixture.h"
#include "kit/graphics/xenos_registers.h"
#include "kit/testing/log_capture.h"

namespace brevane {
namespace {

namespace reg = kit::graphics::reg;
using kit::graphics::IndexBufferType;
using kit::graphics::PrimitiveResult;
using kit::graphics::PrimitiveType;

class PrimitivesTest : public testing::GuestMemoryDeviceTest {
 protected:
  void SetUp() override {
    testing::GuestMemoryDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    registers_.assign(reg::kRegisterCount, 0);
    primitives_ = std::make_unique<Primitives>(registers_.data(), guest_.physical(), &guest_, *memory_, device(),
                                               context());
    ASSERT_TRUE(primitives_->Initialize());
  }
  void ReleaseUsers() override { primitives_.reset(); }
  std::vector<uint8_t> ReadBuffer(gfx::Buffer& buffer, uint64_t offset, uint32_t length) {
    gfx::BufferDesc desc;
    desc.name = "Index read-back";
    desc.size = length;
    desc.usage = gfx::Usage::kStaging;
    desc.cpu_access = gfx::CpuAccess::kRead;
    auto staging = device().CreateBuffer(desc);
    context().CopyBuffer(buffer, offset, *staging, 0, length, gfx::TransitionMode::kTransition);
    context().WaitForIdle();
    const auto* bytes =
        static_cast<const uint8_t*>(context().MapBuffer(*staging, gfx::MapType::kRead, gfx::MapFlags::kNone));
    std::vector<uint8_t> result(bytes, bytes + length);
    context().UnmapBuffer(*staging, gfx::MapType::kRead);
    return result;
  }

  std::vector<uint32_t> registers_;
  std::unique_ptr<Primitives> primitives_;
};

TEST_F(PrimitivesTest, TheBuiltInBufferHoldsStripsFansAndQuads) {
  gfx::Buffer* builtin = primitives_->builtin_index_buffer();
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(builtin->desc().size, 1310696u + 393198u + 196596u);
  EXPECT_EQ(builtin->desc().name, "Brevane built-in indices");
  const std::vector<uint8_t> fan = ReadBuffer(*builtin, 1310696, 12);
  uint16_t values[6];
  std::memcpy(values, fan.data(), sizeof(values));
  EXPECT_EQ(std::vector<uint16_t>(values, values + 6), (std::vector<uint16_t>{1, 2, 0, 2, 3, 0}));
  EXPECT_EQ(primitives_->converted_index_buffer()->desc().size, 0x2000000u);
}

TEST_F(PrimitivesTest, AllocationsAreAlignedToFourBytesAndNumberedInOrder) {
  uint64_t handle = 99;
  uint8_t* first = static_cast<uint8_t*>(primitives_->RequestConvertedIndices(0, 3, false, 0, handle));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(primitives_->ConvertedOffset(0), 0u);
  uint8_t* second = static_cast<uint8_t*>(primitives_->RequestConvertedIndices(0, 5, false, 0, handle));
  EXPECT_EQ(handle, 1u);
  EXPECT_EQ(primitives_->ConvertedOffset(1), 8u);
  EXPECT_EQ(second - first, 8);
  void* coaligned = primitives_->RequestConvertedIndices(1, 4, true, 0x1234, handle);
  EXPECT_EQ(handle, 2u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(coaligned) % 16, 4u);
  EXPECT_EQ(primitives_->used_bytes(), 20u + 16 + 16);

  primitives_->BeginFrame();
  primitives_->RequestConvertedIndices(1, 1, false, 0, handle);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(primitives_->ConvertedOffset(0), 0u);
}

TEST_F(PrimitivesTest, UploadsSendOnlyTheTailWrittenSinceTheLastUpload) {
  EXPECT_FALSE(primitives_->UploadConvertedIndices());
  uint64_t handle = 0;
  auto* first = static_cast<uint16_t*>(primitives_->RequestConvertedIndices(0, 2, false, 0, handle));
  first[0] = 7;
  first[1] = 8;
  EXPECT_TRUE(primitives_->UploadConvertedIndices());
  EXPECT_FALSE(primitives_->UploadConvertedIndices());
  auto* second = static_cast<uint32_t*>(primitives_->RequestConvertedIndices(1, 1, false, 0, handle));
  *second = 0x01020304;
  EXPECT_TRUE(primitives_->UploadConvertedIndices());
  EXPECT_EQ(primitives_->uploaded_bytes(), 8u);
  const std::vector<uint8_t> bytes = ReadBuffer(*primitives_->converted_index_buffer(), 0, 8);
  EXPECT_EQ(bytes, std::vector<uint8_t>(primitives_->host_copy(), primitives_->host_copy() + 8));
}

TEST_F(PrimitivesTest, AFrameBeyond32MBRefusesTheDrawThatDoesNotFit) {
  kit::testing::LogCapture log("core");
  uint64_t handle = 0;
  EXPECT_NE(primitives_->RequestConvertedIndices(1, 0x2000000 / 4 - 4, false, 0, handle), nullptr);
  EXPECT_EQ(primitives_->RequestConvertedIndices(1, 8, false, 0, handle), nullptr);
  EXPECT_TRUE(log.Contains("[brevane] converted indices: the frame needs more than 32 MB"));
  EXPECT_NE(primitives_->RequestConvertedIndices(1, 4, false, 0, handle), nullptr);
}

TEST_F(PrimitivesTest, AGuestTriangleFanIsConvertedIntoTheFramesBuffer) {
  // A 16-bit fan of four indices from guest memory, no byte swap.
  const uint16_t indices[] = {10, 11, 12, 13};
  guest_.Write(0x100000, indices, sizeof(indices));
  registers_[reg::kVgtDrawInitiator] = uint32_t(PrimitiveType::kTriangleFan) | (0u << 6) | (4u << 16);
  registers_[reg::kVgtDmaBase] = 0x100000;
  registers_[reg::kVgtDmaSize] = 4;
  PrimitiveResult result;
  ASSERT_TRUE(primitives_->Process(result));
  ASSERT_EQ(result.index_buffer_type, IndexBufferType::kHostConverted);
  EXPECT_EQ(result.host_primitive_type, PrimitiveType::kTriangleList);
  ASSERT_EQ(result.host_draw_vertex_count, 6u);
  EXPECT_TRUE(primitives_->UploadConvertedIndices());
  const uint64_t offset = primitives_->ConvertedOffset(result.host_index_buffer_handle);
  const uint32_t size = result.host_index_format == 0 ? 2 : 4;
  const std::vector<uint8_t> bytes = ReadBuffer(*primitives_->converted_index_buffer(), offset, 6 * size);
  std::vector<uint32_t> values;
  for (uint32_t i = 0; i < 6; ++i) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + i * size, size);
    values.push_back(value);
  }
  EXPECT_EQ(values, (std::vector<uint32_t>{11, 12, 10, 12, 13, 10}));
}

}  // namespace
}  // namespace brevane
