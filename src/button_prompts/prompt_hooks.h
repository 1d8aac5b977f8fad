#pragma once
// The prompt pictures applied to the running game: a hook after a texture is loaded (our glyphs
// drawn into the game's font atlases, HUD sprites remembered and shown in the style in force)
// and a hook at the start of every Swap (every fourth frame: the style decided and applied to the
// fonts' glyph records and the remembered sprites).

#include <cstdint>

#include "kit/ppc/context.h"

// r3 holds the texture set-up's result (0: failed); `address` is the texture's 4096-byte header.
extern "C" void VeskaraFontAtlasHook(kit::PPCContext& context, uint32_t address);
extern "C" void VeskaraButtonPromptsFrameHook();

namespace veskara {
// Steps of the frame hook.
void ApplyToFonts(uint32_t style);
void ApplyToSprites(uint32_t style);  // with the sprite lock held
}  // namespace veskara
