// The renderer's title profile of this game.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "title_profile/title_profile.h"

namespace {

TEST(TitleProfile, FilledOnceAndTheSameObjectEveryTime) {
  std::vector<const brevane::Profile*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] { seen[i] = &veskara::GetTitleProfile(); });
  }
  for (auto& t : threads) t.join();
  for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
  // A second call does not refill: a change made in between stays.
  auto& profile = const_cast<brevane::Profile&>(veskara::GetTitleProfile());
  const uint32_t width = profile.output_width;
  profile.output_width = 1;
  EXPECT_EQ(veskara::GetTitleProfile().output_width, 1u);
  profile.output_width = width;
}

TEST(TitleProfile, TitleIdMatchesTheTitleText) {
  const brevane::Profile& p = veskara::GetTitleProfile();
  char id[16];
  std::snprintf(id, sizeof(id), "(%08X)", p.title_id);
  EXPECT_NE(std::string(p.title).find(id), std::string::npos) << p.title;
  EXPECT_STREQ(p.xdk_version, "2.0.5426");
}

TEST(TitleProfile, ValuesTheRendererReliesOn) {
  const brevane::Profile& p = veskara::GetTitleProfile();
  EXPECT_EQ(p.device.fetch_dirty_slot0_bit, 31);
  EXPECT_EQ(p.device.bool_loop_constants, 0x2700);
  EXPECT_EQ(p.register_blocks[5].device_offset, 0x2938u);
  EXPECT_EQ(p.register_blocks[5].count, 38);
  EXPECT_EQ(p.register_blocks[7].count, 0) << "the eighth slot is empty";
  EXPECT_EQ(p.fields.flags, 0x2A3C);
  EXPECT_EQ(p.fields.inline_draws, -1);
  // A surface size word gives the width and height as the profile describes.
  const uint32_t word = (1279u << 18) | (719u << 3);
  EXPECT_EQ(((word >> p.objects.width_shift) & ((1u << p.objects.width_bits) - 1)) + 1, 1280u);
  EXPECT_EQ(((word >> p.objects.height_shift) & ((1u << p.objects.height_bits) - 1)) + 1, 720u);
  EXPECT_EQ(p.scene_resolve, 0x824583ECu);
  EXPECT_EQ(p.upscale_resolve_caller, 0x823FA2A4u);
  ASSERT_EQ(p.call_entry_count, 1u);
  EXPECT_EQ(p.call_entries[0].values[1], 38u);
  EXPECT_NE(p.read_packaged_shaders, nullptr);
}

}  // namespace
