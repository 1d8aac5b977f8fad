#pragma once
// The render-state cache: the game's wrapper of the console Direct3D device, which remembers the
// states it set so that a repeated set costs nothing.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct RenderStateCache {
  // The one cache of the game (its word +116 is the console Direct3D device).
  static constexpr kit::GuestGlobal<uint32_t> kInstancePointer{0x825BE2E8};
  static constexpr uint32_t kDevice = 116;  // the console Direct3D device

  // (cache): no texture on samplers 0..19, no stream sources, no indices.
  KIT_GUEST_METHOD(UnbindAll, 0x823F4D30);
};

}  // namespace veskara::guest
