// Buffers: updates and copies, discarding maps of dynamic buffers, ranged views.
#include "device_fixture.h"

#include <cstring>

namespace brevane::gfx::testing {
namespace {

class BufferTest : public DeviceTest {
 protected:
  std::shared_ptr<Buffer> MakeBuffer(uint64_t size, BindFlags flags, Usage usage = Usage::kDefault) {
    BufferDesc desc;
    desc.name = "Test buffer";
    desc.size = size;
    desc.bind_flags = flags;
    desc.usage = usage;
    return device().CreateBuffer(desc);
  }
};

TEST_F(BufferTest, InitialDataUpdatesAndCopiesReachTheBuffer) {
  const uint32_t initial[4] = {1, 2, 3, 4};
  BufferDesc desc;
  desc.name = "Initial";
  desc.size = sizeof(initial);
  desc.bind_flags = BindFlags::kShaderResource;
  auto source = device().CreateBuffer(desc, initial);
  ASSERT_NE(source, nullptr);
  const uint32_t patch[2] = {20, 30};
  context().UpdateBuffer(*source, 4, sizeof(patch), patch, TransitionMode::kTransition);
  auto copy = MakeBuffer(32, BindFlags::kShaderResource);
  context().CopyBuffer(*source, 0, *copy, 16, 16, TransitionMode::kTransition);
  std::vector<uint32_t> words = ReadWords(*copy);
  ASSERT_EQ(words.size(), 8u);
  EXPECT_EQ(words[4], 1u);
  EXPECT_EQ(words[5], 20u);
  EXPECT_EQ(words[6], 30u);
  EXPECT_EQ(words[7], 4u);
}

TEST_F(BufferTest, EachDiscardingMapTakesFreshMemoryAndKeepsTheLastContents) {
  auto dynamic = MakeBuffer(16, BindFlags::kUniformBuffer, Usage::kDynamic);
  auto results = MakeBuffer(32, BindFlags::kShaderResource);
  ASSERT_NE(dynamic, nullptr);
  // Two maps before one submission: the first copy must still see the first contents.
  for (uint32_t round = 0; round < 2; ++round) {
    auto* words = static_cast<uint32_t*>(context().MapBuffer(*dynamic, MapType::kWrite, MapFlags::kDiscard));
    ASSERT_NE(words, nullptr);
    for (uint32_t i = 0; i < 4; ++i) words[i] = 100 * (round + 1) + i;
    context().UnmapBuffer(*dynamic, MapType::kWrite);
    context().CopyBuffer(*dynamic, 0, *results, 16 * round, 16, TransitionMode::kTransition);
  }
  std::vector<uint32_t> words = ReadWords(*results);
  const uint32_t expected[8] = {100, 101, 102, 103, 200, 201, 202, 203};
  ASSERT_EQ(words.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], expected[i]) << i;
}

TEST_F(BufferTest, UploadHeapWrapsAroundWithoutLosingData) {
  auto dynamic = MakeBuffer(64 << 10, BindFlags::kVertexBuffer, Usage::kDynamic);
  auto result = MakeBuffer(64 << 10, BindFlags::kShaderResource);
  // Twice the heap's size in maps: the heap waits for the GPU and reuses its memory.
  for (uint32_t round = 0; round < 128; ++round) {
    auto* words = static_cast<uint32_t*>(context().MapBuffer(*dynamic, MapType::kWrite, MapFlags::kDiscard));
    ASSERT_NE(words, nullptr);
    words[0] = round;
    context().UnmapBuffer(*dynamic, MapType::kWrite);
    context().CopyBuffer(*dynamic, 0, *result, 0, 4, TransitionMode::kTransition);
  }
  EXPECT_EQ(ReadWords(*result)[0], 127u);
}

TEST_F(BufferTest, ViewsOutsideTheBufferAreRefused) {
  auto buffer = MakeBuffer(256, BindFlags::kShaderResource);
  struct Case {
    BufferViewType type;
    uint64_t offset, width;
    bool made;
  };
  const Case cases[] = {
      {BufferViewType::kShaderResource, 0, 0, true},     // whole buffer
      {BufferViewType::kShaderResource, 64, 128, true},  // a range inside
      {BufferViewType::kShaderResource, 192, 128, false},
      {BufferViewType::kShaderResource, 256, 0, false},
      {BufferViewType::kUnorderedAccess, 0, 64, false},  // not bindable for writing
  };
  for (const Case& c : cases) {
    auto view = buffer->CreateView({c.type, c.offset, c.width});
    EXPECT_EQ(view != nullptr, c.made) << c.offset << "+" << c.width;
  }
  EXPECT_EQ(TakeMessages().size(), 3u);
}

TEST_F(BufferTest, UpdatesOutsideTheBufferAreRefused) {
  auto buffer = MakeBuffer(16, BindFlags::kShaderResource);
  const uint8_t data[32] = {};
  context().UpdateBuffer(*buffer, 8, 16, data, TransitionMode::kTransition);
  context().UpdateBuffer(*buffer, ~0ull, 1, data, TransitionMode::kTransition);
  EXPECT_EQ(TakeMessages().size(), 2u);
}

}  // namespace
}  // namespace brevane::gfx::testing
