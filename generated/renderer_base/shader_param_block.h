#pragma once
// A material pass's record of what it needs from the graphics device besides geometry:
// pixel-shader constants, textures for up to eight samplers, up to two objects that bind
// themselves to a sampler, and a projection record. Applying it writes it all at once.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ShaderParamBlock {
  static constexpr uint32_t kOwnerWord0 = 0;
  static constexpr uint32_t kOwnerFlag4 = 4;  // byte
  static constexpr uint32_t kOwnerWord8 = 8;
  static constexpr uint32_t kSingleCount = 12;
  static constexpr uint32_t kSingles = 16;    // {u16 register, u16 data slot}
  static constexpr uint32_t kQuadCount = 80;
  static constexpr uint32_t kQuads = 84;      // {u16 first register, u16 data slot}
  static constexpr uint32_t kConstantEntrySize = 4;
  static constexpr uint32_t kEntryRegister = 0;  // u16
  static constexpr uint32_t kEntryDataSlot = 2;  // u16
  static constexpr uint32_t kOwnerWord100 = 100;
  static constexpr uint32_t kData = 112;      // 16-byte data slots
  static constexpr uint32_t kDataSlotSize = 16;
  static constexpr uint32_t kTextureCount = 624;
  static constexpr uint32_t kTextures = 628;  // {sampler, holder reference, argument, mode}
  static constexpr uint32_t kTextureEntrySize = 16;
  static constexpr uint32_t kTextureSampler = 0;
  static constexpr uint32_t kTextureHolder = 4;
  static constexpr uint32_t kTextureArgument = 8;
  static constexpr uint32_t kTextureMode = 12;
  static constexpr uint32_t kTextureCapacity = 8;
  static constexpr uint32_t kObjectCount = 756;
  static constexpr uint32_t kObjects = 760;   // {sampler, object reference}
  static constexpr uint32_t kObjectEntrySize = 8;
  static constexpr uint32_t kObjectSampler = 0;
  static constexpr uint32_t kObjectReference = 4;
  static constexpr uint32_t kObjectCapacity = 2;
  static constexpr uint32_t kOwnerWord776 = 776;
  static constexpr uint32_t kOwnerFlag780 = 780;  // byte
  static constexpr uint32_t kProjection = 784;
  static constexpr uint32_t kOwnerFlag816 = 816;  // byte
  static constexpr uint32_t kOwnerWord776Initial = 2;
  // The samplers the fix-ups serve.
  static constexpr uint32_t kScreenSampler = 9;
  static constexpr uint32_t kObjectFixupSampler = 8;
  static constexpr uint32_t kSlotBindToSampler = 8;  // of a sampler-bound object: (object, sampler, 0)
  static constexpr uint32_t kMipFilterBaseMap = 2;
  // The texture a mode entry binds to the screen sampler.
  static constexpr kit::GuestGlobal<uint32_t> kScreenTexture{0x82643B8C};

  KIT_GUEST_CONSTRUCTOR(0x82314238);  // (block)
  KIT_GUEST_DESTRUCTOR(0x823142D0);   // (block)
  KIT_GUEST_METHOD(Apply, 0x82313970);  // (block)
};

// The pixel-constant setters of the render-state cache (the device wrapper of
// RenderStateCache::kInstancePointer).
struct RenderDevice {
  KIT_GUEST_METHOD(SetPixelConstant, 0x82312F80);   // (wrapper, register, 16-byte value)
  KIT_GUEST_METHOD(SetPixelConstants, 0x82312FF0);  // (wrapper, first register, data, count)
};

}  // namespace veskara::guest
