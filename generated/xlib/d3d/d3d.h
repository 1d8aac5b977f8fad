#pragma once
// The console Direct3D library compiled into the game's image: the device fields the game's
// code writes inline, and the library routines it calls. The renderer's observer stands in
// for some of these routines' table entries; the game's code calls them by guest address.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct D3DDevice {
  static constexpr uint32_t kPixelConstantDirty = 0x8;  // u64: bit 63 - register / 4
  static constexpr uint32_t kFetchDirty = 0x18;         // u64: bit 31 - sampler
  static constexpr uint32_t kFetchConstants = 0x400;    // 24 bytes per sampler
  static constexpr uint32_t kFetchConstantSize = 24;
  static constexpr uint32_t kPixelConstants = 0x1700;   // 16 bytes per register
  static constexpr uint32_t kConstantSize = 16;
  // Fields of a texture fetch constant.
  static constexpr uint32_t kFetchClampWord = 0;  // x clamp bits 10-12, y clamp bits 13-15
  static constexpr uint32_t kFetchClampXMask = 0x7u << 10;
  static constexpr uint32_t kFetchClampYMask = 0x7u << 13;
  static constexpr uint32_t kFetchFilterWord = 12;  // word 3: mip filter bits 23-24
  static constexpr uint32_t kFetchMipFilterShift = 23;
  static constexpr uint32_t kFetchMipFilterMask = 0x3u << 23;

  KIT_GUEST_METHOD(SetPixelShaderConstantF, 0x822B7950);   // (device, first, data, count, group mask)
  KIT_GUEST_METHOD(SetTexture, 0x822AC668);                // (device, sampler, texture, fetch-dirty bit)
  KIT_GUEST_METHOD(SetMagFilter, 0x822B3CF8);              // (device, sampler, filter)
  KIT_GUEST_METHOD(SetMinFilter, 0x822B3B70);              // (device, sampler, filter)

  // The fetch-dirty bit of a sampler.
  static constexpr uint64_t FetchDirtyBit(uint32_t sampler) { return uint64_t{1} << (31 - sampler); }
  // The dirty mask of the pixel-constant groups a run of `count` registers from `first`
  // touches (group g at bit 63 - g); runs from register 256 on carry none.
  static uint64_t PixelGroupMask(uint32_t first, uint32_t count);
};

}  // namespace veskara::guest
