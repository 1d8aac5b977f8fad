// The prompts' set-up at start: glyph records, known font atlases and HUD sprite pairs.

#include "button_prompts/prompt_setup.h"

#include <xxhash.h>

#include <atomic>
#include <map>
#include <string>

#include "button_prompts/key_pictures.h"
#include "button_prompts/tiled_texture.h"
#include "level_packages/level_packages.h"
#include "patch_support/patch_support.h"

namespace veskara {
namespace {

struct ControllerGlyph {
  PromptStyle style;
  uint16_t code;
  const char* resource;
  uint32_t x, y;
};
constexpr ControllerGlyph kControllerGlyphs[] = {
    {kPs5, 0x1C, "PROMPT_PS5_OPTIONS_GLYPH", 0, 320},   {kPs5, 0x11, "PROMPT_PS5_CREATE_GLYPH", 64, 320},
    {kPs4, 0x1C, "PROMPT_PS4_OPTIONS_GLYPH", 128, 320}, {kPs4, 0x11, "PROMPT_PS4_SHARE_GLYPH", 256, 320},
    {kXboxOne, 0x1C, "PROMPT_XBOX_MENU_GLYPH", 384, 320}, {kXboxOne, 0x11, "PROMPT_XBOX_VIEW_GLYPH", 448, 320},
};

struct ControllerSprite {
  PromptStyle style;
  uint32_t xbox360;
  const char* resource;
};
constexpr ControllerSprite kControllerSprites[] = {
    {kPs5, 0xC2007DCC, "PROMPT_PS5_OPTIONS_SPRITE"}, {kPs5, 0xC2007DDA, "PROMPT_PS5_CREATE_SPRITE"},
    {kPs4, 0xC2007DCC, "PROMPT_PS4_OPTIONS_SPRITE"}, {kPs4, 0xC2007DDA, "PROMPT_PS4_SHARE_SPRITE"},
    {kXboxOne, 0xC2007DCC, "PROMPT_XBOX_MENU_SPRITE"}, {kXboxOne, 0xC2007DDA, "PROMPT_XBOX_VIEW_SPRITE"},
};

constexpr uint32_t kHudPackage = 0xC10001EE;
constexpr uint32_t kFontPackage = 0xC10003DF;
constexpr uint32_t kFontAtlasKeys[] = {0xC2006254, 0xC2006255, 0xC2006256};

constexpr uint32_t kControllerGlyphLevels = 7;
constexpr uint32_t kKeyboardGlyphLevels = 4;
constexpr uint32_t kKeyboardGlyphTop = 360, kKeyboardGlyphRowStep = 40, kKeyboardGlyphLastRow = 480;
constexpr uint32_t kAtlasSize = 512;

std::shared_ptr<const PromptSetup>& SetupSlot() {
  static std::shared_ptr<const PromptSetup> setup = std::make_shared<const PromptSetup>();
  return setup;
}

bool TaggedTexture(const std::vector<uint8_t>& record, uint8_t w0, uint8_t w1, uint8_t h0, uint8_t h1) {
  return record.size() >= kTextureHeaderBytes && record[0] == 0xAF && record[1] == 0 && record[2] == 0 &&
         record[3] == 8 && record[36] == w0 && record[37] == w1 && record[38] == h0 && record[39] == h1 &&
         record[47] == 1;
}

TexelData Texels(const std::vector<uint8_t>& record) {
  return std::make_shared<const std::vector<uint8_t>>(record.begin() + kTextureHeaderBytes, record.end());
}

uint64_t Hash(const std::vector<uint8_t>& bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

}  // namespace

const std::array<SpritePairKeys, kSpritePairCount> kSpritePairs = {{
    {0xC2007DDB, 0xC2007DD0, {0, 0}},  {0xC2007DDC, 0xC2007DE8, {0, 1}},  {0xC2007DE5, 0xC2007DCE, {0, 2}},
    {0xC2007B44, 0xC2007DCF, {0, 3}},  {0xC2009394, 0xC20093E5, {0, 0}},  {0xC2009395, 0xC20093E4, {0, 3}},
    {0xC2007DE3, 0xC2007DD4, {0, 4}},  {0xC2007DE4, 0xC2007DD6, {0, 5}},  {0xC2007DDE, 0xC2007DD5, {0, 6}},
    {0xC2007DDF, 0xC2007DD7, {0, 7}},  {0xC2007DCC, 0xC2007DD8, {0, 8}},  {0xC2007DDA, 0xC2007DD3, {0, 9}},
    {0xC2007DDD, 0xC2007DD1, {2, 11}}, {0xC2007DE6, 0xC2007DD2, {0, 10}}, {0xC2008FC0, 0xC2008FC2, {2, 15}},
    {0xC2008FC1, 0xC2008FC3, {2, 19}}, {0xC2008714, 0xC2008713, {0, 16}}, {0xC2008715, 0xC2008726, {0, 20}},
    {0xC2008716, 0xC2008724, {0, 16}}, {0xC2008717, 0xC2008725, {0, 20}}, {0xC2008719, 0xC2008727, {0, 17}},
    {0xC2008718, 0xC2008728, {0, 21}}, {0xC200872E, 0xC2008721, {0, 18}}, {0xC200871A, 0xC200871F, {0, 22}},
    {0xC200871C, 0xC200871D, {0, 15}}, {0xC200871B, 0xC200871E, {0, 19}},
}};

std::shared_ptr<const PromptSetup> CurrentPromptSetup() { return std::atomic_load(&SetupSlot()); }

void SetPromptSetup(std::shared_ptr<const PromptSetup> setup) {
  std::atomic_store(&SetupSlot(), setup ? std::move(setup) : std::make_shared<const PromptSetup>());
}

bool UsableFontAtlas(const std::vector<uint8_t>& record) {
  return record.size() >= kTextureHeaderBytes + kAtlasTexelBytes && TaggedTexture(record, 2, 0, 2, 0);
}

bool UsableSprite(const std::vector<uint8_t>& record) {
  return record.size() == kTextureHeaderBytes + kSpriteTexelBytes && TaggedTexture(record, 0, 0x80, 0, 0x80);
}

TexelData DrawSpriteVariant(std::vector<uint8_t> blob, const RgbaImage& picture) {
  if (picture.width != 128 || picture.height != 128) return nullptr;
  TextureDesc desc;
  if (!ParseTextureHeader(blob.data(), blob.size(), desc)) return nullptr;
  if (!WriteTiledTexture(desc, 0, 0, picture.pixels.data(), 128, 128, desc.levels)) return nullptr;
  return Texels(blob);
}

void InitButtonPrompts(const std::filesystem::path& game_data_root) {
  auto setup = std::make_shared<PromptSetup>();
  std::vector<GlyphRecord>& glyphs = setup->glyphs;

  uint32_t our_glyphs = 0;
  for (const ControllerGlyph& row : kControllerGlyphs) {
    RgbaImage picture = LoadResourceImage(row.resource);
    if (picture.missing()) continue;
    glyphs.push_back({row.style, row.code, std::move(picture.pixels), picture.width, picture.height, row.x, row.y,
                      kControllerGlyphLevels, true});
    ++our_glyphs;
  }

  KeyPictures pictures;
  const bool have_keys = LoadKeyPictures(pictures);
  uint32_t keyboard_glyphs = 0;
  std::string list;
  if (have_keys) {
    std::map<std::string, size_t> placed;
    uint32_t x = 0, y = kKeyboardGlyphTop;
    for (const ButtonGlyph& row : kButtonGlyphs) {
      RgbaImage picture = KeyboardGlyphPicture(pictures, row.key, 32, 124);
      if (picture.missing()) continue;
      const std::string names = KeyNamesText(pictures, row.key);
      list += fmt::format("{}0x{:02X} {}", list.empty() ? "" : ", ", row.code, names);
      if (const auto earlier = placed.find(names); earlier != placed.end()) {
        GlyphRecord copy = glyphs[earlier->second];
        copy.code = row.code;
        copy.draw = false;
        glyphs.push_back(std::move(copy));
        ++keyboard_glyphs;
        continue;
      }
      if (x + picture.width > kAtlasSize) {
        x = 0;
        y += kKeyboardGlyphRowStep;
      }
      if (y > kKeyboardGlyphLastRow) {
        PatchLog(spdlog::level::warn, "[prompts] no room left in the font atlases for the keyboard's glyph 0x{:02X}",
                 row.code);
        continue;
      }
      placed[names] = glyphs.size();
      const uint32_t width = picture.width;
      glyphs.push_back({kKeyboard, row.code, std::move(picture.pixels), width, picture.height, x, y,
                        kKeyboardGlyphLevels, true});
      ++keyboard_glyphs;
      x = (x + width + 11) & ~7u;
    }
  }
  PatchLog(spdlog::level::info, "[prompts] the keyboard's glyphs{}: {}", have_keys ? "" : " (no key pictures)", list);

  std::map<uint32_t, std::vector<uint8_t>> atlases;
  ReadPackagedTextures(atlases, game_data_root, kFontPackage,
                       std::vector<uint32_t>(std::begin(kFontAtlasKeys), std::end(kFontAtlasKeys)));
  for (const auto& [key, record] : atlases) {
    if (UsableFontAtlas(record)) {
      setup->known_atlases.push_back(XXH3_64bits(record.data() + kTextureHeaderBytes, kAtlasTexelBytes));
    }
  }

  std::vector<uint32_t> sprite_keys;
  for (const SpritePairKeys& row : kSpritePairs) {
    sprite_keys.push_back(row.xbox360);
    sprite_keys.push_back(row.ps3);
  }
  std::map<uint32_t, std::vector<uint8_t>> sprites;
  ReadPackagedTextures(sprites, game_data_root, kHudPackage, sprite_keys);
  setup->sprite_pairs.assign(kSpritePairCount, SpritePair{});
  uint32_t pairs_read = 0, our_sprites = 0, keyboard_sprites = 0;
  for (uint32_t i = 0; i < kSpritePairCount; ++i) {
    const SpritePairKeys& row = kSpritePairs[i];
    const auto xbox = sprites.find(row.xbox360), ps3 = sprites.find(row.ps3);
    if (xbox == sprites.end() || ps3 == sprites.end() || !UsableSprite(xbox->second) || !UsableSprite(ps3->second)) {
      continue;
    }
    SpritePair& pair = setup->sprite_pairs[i];
    const TexelData xbox_texels = Texels(xbox->second), ps3_texels = Texels(ps3->second);
    pair.variants = {xbox_texels, xbox_texels, ps3_texels, ps3_texels, ps3_texels, xbox_texels};
    for (const ControllerSprite& ours : kControllerSprites) {
      if (ours.xbox360 != row.xbox360) continue;
      const bool playstation = ours.style == kPs3 || ours.style == kPs4 || ours.style == kPs5;
      if (TexelData variant = DrawSpriteVariant(playstation ? ps3->second : xbox->second,
                                                LoadResourceImage(ours.resource))) {
        pair.variants[ours.style] = std::move(variant);
        ++our_sprites;
      }
    }
    if (have_keys) {
      if (TexelData variant = DrawSpriteVariant(xbox->second, KeyboardSpritePicture(pictures, row.key, 128, 112))) {
        pair.variants[kKeyboard] = std::move(variant);
        ++keyboard_sprites;
      }
    }
    pair.hash = Hash(*pair.variants[0]);
    ++pairs_read;
  }
  const size_t known_atlases = setup->known_atlases.size();
  SetPromptSetup(std::move(setup));
  PatchLog(spdlog::level::info,
           "[prompts] {} of {} HUD sprite pairs read from hud_main.vzk; {} of {} sprites and {} of {} glyphs of ours; "
           "the keyboard's {} glyphs and {} sprites; {} font atlases known",
           pairs_read, kSpritePairCount, our_sprites, std::size(kControllerSprites), our_glyphs,
           std::size(kControllerGlyphs), keyboard_glyphs, keyboard_sprites, known_atlases);
}

}  // namespace veskara
