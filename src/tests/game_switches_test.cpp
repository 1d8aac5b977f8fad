// The switches that change what the game draws or plays: intro skip, multisampling and the
// screen effects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intro/intro_skip.h"
#include "kit/cvar.h"
#include "kit/testing/guest_test.h"
#include "kit/testing/log_capture.h"
#include "msaa/msaa_switches.h"
#include "patch_support/renderer_link.h"
#include "screen_fx/screen_fx_switches.h"

namespace {

using Lines = std::vector<std::string>;

kit::PPCRegister Reg(uint32_t value) { return {.u64 = 0xABCD000000000000ull | value}; }

void ResetFlags(std::initializer_list<const char*> names) {
  for (const char* name : names) kit::cvar::SetFlagByName(name, kit::cvar::Describe(name)->default_value);
}

class IntroSkip : public kit::testing::GuestTest {
 protected:
  ~IntroSkip() override { ResetFlags({"veskara_skip_intro"}); }
  const uint32_t state = Allocate(32);
  const uint32_t sequence = Allocate(528);
};

TEST_F(IntroSkip, TheIntroIsSkippedOnlyWhereTheGameAllowsIt) {
  kit::testing::LogCapture log("core", spdlog::level::info);
  WriteU8(state + 17, 1);
  struct Case {
    const char* flag;
    uint8_t skippable;
    uint32_t value, object, expected;
  };
  const Case cases[] = {
      {"false", 1, 0, state, 0}, {"true", 0, 0, state, 0}, {"true", 1, 0, 0, 0},
      {"true", 1, 3, state, 3},  {"true", 1, 0, state, 1}, {"true", 1, 0, state, 1},
  };
  for (const auto& c : cases) {
    kit::cvar::SetFlagByName("veskara_skip_intro", c.flag);
    WriteU8(state + 17, c.skippable);
    auto value = Reg(c.value);
    auto object = Reg(c.object);
    VeskaraIntroSkippableHook(&value, &object);
    EXPECT_EQ(value.u32, c.expected) << c.flag << " " << int(c.skippable) << " " << c.value;
    EXPECT_EQ(value.u64 >> 32, 0xABCD0000u);
  }
  EXPECT_EQ(log.Lines(), Lines{"info|[intro] the intro videos skipped (veskara_skip_intro)"});
}

TEST_F(IntroSkip, OnlyTheIntroVideosAreSkipped) {
  struct Case {
    const char* flag;
    uint32_t entry, expected;
  };
  const Case cases[] = {{"true", 0xEB000001, 1}, {"true", 0xEB000002, 1}, {"true", 0xEB000003, 0},
                        {"true", 0x010000EB, 0}, {"false", 0xEB000001, 0}};
  for (const auto& c : cases) {
    kit::cvar::SetFlagByName("veskara_skip_intro", c.flag);
    WriteU32(sequence + 0x208, c.entry);
    auto value = Reg(0);
    auto object = Reg(sequence);
    VeskaraIntroSkipCheckHook(&value, &object);
    EXPECT_EQ(value.u32, c.expected) << std::hex << c.entry;
  }
}

// A renderer that draws or not, into a 16:9 output.
bool renderer_active = false;
const veskara::RendererLink kRenderer{[] { return renderer_active; }, [] { return 1.0; }, [](int) {},
                                      [](const float*) {}, [] {}};

class Multisampling : public ::testing::Test {
 protected:
  void SetUp() override { veskara::SetRendererLink(&kRenderer); }
  void TearDown() override {
    renderer_active = false;
    veskara::SetRendererLink(nullptr);
    ResetFlags({"veskara_no_msaa"});
  }
  static uint32_t Apply(void (*hook)(kit::PPCRegister*), uint32_t value) {
    auto reg = Reg(value);
    hook(&reg);
    EXPECT_EQ(reg.u64 >> 32, 0xABCD0000u);
    return reg.u32;
  }
};

TEST_F(Multisampling, NothingChangesWithoutAReason) {
  kit::testing::LogCapture log("core", spdlog::level::info);
  EXPECT_EQ(Apply(&VeskaraMsaaHook, 2), 2u);
  EXPECT_EQ(Apply(&VeskaraTileCountHook, 3), 3u);
  EXPECT_EQ(Apply(&VeskaraMsaaValueHook, 2), 2u);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Multisampling, TheRendererOrTheFlagRemoveMultisamplingAndTiles) {
  kit::testing::LogCapture log("core", spdlog::level::info);
  renderer_active = true;
  EXPECT_EQ(Apply(&VeskaraMsaaHook, 0), 0u);  // not counted
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Apply(&VeskaraMsaaHook, 2), 0u);
  EXPECT_EQ(Apply(&VeskaraTileCountHook, 1), 1u);
  EXPECT_EQ(Apply(&VeskaraTileCountHook, 0), 0u);
  EXPECT_EQ(Apply(&VeskaraTileCountHook, 3), 1u);
  EXPECT_EQ(Apply(&VeskaraMsaaValueHook, 2), 0u);
  renderer_active = false;
  kit::cvar::SetFlagByName("veskara_no_msaa", "true");
  EXPECT_EQ(Apply(&VeskaraTileCountHook, 4), 1u);
  EXPECT_EQ(Apply(&VeskaraMsaaHook, 1), 0u);
  EXPECT_EQ(Apply(&VeskaraMsaaValueHook, 2), 0u);
  Lines expected(8, "info|[msaa] surface multisample type 2 -> 0 (Brevane)");
  expected.push_back("info|[msaa] scene tiles 3 -> 1 (Brevane)");
  EXPECT_EQ(log.Lines(), expected);
}

class ScreenEffects : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetFlags({"veskara_fx_bloom", "veskara_fx_depth_of_field", "veskara_fx_color", "veskara_fx_heat_haze",
                "veskara_fx_radial_blur", "veskara_fx_motion_blur"});
  }
  static uint32_t Mask(uint32_t mask) {
    auto reg = Reg(mask);
    VeskaraScreenFxHook(&reg);
    return reg.u32;
  }
};

TEST_F(ScreenEffects, SwitchedOffEffectsLeaveTheMask) {
  kit::testing::LogCapture log("core", spdlog::level::info);
  EXPECT_EQ(Mask(0x3F), 0x3Fu);
  kit::cvar::SetFlagByName("veskara_fx_motion_blur", "false");
  EXPECT_EQ(Mask(0x3F), 0x1Fu);
  EXPECT_EQ(Mask(0xFF), 0xDFu);
  kit::cvar::SetFlagByName("veskara_fx_depth_of_field", "no");
  kit::cvar::SetFlagByName("veskara_fx_heat_haze", "0");
  kit::cvar::SetFlagByName("veskara_fx_radial_blur", "off");
  EXPECT_EQ(Mask(0x02), 0x02u);  // none of the bits, but the set changed
  EXPECT_EQ(Mask(0x3F), 0x06u);
  EXPECT_EQ(log.Lines(), (Lines{"info|[screen fx] effects turned off: flags 0x20 (veskara_fx_*)",
                                "info|[screen fx] effects turned off: flags 0x39 (veskara_fx_*)"}));
}

TEST_F(ScreenEffects, BloomAndColourSwitches) {
  kit::testing::LogCapture log("core", spdlog::level::info);
  auto first = Reg(0x1234), second = Reg(0x5678), flag = Reg(1);
  VeskaraBloomColorHook(&first, &second);
  VeskaraFxValueHook(&flag);
  EXPECT_EQ(first.u32, 0x1234u);
  EXPECT_EQ(second.u32, 0x5678u);
  EXPECT_EQ(flag.u32, 1u);
  kit::cvar::SetFlagByName("veskara_fx_bloom", "false");
  kit::cvar::SetFlagByName("veskara_fx_color", "false");
  for (int i = 0; i < 2; ++i) {
    first = Reg(0x1234), second = Reg(0x5678), flag = Reg(1);
    VeskaraBloomColorHook(&first, &second);
    VeskaraFxValueHook(&flag);
    EXPECT_EQ(first.u64, 0u);
    EXPECT_EQ(second.u64, 0u);
    EXPECT_EQ(flag.u32, 0u);
  }
  EXPECT_EQ(log.Lines(), Lines{"info|[screen fx] the bloom turned off (veskara_fx_bloom)"});
}

}  // namespace
