// The render device on lavapipe: creation, the features it reports, and a device that cannot be made.
#include "device_fixture.h"

#include "device/memory_allocator.h"

namespace brevane::gfx::testing {
namespace {

using RenderDeviceTest = DeviceTest;

TEST_F(RenderDeviceTest, ReportsWhatTheSoftwareDeviceOffers) {
  const DeviceFeatures& f = device().features();
  struct Case {
    const char* name;
    FeatureState state;
    FeatureState expected;
  };
  const Case cases[] = {
      {"occlusion queries", f.occlusion_queries, FeatureState::kEnabled},
      {"duration queries", f.duration_queries, FeatureState::kEnabled},
      {"independent blend", f.independent_blend, FeatureState::kEnabled},
      {"BC textures", f.texture_compression_bc, FeatureState::kEnabled},
      {"16-bit floats", f.shader_float16, FeatureState::kEnabled},
      {"dynamic rendering", f.dynamic_rendering, FeatureState::kEnabled},
      {"wireframe", f.wireframe_fill, FeatureState::kEnabled},
      // lavapipe has no fragment shader interlock and no host image copy: reported absent.
      {"fragment shader interlock", f.pixel_shader_interlock, FeatureState::kDisabled},
      {"host image copy", f.host_image_copy, FeatureState::kDisabled},
  };
  for (const Case& c : cases) EXPECT_EQ(c.state, c.expected) << c.name;
  EXPECT_NE(device().adapter().description.find("llvmpipe"), std::string::npos) << device().adapter().description;
  EXPECT_GE(device().adapter().limits.maxViewportDimensions[0], 4096u);
}

TEST_F(RenderDeviceTest, ObjectsShareMemoryBlocks) {
  std::vector<std::shared_ptr<Buffer>> buffers;
  MemoryStatistics before = device().MemoryStats();
  for (int i = 0; i < 64; ++i) {
    BufferDesc desc;
    desc.name = "Small";
    desc.size = 4096;
    desc.bind_flags = BindFlags::kVertexBuffer;
    buffers.push_back(device().CreateBuffer(desc));
    ASSERT_NE(buffers.back(), nullptr);
  }
  MemoryStatistics after = device().MemoryStats();
  // 64 buffers of 4 KiB fit in the block already open or one more: no allocation per object.
  EXPECT_LE(after.block_count, before.block_count + 1);
  EXPECT_GE(after.used_bytes - before.used_bytes, 64u * 4096u);
}

TEST_F(RenderDeviceTest, FailedCallsAreReportedAndALostDeviceStaysLost) {
  struct Case {
    VkResult result;
    const char* text;
    bool lost;
  };
  const Case cases[] = {
      {VK_ERROR_OUT_OF_DEVICE_MEMORY, "out of device memory: vkAllocateMemory returned VK_ERROR_OUT_OF_DEVICE_MEMORY",
       false},
      {VK_ERROR_OUT_OF_HOST_MEMORY, "out of host memory: vkAllocateMemory returned VK_ERROR_OUT_OF_HOST_MEMORY", false},
      {VK_ERROR_FORMAT_NOT_SUPPORTED, "vkAllocateMemory failed: VK_ERROR_FORMAT_NOT_SUPPORTED (-11)", false},
      {VK_ERROR_DEVICE_LOST, "the Vulkan device is lost (vkAllocateMemory returned VK_ERROR_DEVICE_LOST)", true},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(CheckResult(c.result, "vkAllocateMemory", &device(), "test", __FILE__, __LINE__));
    std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1u) << c.text;
    EXPECT_EQ(messages[0], c.text);
    EXPECT_EQ(device().lost(), c.lost) << c.text;
  }
  for (VkResult success : {VK_SUCCESS, VK_NOT_READY, VK_SUBOPTIMAL_KHR}) {
    EXPECT_TRUE(CheckResult(success, "vkAllocateMemory", &device(), "test", __FILE__, __LINE__));
  }
  EXPECT_TRUE(TakeMessages().empty());
}

TEST(RenderDeviceCreation, MissingAdapterGivesNoDeviceAndAMessage) {
  UseSoftwareDevice();
  TakeMessages();
  EngineCreateInfo info = TestEngineInfo();
  info.adapter_index = 99;
  EXPECT_EQ(RenderDevice::Create(info), nullptr);
  std::vector<std::string> messages = TakeMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("adapter 99"), std::string::npos) << messages[0];
}

TEST(RenderDeviceCreation, RequiredFeatureTheDeviceLacksFailsCreation) {
  UseSoftwareDevice();
  TakeMessages();
  EngineCreateInfo info = TestEngineInfo();
  info.features.pixel_shader_interlock = FeatureState::kEnabled;
  EXPECT_EQ(RenderDevice::Create(info), nullptr);
  std::vector<std::string> messages = TakeMessages();
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages[0].find("fragment shader interlock"), std::string::npos) << messages[0];
}

}  // namespace
}  // namespace brevane::gfx::testing
