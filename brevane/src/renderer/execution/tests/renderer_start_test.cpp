// The renderer's start when it stays off: switched off, an incomplete title profile, or no window
// or graphics system; each with its message and without touching the device.

#include <gtest/gtest.h>

#include "kit/testing/log_capture.h"
#include "renderer/renderer_state.h"
#include "renderer_config.h"

namespace brevane::renderer {
namespace {

Profile CompleteProfile() {
  Profile profile{};
  profile.device = {0x10, 0x14, 0x18, 40, 0x20, 0x100, 0x400, 0x1400, 0x2400};
  profile.objects = {0x20, 0x24, 0x28, 0x2C, 0, 13, 13, 13, 0x30, 0x34};
  profile.output_width = 1280;
  profile.output_height = 720;
  return profile;
}

class RendererStartTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = *config::Enabled(); }
  void TearDown() override { *config::Enabled() = saved_; }
  bool saved_ = false;
};

TEST_F(RendererStartTest, SwitchedOffItStaysOffWithoutAWord) {
  *config::Enabled() = false;
  kit::testing::LogCapture log("core");
  const Profile profile = CompleteProfile();
  EXPECT_FALSE(Initialize(profile, nullptr, nullptr, "cache"));
  EXPECT_EQ(renderer::profile, &profile);
  EXPECT_EQ(cache_root, std::filesystem::path("cache"));
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(RendererStartTest, AnIncompleteProfileOrNoWindowKeepsItOff) {
  *config::Enabled() = true;
  struct Case {
    Profile profile;
    const char* message;
  };
  Profile no_device_field = CompleteProfile();
  no_device_field.device.fetch_constants = -1;
  Profile no_surface_field = CompleteProfile();
  no_surface_field.objects.surface_info = -1;
  Profile no_height_bits = CompleteProfile();
  no_height_bits.objects.height_bits = 0;
  const Case cases[] = {
      {no_device_field, "[brevane] renderer: the profile's device layout lacks fetch_constants; off"},
      {no_surface_field, "[brevane] renderer: the profile's object layout lacks the texture or surface fields; off"},
      {no_height_bits, "[brevane] renderer: the profile's object layout lacks the texture or surface fields; off"},
      {CompleteProfile(), "[brevane] renderer: needs the graphics system and the game's window; off"},
  };
  for (const Case& c : cases) {
    kit::testing::LogCapture log("core");
    EXPECT_FALSE(Initialize(c.profile, nullptr, nullptr, "cache"));
    EXPECT_TRUE(log.Contains(c.message)) << c.message;
    EXPECT_FALSE(active);
    EXPECT_EQ(device, nullptr);
  }
}

}  // namespace
}  // namespace brevane::renderer
