// The prompt hooks on a guest memory of their own: font atlases, HUD sprites and glyph records.

#include "button_prompts/prompt_hooks.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <bit>
#include <cstring>
#include <vector>

#include "button_prompts/prompt_setup.h"
#include "kit/cvar.h"
#include "kit/memory.h"
#include "kit/testing/log_capture.h"

namespace veskara {
namespace {

constexpr uint32_t kAtlas = 0x50000000, kSprite = 0x50100000, kSprite2 = 0x50120000;
constexpr uint32_t kFontTable = 0x50200000, kFont = 0x50201000, kGlyphTable = 0x50202000;

class PromptHooksTest : public ::testing::Test {
 protected:
  PromptHooksTest() {
    auto setup = std::make_shared<PromptSetup>();
    GlyphRecord glyph;
    glyph.style = kXboxOne;
    glyph.code = 0x1C;
    glyph.pixels.assign(8 * 8 * 4, 0xFF);
    glyph.width = glyph.height = 8;
    glyph.x = 384;
    glyph.y = 320;
    glyph.levels = 7;
    glyph.draw = true;
    setup->glyphs.push_back(glyph);
    const std::vector<uint8_t> atlas_texels(kAtlasTexelBytes, 0x11);
    setup->known_atlases.push_back(XXH3_64bits(atlas_texels.data(), atlas_texels.size()));
    setup->sprite_pairs.resize(kSpritePairCount);
    SpritePair& pair = setup->sprite_pairs[10];
    for (uint32_t style = 0; style < kPromptStyleCount; ++style) {
      pair.variants[style] = std::make_shared<const std::vector<uint8_t>>(kSpriteTexelBytes, uint8_t(0x20 + style));
    }
    pair.hash = XXH3_64bits(pair.variants[0]->data(), kSpriteTexelBytes);
    SetPromptSetup(setup);
    Style("xbox");
  }
  ~PromptHooksTest() override { SetPromptSetup(nullptr); }

  void Style(const char* text) { ASSERT_TRUE(kit::cvar::SetFlagByName("veskara_button_prompts", text)); }
  uint8_t* At(uint32_t address) { return kit::memory::HostAddress(space.base(), address); }
  // A texture header and its texels, all set to `fill`.
  void Texture(uint32_t address, uint32_t size, uint8_t levels, uint32_t texel_bytes, uint8_t fill) {
    uint8_t* header = At(address);
    std::memset(header, 0, 4096);
    header[0] = 0xAF, header[3] = 0x08;
    header[36] = uint8_t(size >> 8), header[37] = uint8_t(size);
    header[38] = uint8_t(size >> 8), header[39] = uint8_t(size);
    header[45] = levels;
    header[47] = 1;
    std::memset(header + 4096, fill, texel_bytes);
  }
  void Loaded(uint32_t address, uint32_t result = 1) {
    kit::PPCContext context{};
    context.r3.u64 = result;
    VeskaraFontAtlasHook(context, address);
  }
  // Four calls: exactly one of them does the frame's work.
  void Frame() {
    for (int i = 0; i < 4; ++i) VeskaraButtonPromptsFrameHook();
  }
  bool Holds(uint32_t address, uint32_t bytes, uint8_t fill) {
    const uint8_t* p = At(address);
    return std::all_of(p, p + bytes, [fill](uint8_t b) { return b == fill; });
  }

  kit::memory::GuestSpace space;
};

TEST_F(PromptHooksTest, KnownFontAtlasesGetOurGlyphs) {
  Texture(kAtlas, 512, 10, kAtlasTexelBytes, 0x11);
  Loaded(kAtlas, 0);  // the set-up failed
  EXPECT_TRUE(Holds(kAtlas + 4096, kAtlasTexelBytes, 0x11));
  Texture(kAtlas + 0x100000, 512, 10, kAtlasTexelBytes, 0x12);  // not one of the game's atlases
  Loaded(kAtlas + 0x100000);
  EXPECT_TRUE(Holds(kAtlas + 0x100000 + 4096, kAtlasTexelBytes, 0x12));
  Loaded(kAtlas);
  EXPECT_FALSE(Holds(kAtlas + 4096, kAtlasTexelBytes, 0x11));
  Texture(kAtlas, 512, 10, kAtlasTexelBytes, 0x11);  // loaded again after a level change
  Loaded(kAtlas);
  kit::testing::LogCapture log("core", spdlog::level::info);
  Frame();
  EXPECT_TRUE(log.Contains("[prompts] our glyphs drawn into 2 font atlases"));
}

TEST_F(PromptHooksTest, SpritesFollowTheStyle) {
  Texture(kSprite, 128, 8, kSpriteTexelBytes, 0x20);
  Loaded(kSprite);
  EXPECT_TRUE(Holds(kSprite + 4096, kSpriteTexelBytes, 0x20));  // Xbox 360: the game's picture stays
  Texture(kSprite2, 128, 8, kSpriteTexelBytes, 0x77);  // no pair's sprite
  Loaded(kSprite2);
  EXPECT_TRUE(Holds(kSprite2 + 4096, kSpriteTexelBytes, 0x77));

  kit::testing::LogCapture log("core", spdlog::level::info);
  Style("ps4");
  Frame();
  EXPECT_TRUE(log.Contains("[prompts] 1 HUD sprites loaded (1 known), as Xbox 360's"));
  EXPECT_TRUE(log.Contains("[prompts] 1 HUD sprites as PS4's (0 no longer loaded)"));
  EXPECT_TRUE(Holds(kSprite + 4096, kSpriteTexelBytes, 0x23));

  Texture(kSprite2, 128, 8, kSpriteTexelBytes, 0x20);  // loaded now: shown as PS4's at once
  Loaded(kSprite2);
  EXPECT_TRUE(Holds(kSprite2 + 4096, kSpriteTexelBytes, 0x23));

  std::memset(At(kSprite + 4096), 0x99, kSpriteTexelBytes);  // the game reused the first texture
  Style("keyboard");
  Frame();
  EXPECT_TRUE(log.Contains("[prompts] 1 HUD sprites as keyboard's (1 no longer loaded)"));
  EXPECT_TRUE(Holds(kSprite + 4096, kSpriteTexelBytes, 0x99));
  EXPECT_TRUE(Holds(kSprite2 + 4096, kSpriteTexelBytes, 0x25));
}

TEST_F(PromptHooksTest, NothingHappensBeforeTheSetUp) {
  SetPromptSetup(nullptr);
  Texture(kSprite, 128, 8, kSpriteTexelBytes, 0x20);
  Style("ps5");
  Loaded(kSprite);
  Frame();
  EXPECT_TRUE(Holds(kSprite + 4096, kSpriteTexelBytes, 0x20));
}

class PromptFontsTest : public PromptHooksTest {
 protected:
  PromptFontsTest() {
    const uint8_t* base = space.base();
    (void)base;
    Store32(0x8257E418 + 140, 1);
    Store32(0x8257E418 + 144, kFontTable);
    Store32(kFontTable + 16, kFont);
    Store32(kFont + 12, kGlyphTable);
    Store16(kFont + 18, 300);
    Store16(kFont + 20, 512);
    Store16(kFont + 22, 512);
    for (uint32_t i = 0; i < 28; ++i) {
      Store16(kGlyphTable + 2 * kFontGlyphCodes[i], uint16_t(Saved(i) - kGlyphTable));
      Store16(kGlyphTable + 512 + 2 * i, uint16_t(Alternative(i) - kGlyphTable));
      std::memset(At(Saved(i)), int(i + 1), 24);
      std::memset(At(Alternative(i)), int(0x80 + i), 24);
    }
  }
  static uint32_t Saved(uint32_t i) { return kGlyphTable + 0x400 + 24 * i; }
  static uint32_t Alternative(uint32_t i) { return kGlyphTable + 0x800 + 24 * i; }
  void Store32(uint32_t address, uint32_t value) { kit::memory::Store<uint32_t>(space.base(), address, value); }
  void Store16(uint32_t address, uint16_t value) { kit::memory::Store<uint16_t>(space.base(), address, value); }
  uint32_t Load32(uint32_t address) { return kit::memory::Load<uint32_t>(space.base(), address); }
};

TEST_F(PromptFontsTest, GlyphRecordsFollowTheStyle) {
  constexpr uint32_t kStart = 25;  // code 28 in ascending order
  kit::testing::LogCapture log("core", spdlog::level::info);
  Frame();  // Xbox 360: a font seen for the first time keeps its records
  EXPECT_FALSE(log.Contains("button glyphs as"));
  EXPECT_TRUE(Holds(Saved(kStart), 24, kStart + 1));

  Style("xboxone");
  Frame();
  EXPECT_TRUE(log.Contains("[prompts] font 0 (0x50201000): 28 button glyphs as Xbox One's"));
  EXPECT_EQ(std::bit_cast<float>(Load32(Saved(kStart))), 0.75f);
  EXPECT_EQ(std::bit_cast<float>(Load32(Saved(kStart) + 4)), 0.625f);
  EXPECT_EQ(std::bit_cast<float>(Load32(Saved(kStart) + 8)), 392.0f / 512);
  EXPECT_EQ(std::bit_cast<float>(Load32(Saved(kStart) + 12)), 328.0f / 512);
  const uint8_t* record = At(Saved(kStart));
  EXPECT_EQ(record[16], 8);
  EXPECT_EQ(record[17], 8);
  EXPECT_EQ(record[18], 0);
  EXPECT_EQ(record[19], 0x80 + kStart);
  EXPECT_EQ(Load32(Saved(kStart) + 20), 384u | 320u << 9 | 1u << 24 | 8u << 25);
  EXPECT_TRUE(Holds(Saved(0), 24, 1));  // no picture of ours: the game's own record

  Style("ps4");
  Frame();
  for (uint32_t i = 0; i < 28; ++i) EXPECT_TRUE(Holds(Saved(i), 24, uint8_t(0x80 + i))) << i;
  Style("xbox");
  Frame();
  for (uint32_t i = 0; i < 28; ++i) EXPECT_TRUE(Holds(Saved(i), 24, uint8_t(i + 1))) << i;
}

}  // namespace
}  // namespace veskara
