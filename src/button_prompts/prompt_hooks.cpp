// The texture-load hook and the per-frame prompt application.

#include "button_prompts/prompt_hooks.h"

#include <xxhash.h>

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "button_prompts/prompt_setup.h"
#include "button_prompts/tiled_texture.h"
#include "kit/memory.h"
#include "patch_support/patch_support.h"

namespace veskara {
namespace {

constexpr uint32_t kUiSystem = 0x8257E418;
constexpr uint32_t kFontTableEntryBytes = 68;
constexpr uint32_t kMinFontGlyphs = 284;
constexpr uint32_t kGlyphRecordBytes = 24;
constexpr uint32_t kAlternativeOffsets = 512;
constexpr uint32_t kGlyphCount = 28;

struct FontState {
  uint32_t table = 0;
  std::array<std::array<uint8_t, kGlyphRecordBytes>, kGlyphCount> saved{};
  std::array<bool, kGlyphCount> valid{};
  uint32_t applied = 0;
};

// Touched only under the frame lock.
std::mutex frame_lock;
uint32_t frame_counter = 0;
std::map<uint32_t, FontState> font_states;

// Guarded by the sprite lock.
std::mutex sprite_lock;
std::map<uint32_t, uint32_t> loaded_sprites;  // guest address -> pair number
uint32_t sprites_loaded = 0;
uint32_t applied_sprite_style = 0;

std::atomic<uint32_t> atlases_drawn{0};

// Host address of guest memory that may be read or written, or null.
uint8_t* Guest(uint32_t address, uint64_t length) {
  uint8_t* base = PatchGuestBase();
  if (!base || address < kit::memory::kNullPageSize || uint64_t(address) + length > 0x100000000ull) return nullptr;
  return kit::memory::HostAddress(base, address);
}

uint32_t Load32(uint32_t address) {
  const uint8_t* p = Guest(address, 4);
  return p ? kit::memory::Load<uint32_t>(PatchGuestBase(), address) : 0;
}
uint16_t Load16(uint32_t address) {
  const uint8_t* p = Guest(address, 2);
  return p ? kit::memory::Load<uint16_t>(PatchGuestBase(), address) : 0;
}

const GlyphRecord* FindGlyph(const PromptSetup& setup, uint32_t style, uint16_t code) {
  for (const GlyphRecord& glyph : setup.glyphs) {
    if (glyph.style == style && glyph.code == code) return &glyph;
  }
  return nullptr;
}

void StoreFloat(uint8_t* at, float value) {
  const uint32_t bits = __builtin_bswap32(std::bit_cast<uint32_t>(value));
  std::memcpy(at, &bits, 4);
}
void StoreBe32(uint8_t* at, uint32_t value) {
  const uint32_t bits = __builtin_bswap32(value);
  std::memcpy(at, &bits, 4);
}

}  // namespace

void ApplyToFonts(uint32_t style) {
  const auto setup = CurrentPromptSetup();
  const uint32_t font_count = Load32(kUiSystem + 140), font_table = Load32(kUiSystem + 144);
  if (font_count < 1 || font_count > 8 || font_table == 0) return;
  for (uint32_t t = 0; t < font_count; ++t) {
    const uint32_t font = Load32(font_table + kFontTableEntryBytes * t + 16);
    if (font == 0) continue;
    const uint32_t table = Load32(font + 12);
    if (table == 0 || Load16(font + 18) < kMinFontGlyphs) continue;
    const uint32_t atlas_width = Load16(font + 20), atlas_height = Load16(font + 22);
    FontState& state = font_states[font];
    if (state.table != table) {
      state.table = table;
      for (uint32_t i = 0; i < kGlyphCount; ++i) {
        const uint16_t offset = Load16(table + 2 * kFontGlyphCodes[i]);
        const uint16_t alternative = Load16(table + kAlternativeOffsets + 2 * i);
        const uint8_t* record = offset ? Guest(table + offset, kGlyphRecordBytes) : nullptr;
        state.valid[i] = record != nullptr && alternative != 0 && Guest(table + alternative, kGlyphRecordBytes);
        if (state.valid[i]) std::memcpy(state.saved[i].data(), record, kGlyphRecordBytes);
      }
      state.applied = 0;
    }
    if (state.applied == style) continue;
    uint32_t written = 0;
    for (uint32_t i = 0; i < kGlyphCount; ++i) {
      if (!state.valid[i]) continue;
      uint8_t* record = Guest(table + Load16(table + 2 * kFontGlyphCodes[i]), kGlyphRecordBytes);
      const uint8_t* alternative = Guest(table + Load16(table + kAlternativeOffsets + 2 * i), kGlyphRecordBytes);
      std::array<uint8_t, kGlyphRecordBytes> out;
      const bool playstation = style == kPs3 || style == kPs4 || style == kPs5;
      std::memcpy(out.data(), playstation ? alternative : state.saved[i].data(), kGlyphRecordBytes);
      const GlyphRecord* ours = FindGlyph(*setup, style, kFontGlyphCodes[i]);
      if (atlas_width != 0 && atlas_height != 0 && ours) {
        const float w = float(atlas_width), h = float(atlas_height);
        StoreFloat(&out[0], float(ours->x) / w);
        StoreFloat(&out[4], float(ours->y) / h);
        StoreFloat(&out[8], float(ours->x + ours->width) / w);
        StoreFloat(&out[12], float(ours->y + ours->height) / h);
        out[16] = uint8_t(ours->width);
        out[17] = uint8_t(ours->height);
        out[18] = 0;
        out[19] = alternative[19];
        StoreBe32(&out[20], ours->x | ours->y << 9 | 1u << 24 | ours->width << 25);
      }
      std::memcpy(record, out.data(), kGlyphRecordBytes);
      ++written;
    }
    state.applied = style;
    PatchLog(spdlog::level::info, "[prompts] font {} (0x{:08X}): {} button glyphs as {}'s", t, font, written,
             PromptStyleName(style));
  }
}

void ApplyToSprites(uint32_t style) {
  if (sprites_loaded != 0) {
    PatchLog(spdlog::level::info, "[prompts] {} HUD sprites loaded ({} known), as {}'s", sprites_loaded,
             loaded_sprites.size(), PromptStyleName(applied_sprite_style));
    sprites_loaded = 0;
  }
  if (style == applied_sprite_style) return;
  applied_sprite_style = style;
  const auto setup = CurrentPromptSetup();
  uint32_t rewritten = 0, removed = 0;
  for (auto entry = loaded_sprites.begin(); entry != loaded_sprites.end();) {
    uint8_t* texels = Guest(entry->first + kTextureHeaderBytes, kSpriteTexelBytes);
    const SpritePair* pair = entry->second < setup->sprite_pairs.size() ? &setup->sprite_pairs[entry->second] : nullptr;
    bool known = false;
    if (texels && pair && pair->variants[style]) {
      for (const TexelData& variant : pair->variants) {
        if (variant && std::memcmp(variant->data(), texels, kSpriteTexelBytes) == 0) {
          known = true;
          break;
        }
      }
    }
    if (known) {
      std::memcpy(texels, pair->variants[style]->data(), kSpriteTexelBytes);
      ++rewritten;
      ++entry;
    } else {
      entry = loaded_sprites.erase(entry);
      ++removed;
    }
  }
  PatchLog(spdlog::level::info, "[prompts] {} HUD sprites as {}'s ({} no longer loaded)", rewritten,
           PromptStyleName(style), removed);
}

}  // namespace veskara

using namespace veskara;

extern "C" void VeskaraFontAtlasHook(kit::PPCContext& context, uint32_t address) {
  if (context.r3.u32 == 0 || address == 0) return;
  const auto setup = CurrentPromptSetup();
  if (setup->sprite_pairs.empty()) return;
  uint8_t* header = Guest(address, kTextureHeaderBytes);
  TextureDesc desc;
  if (!header || !ParseTextureHeader(header, 0, desc)) return;
  const bool atlas = header[36] == 2 && header[37] == 0 && header[38] == 2 && header[39] == 0 && desc.levels == 10;
  const bool sprite = header[36] == 0 && header[37] == 0x80 && header[38] == 0 && header[39] == 0x80 && desc.levels == 8;
  if (atlas) {
    const uint8_t* texels = Guest(address + kTextureHeaderBytes, kAtlasTexelBytes);
    if (!texels) return;
    const uint64_t hash = XXH3_64bits(texels, kAtlasTexelBytes);
    if (std::find(setup->known_atlases.begin(), setup->known_atlases.end(), hash) == setup->known_atlases.end()) return;
    for (const GlyphRecord& glyph : setup->glyphs) {
      if (glyph.draw) WriteTiledTexture(desc, glyph.x, glyph.y, glyph.pixels.data(), glyph.width, glyph.height, glyph.levels);
    }
    atlases_drawn.fetch_add(1);
  } else if (sprite) {
    uint8_t* texels = Guest(address + kTextureHeaderBytes, kSpriteTexelBytes);
    if (!texels) return;
    const uint64_t hash = XXH3_64bits(texels, kSpriteTexelBytes);
    for (uint32_t i = 0; i < setup->sprite_pairs.size(); ++i) {
      const SpritePair& pair = setup->sprite_pairs[i];
      if (!pair.variants[0] || pair.hash != hash || std::memcmp(pair.variants[0]->data(), texels, kSpriteTexelBytes) != 0) {
        continue;
      }
      std::lock_guard lock(sprite_lock);
      loaded_sprites[address] = i;
      ++sprites_loaded;
      if (applied_sprite_style != 0 && pair.variants[applied_sprite_style]) {
        std::memcpy(texels, pair.variants[applied_sprite_style]->data(), kSpriteTexelBytes);
      }
      return;
    }
  }
}

extern "C" void VeskaraButtonPromptsFrameHook() {
  std::unique_lock frame(frame_lock, std::try_to_lock);
  if (!frame.owns_lock()) return;
  if (frame_counter++ % 4 != 0) return;
  if (const uint32_t drawn = atlases_drawn.exchange(0); drawn != 0) {
    PatchLog(spdlog::level::info, "[prompts] our glyphs drawn into {} font atlases", drawn);
  }
  const PromptStyle style = WantedStyle();
  ApplyToFonts(style);
  std::lock_guard sprites(sprite_lock);
  ApplyToSprites(style);
}
