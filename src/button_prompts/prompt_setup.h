#pragma once
// What the prompt hooks need while the game runs, prepared once at start-up: our glyph pictures
// with their places in the game's font atlases, fingerprints of those atlases, and the game's
// HUD button sprites in each of the six styles.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "button_prompts/prompt_images.h"
#include "button_prompts/prompt_styles.h"

namespace veskara {

struct GlyphRecord {
  uint32_t style = 0;
  uint16_t code = 0;
  std::vector<uint8_t> pixels;  // RGBA
  uint32_t width = 0, height = 0;
  uint32_t x = 0, y = 0;  // top-left texel in the 512 x 512 atlas
  uint32_t levels = 0;
  bool draw = false;  // false: repeats the place of an earlier record with the same picture
};

inline constexpr uint32_t kSpriteTexelBytes = 0x10000;
inline constexpr uint32_t kAtlasTexelBytes = 0x60000;
inline constexpr uint32_t kTextureHeaderBytes = 4096;
inline constexpr uint32_t kSpritePairCount = 26;

using TexelData = std::shared_ptr<const std::vector<uint8_t>>;

struct SpritePair {
  std::array<TexelData, kPromptStyleCount> variants;  // all empty when the pair was not read
  uint64_t hash = 0;                                   // of variant 0
  bool read() const { return variants[0] != nullptr; }
};

struct PromptSetup {
  std::vector<GlyphRecord> glyphs;
  std::vector<uint64_t> known_atlases;
  std::vector<SpritePair> sprite_pairs;  // empty before set-up
};

struct SpritePairKeys {
  uint32_t xbox360;
  uint32_t ps3;
  BindingKey key;
};
extern const std::array<SpritePairKeys, kSpritePairCount> kSpritePairs;

// The set-up in force (never null); replaced whole, so readers keep a consistent one.
std::shared_ptr<const PromptSetup> CurrentPromptSetup();
void SetPromptSetup(std::shared_ptr<const PromptSetup> setup);

// The texture record (header and texels) with the 128 x 128 picture drawn over all its levels;
// null for a picture of another size or a record that is not a usable sprite.
TexelData DrawSpriteVariant(std::vector<uint8_t> blob, const RgbaImage& picture);

bool UsableFontAtlas(const std::vector<uint8_t>& record);
bool UsableSprite(const std::vector<uint8_t>& record);

// Reads the game's sprites and font atlases below the game data root and prepares everything.
void InitButtonPrompts(const std::filesystem::path& game_data_root);

}  // namespace veskara
