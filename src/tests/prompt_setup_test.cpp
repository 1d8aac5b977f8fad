// The prompts' set-up at start from a small copy of the game's data.

#include "button_prompts/prompt_setup.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include "binding_flags.h"
#include "kit/cvar.h"
#include "kit/testing/log_capture.h"
#include "level_package_fixture.h"
#include "test_support.h"

namespace veskara {
namespace {

using testing::FixtureEntry;
using testing::FixtureRecord;

// A texture record with a valid header; texels filled with `fill`.
std::vector<uint8_t> Texture(uint32_t size, uint8_t levels, uint32_t texel_bytes, uint8_t fill) {
  std::vector<uint8_t> blob(4096 + texel_bytes, fill);
  std::fill(blob.begin(), blob.begin() + 4096, 0);
  blob[0] = 0xAF, blob[3] = 0x08;
  blob[36] = uint8_t(size >> 8), blob[37] = uint8_t(size);
  blob[38] = uint8_t(size >> 8), blob[39] = uint8_t(size);
  blob[45] = levels;
  blob[47] = 1;
  return blob;
}

FixtureRecord Record(uint32_t key, std::vector<uint8_t> bytes) {
  FixtureRecord record;
  record.key = key;
  record.stored = std::move(bytes);
  return record;
}

TEST(PromptSetup, GlyphsAtlasesAndSpritePairs) {
  const auto root = testing::ScratchFolder("game");
  const auto atlas = Texture(512, 10, 0x60000, 0x11);
  const auto start_xbox = Texture(128, 8, 0x10000, 0x22), start_ps3 = Texture(128, 8, 0x10000, 0x33);
  const auto a_xbox = Texture(128, 8, 0x10000, 0x44), a_ps3 = Texture(128, 8, 0x10000, 0x55);
  testing::WriteDataFolder(root, {
      {0xC10003DF, 0x27A0, testing::LevelPackage({}, {Record(0xC2006254, atlas), Record(0xC2006255, {1, 2, 3})})},
      {0xC10001EE, 0x27A0,
       testing::LevelPackage({}, {Record(0xC2007DCC, start_xbox), Record(0xC2007DD8, start_ps3),
                                  Record(0xC2007DDB, a_xbox), Record(0xC2007DD0, a_ps3),
                                  Record(0xC2007DDC, a_xbox)})},  // B without its PlayStation sprite
  });
  testing::ClearBindings();
  ASSERT_TRUE(kit::cvar::SetFlagByName("keybind_a", "Space"));
  ASSERT_TRUE(kit::cvar::SetFlagByName("keybind_start", "Return"));
  ASSERT_TRUE(kit::cvar::SetFlagByName("keybind_back", "Escape"));
  ASSERT_TRUE(kit::cvar::SetFlagByName("keybind_guide", "Escape"));

  kit::testing::LogCapture log("core", spdlog::level::info);
  InitButtonPrompts(root);
  const auto setup = CurrentPromptSetup();

  ASSERT_EQ(setup->known_atlases.size(), 1u);
  EXPECT_EQ(setup->known_atlases[0], XXH3_64bits(atlas.data() + 4096, 0x60000));

  // Our controller glyphs first, at their places, then the keyboard's from y = 360.
  ASSERT_GE(setup->glyphs.size(), 6u);
  EXPECT_EQ(setup->glyphs[0].style, 4u);
  EXPECT_EQ(setup->glyphs[0].code, 0x1C);
  EXPECT_EQ(setup->glyphs[0].y, 320u);
  EXPECT_EQ(setup->glyphs[3].x, 256u);
  EXPECT_EQ(setup->glyphs[5].x, 448u);
  EXPECT_EQ(setup->glyphs[5].levels, 7u);
  std::vector<GlyphRecord> keyboard(setup->glyphs.begin() + 6, setup->glyphs.end());
  ASSERT_EQ(keyboard.size(), 4u);
  EXPECT_EQ(keyboard[0].code, 0x13);  // A: Space
  EXPECT_EQ(keyboard[0].x, 0u);
  EXPECT_EQ(keyboard[0].y, 360u);
  EXPECT_EQ(keyboard[0].levels, 4u);
  EXPECT_EQ(keyboard[1].code, 0x1C);  // start: Enter, on the same row, 8-aligned with room
  EXPECT_EQ(keyboard[1].x, (keyboard[0].width + 11) & ~7u);
  EXPECT_EQ(keyboard[2].code, 0x11);  // back and guide share one picture
  EXPECT_TRUE(keyboard[2].draw);
  EXPECT_EQ(keyboard[3].code, 0x12);
  EXPECT_FALSE(keyboard[3].draw);
  EXPECT_EQ(keyboard[3].x, keyboard[2].x);
  EXPECT_EQ(keyboard[3].y, keyboard[2].y);
  EXPECT_TRUE(log.Contains("[prompts] the keyboard's glyphs: 0x13 Space, 0x1C Enter, 0x11 Esc, 0x12 Esc"));

  // Pairs: start (row 10) with three of our sprites and the keyboard's; A (row 0); B is not read.
  ASSERT_EQ(setup->sprite_pairs.size(), 26u);
  const SpritePair& start = setup->sprite_pairs[10];
  ASSERT_TRUE(start.read());
  const std::vector<uint8_t> start_xbox_texels(start_xbox.begin() + 4096, start_xbox.end());
  const std::vector<uint8_t> start_ps3_texels(start_ps3.begin() + 4096, start_ps3.end());
  EXPECT_EQ(*start.variants[0], start_xbox_texels);
  EXPECT_EQ(*start.variants[2], start_ps3_texels);
  for (uint32_t style : {1u, 3u, 4u, 5u}) {
    EXPECT_NE(*start.variants[style], start_xbox_texels) << style;
    EXPECT_NE(*start.variants[style], start_ps3_texels) << style;
  }
  EXPECT_EQ(start.hash, XXH3_64bits(start_xbox_texels.data(), start_xbox_texels.size()));
  const SpritePair& a = setup->sprite_pairs[0];
  ASSERT_TRUE(a.read());
  EXPECT_EQ(a.variants[0], a.variants[1]);  // no picture of ours: the Xbox 360 sprite is shared
  EXPECT_EQ(a.variants[2], a.variants[3]);
  EXPECT_NE(a.variants[5], a.variants[0]);  // the keyboard's Space
  EXPECT_FALSE(setup->sprite_pairs[1].read());
  EXPECT_TRUE(log.Contains("[prompts] 2 of 26 HUD sprite pairs read from hud_main.vzk; 3 of 6 sprites and 6 of 6 "
                           "glyphs of ours; the keyboard's 4 glyphs and 2 sprites; 1 font atlases known"));
}

TEST(PromptSetup, WithoutGameDataOnlyOurGlyphsExist) {
  testing::ClearBindings();
  kit::testing::LogCapture log("core", spdlog::level::info);
  InitButtonPrompts(testing::ScratchFolder("empty"));
  const auto setup = CurrentPromptSetup();
  EXPECT_TRUE(setup->known_atlases.empty());
  ASSERT_EQ(setup->sprite_pairs.size(), 26u);
  for (const SpritePair& pair : setup->sprite_pairs) EXPECT_FALSE(pair.read());
  EXPECT_EQ(setup->glyphs.size(), 6u);  // no binding is set
  EXPECT_TRUE(log.Contains("0 of 26 HUD sprite pairs read from hud_main.vzk; 0 of 6 sprites and 6 of 6 glyphs"));
}

TEST(PromptSetup, SpriteVariantsNeedASpriteAndA128Picture) {
  RgbaImage picture = MakeImage(128, 128);
  std::fill(picture.pixels.begin(), picture.pixels.end(), 0xFF);
  const auto sprite = Texture(128, 8, 0x10000, 0);
  const TexelData drawn = DrawSpriteVariant(sprite, picture);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->size(), 0x10000u);
  EXPECT_NE(*drawn, std::vector<uint8_t>(0x10000, 0));
  EXPECT_FALSE(DrawSpriteVariant(sprite, MakeImage(64, 64)));
  EXPECT_FALSE(DrawSpriteVariant(std::vector<uint8_t>(100, 0), picture));
  EXPECT_TRUE(UsableSprite(sprite));
  EXPECT_FALSE(UsableSprite(Texture(128, 8, 0x10001, 0)));
  EXPECT_FALSE(UsableSprite(Texture(256, 8, 0x10000, 0)));
  EXPECT_TRUE(UsableFontAtlas(Texture(512, 10, 0x60000, 0)));
  EXPECT_FALSE(UsableFontAtlas(Texture(512, 10, 0x5FFFF, 0)));
}

}  // namespace
}  // namespace veskara
