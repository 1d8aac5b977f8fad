// The renderer's Vulkan device: its decisions, log lines, frames in flight and driver identity.
#include <gtest/gtest.h>

#include <cstdlib>

#include "device/device.h"
#include "device/pipeline_library_probe.h"
#include "device_fixture.h"
#include "kit/cvar.h"
#include "kit/testing/log_capture.h"

namespace brevane {
namespace {

using gfx::PresentMode;

TEST(PresentModeChoiceTest, EachTextGivesItsOrderedListAndLabel) {
  struct Case {
    const char* text;
    std::vector<PresentMode> modes;
    const char* label;
    bool known;
  };
  const Case cases[] = {
      {"vsync", {PresentMode::kFifo}, "vsync (FIFO)", true},
      {"mailbox", {PresentMode::kMailbox, PresentMode::kFifo}, "mailbox (MAILBOX, else FIFO)", true},
      {"immediate",
       {PresentMode::kImmediate, PresentMode::kMailbox, PresentMode::kFifo},
       "immediate (IMMEDIATE, else MAILBOX)",
       true},
      {"", {}, "default (MAILBOX, else IMMEDIATE)", true},
      {"VSync", {}, "default (MAILBOX, else IMMEDIATE)", false},  // case-sensitive
      {"fifo", {}, "default (MAILBOX, else IMMEDIATE)", false},
  };
  for (const Case& c : cases) {
    PresentModeChoice choice = ChoosePresentMode(c.text);
    EXPECT_EQ(choice.modes, c.modes) << c.text;
    EXPECT_STREQ(choice.label, c.label) << c.text;
    EXPECT_EQ(choice.known, c.known) << c.text;
  }
}

TEST(ViewportLimitsTest, DeviceLimitsOfAtLeast4096ReplaceThePreset) {
  struct Case {
    uint32_t device_width, device_height, width, height;
  };
  const Case cases[] = {{16384, 16384, 16384, 16384}, {2048, 2048, 16384, 16384}, {32768, 32768, 32768, 32768},
                        {4096, 2048, 4096, 16384}};
  for (const Case& c : cases) {
    uint32_t width = 16384, height = 16384;
    ApplyViewportLimits(c.device_width, c.device_height, &width, &height);
    EXPECT_EQ(width, c.width) << c.device_width;
    EXPECT_EQ(height, c.height) << c.device_height;
  }
}

TEST(LibraryDeviceChoiceTest, StatusSaysWhyNoDeviceQualified) {
  const uint32_t v13 = VK_MAKE_API_VERSION(0, 1, 3, 0), v12 = VK_MAKE_API_VERSION(0, 1, 2, 0);
  const ProbedDevice amd{true, 0x1002, v13, true, true, true};
  const ProbedDevice nvidia{true, kNvidiaVendorId, v13, true, true, true};
  const ProbedDevice integrated_nvidia{false, kNvidiaVendorId, v13, true, true, true};
  const ProbedDevice old{true, kNvidiaVendorId, v12, true, true, true};
  const ProbedDevice no_extensions{true, kNvidiaVendorId, v13, false, false, false};
  const ProbedDevice slow_linking{true, kNvidiaVendorId, v13, true, true, false};
  struct Case {
    const char* name;
    std::vector<ProbedDevice> devices;
    bool nvidia_only;
    bool chosen;
    const char* status;
  };
  const Case cases[] = {
      {"auto on one AMD GPU", {amd}, true, false, "no NVIDIA GPU"},
      {"on on one AMD GPU", {amd}, false, true, ""},
      {"only the discrete one of two is probed", {integrated_nvidia, amd}, true, false, "no NVIDIA GPU"},
      {"one integrated GPU alone is probed", {integrated_nvidia}, true, true, ""},
      {"no GPU at all", {}, false, false, "no GPU"},
      {"Vulkan 1.2", {old}, true, false, "Vulkan 1.3 missing"},
      {"no extensions", {no_extensions}, true, false, "the driver has no graphics pipeline libraries"},
      {"no fast linking", {slow_linking}, true, false, "the driver's graphics pipeline libraries have no fast linking"},
      {"the last failure is told", {old, no_extensions}, true, false, "the driver has no graphics pipeline libraries"},
      {"a later device qualifies", {old, nvidia}, true, true, ""},
  };
  for (const Case& c : cases) {
    std::string status;
    EXPECT_EQ(ChooseLibraryDevice(c.devices, c.nvidia_only, &status), c.chosen) << c.name;
    if (!c.chosen) {
      EXPECT_EQ(status, c.status) << c.name;
    }
  }
}

class DeviceCreateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::testing::UseSoftwareDevice();
    kit::cvar::SetFlagByName("brevane_present_mode", "");
    kit::cvar::SetFlagByName("brevane_dynamic_rendering", "true");
    kit::cvar::SetFlagByName("brevane_pipeline_library", "auto");
    device_.max_viewport_width = device_.max_viewport_height = 16384;
    device_.validation = true;
  }
  void TearDown() override {
    uint32_t messages = device_.render_device != nullptr ? device_.render_device->ValidationMessageCount() : 0;
    EXPECT_EQ(messages, 0u);
    gfx::SetMessageCallback(nullptr);
  }
  Device device_;
};

TEST_F(DeviceCreateTest, WithoutAWindowLogsEachDecision) {
  kit::testing::LogCapture log("core");
  ASSERT_TRUE(device_.Create(nullptr, true, 0));
  EXPECT_TRUE(device_.dynamic_rendering);
  EXPECT_FALSE(device_.pipeline_library);  // "auto" asks for an NVIDIA GPU
  EXPECT_EQ(device_.swap_chain, nullptr);
  EXPECT_TRUE(log.Contains("[brevane] game pipelines linked from parts (graphics pipeline libraries, D132): off: "
                           "no NVIDIA GPU"));
  EXPECT_TRUE(log.Contains("[brevane] drawing with dynamic rendering (D130)"));
  EXPECT_TRUE(log.Contains("[brevane] viewports up to 16384x16384 host pixels (D134)"));
  EXPECT_TRUE(log.Contains(", without a window"));
}

TEST_F(DeviceCreateTest, PipelineLibraryOnLinksOnTheSoftwareDevice) {
  kit::cvar::SetFlagByName("brevane_pipeline_library", "on");
  kit::testing::LogCapture log("core");
  ASSERT_TRUE(device_.Create(nullptr, false, 2));
  EXPECT_TRUE(device_.pipeline_library);
  EXPECT_TRUE(log.Contains("(graphics pipeline libraries, D132): on"));
  gfx::PipelineLibraryStatistics stats = device_.PipelineLibraryStats();
  EXPECT_EQ(stats.parts_made, 0u);
}

TEST_F(DeviceCreateTest, PipelineLibraryOffIsNotProbed) {
  kit::cvar::SetFlagByName("brevane_pipeline_library", "off");
  kit::testing::LogCapture log("core");
  ASSERT_TRUE(device_.Create(nullptr, false, 0));
  EXPECT_TRUE(log.Contains("D132): off: brevane_pipeline_library off"));
}

TEST_F(DeviceCreateTest, DynamicRenderingOffWithAnyOtherCaseOfTrue) {
  kit::cvar::SetFlagByName("brevane_dynamic_rendering", "True");
  kit::testing::LogCapture log("core");
  ASSERT_TRUE(device_.Create(nullptr, false, 0));
  EXPECT_FALSE(device_.dynamic_rendering);
  EXPECT_TRUE(log.Contains("D132): off: dynamic rendering off (D130)"));
  EXPECT_TRUE(log.Contains("[brevane] drawing with render passes (brevane_dynamic_rendering off) (D130)"));
}

TEST_F(DeviceCreateTest, FirstTwoFramesNeverWaitAndTheThirdWaitsForTheFirst) {
  ASSERT_TRUE(device_.Create(nullptr, false, 0));
  EXPECT_EQ(device_.EndFrameWithoutPresent(), 0.0);
  EXPECT_EQ(device_.EndFrameWithoutPresent(), 0.0);
  EXPECT_GE(device_.EndFrameWithoutPresent(), 0.0);
  EXPECT_GE(device_.frame_fence->GetCompletedValue(), 1u);
  Device::QueueStatus status = device_.GetQueueStatus();
  EXPECT_EQ(status.frames_presented, 3u);
  EXPECT_GE(status.frames_completed, 1u);
  EXPECT_GE(status.queue_fence_next, 4u);
}

TEST_F(DeviceCreateTest, DriverIdNamesVendorDeviceDriverAndCacheUuid) {
  ASSERT_TRUE(device_.Create(nullptr, false, 0));
  std::string id = device_.DriverId();
  const gfx::AdapterInfo& adapter = device_.render_device->adapter();
  std::string prefix = fmt::format("{:04x} {:04x} {:08x} ", adapter.vendor_id, adapter.device_id,
                                   adapter.driver_version);
  ASSERT_EQ(id.size(), prefix.size() + 32) << id;
  EXPECT_EQ(id.substr(0, prefix.size()), prefix);
  EXPECT_EQ(id.substr(prefix.size(), 2), fmt::format("{:02x}", adapter.pipeline_cache_uuid[0]));
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef ", 0), std::string::npos) << id;
}

TEST_F(DeviceCreateTest, WithoutAWindowAreaNothingIsFitted) {
  ASSERT_TRUE(device_.Create(nullptr, false, 0));
  EXPECT_FALSE(device_.FitSwapChainToWindow());
}

TEST_F(DeviceCreateTest, NoVulkanDeviceTurnsTheRendererOffWithItsLine) {
  setenv("VK_DRIVER_FILES", "/nonexistent/no_icd.json", 1);
  kit::testing::LogCapture log("core");
  EXPECT_FALSE(device_.Create(nullptr, false, 0));
  EXPECT_TRUE(log.Contains("[brevane] could not create the Vulkan device"));
  gfx::testing::UseSoftwareDevice();
}

}  // namespace
}  // namespace brevane
