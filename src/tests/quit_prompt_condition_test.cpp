#include "quit_prompt/quit_prompt_condition.h"

#include <gtest/gtest.h>

#include "kit/testing/log_capture.h"
#include "kit/ui/quit_prompt.h"

namespace {

constexpr uint32_t kTitleId = 0xC4300007;
constexpr uint32_t kTitleItem = 0x40001000;
constexpr uint32_t kOtherItem = 0x40002000;

void Screen(uint32_t item, uint32_t id) {
  kit::PPCRegister r3{.u64 = 0x77700000000ull | item};
  kit::PPCRegister r5{.u64 = id};
  EXPECT_EQ(VeskaraQuitPromptScreenHook(&r3, &r5), item);
  EXPECT_EQ(r3.u64, 0x77700000000ull | item);
}

void State(uint32_t value) {
  kit::PPCRegister reg{.u64 = value};
  VeskaraQuitPromptStateHook(&reg);
}

bool Allowed() { return kit::ui::QuitPromptCondition()(); }

TEST(QuitPromptCondition, OfferedOnlyOnTheTitleScreen) {
  kit::testing::LogCapture log("core", spdlog::level::info);
  EXPECT_FALSE(kit::ui::QuitPromptCondition());  // nothing registered before the first screen
  Screen(kTitleItem, kTitleId);
  ASSERT_TRUE(kit::ui::QuitPromptCondition());
  EXPECT_TRUE(Allowed());
  State(kOtherItem);
  EXPECT_FALSE(Allowed());
  State(0);  // no item: the current one stays
  EXPECT_FALSE(Allowed());
  State(kTitleItem);
  EXPECT_TRUE(Allowed());
  // The title's item received with another id is no longer the title screen.
  Screen(kTitleItem, 0xC4300008);
  EXPECT_FALSE(Allowed());
  State(kTitleItem);
  EXPECT_FALSE(Allowed());
  // Another item with another id leaves the title's item alone.
  Screen(kTitleItem, kTitleId);
  Screen(kOtherItem, 5);
  EXPECT_FALSE(Allowed());
  State(kTitleItem);
  EXPECT_TRUE(Allowed());
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"info|[quit_prompt] B on the title screen asks whether to quit"});
}

}  // namespace
