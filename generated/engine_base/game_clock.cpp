#include "engine_base/game_clock.h"

#include "engine_base/platform.h"
#include "engine_objects/engine_object.h"
#include "heap/heap.h"
#include "lists/owned_arrays.h"
#include "managers/manager.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE_CONSTRUCTOR(GameClock) {
  using G = GameClock;
  const uint32_t clock = ctx.r3.u32;
  kit::Call(ctx, base, Platform::Construct_address, clock);
  kit::StoreU32(base, clock, G::kVtableAddress);
  const uint32_t window = clock + G::kWindow;
  kit::StoreU32(base, window + PtrArray::kCapacity, 0);
  kit::StoreU32(base, window + PtrArray::kGrowthStep, G::kInitialWindowStep);
  kit::StoreU32(base, window + PtrArray::kCount, 0);
  kit::StoreU32(base, window + PtrArray::kData, 0);
  kit::StoreU32(base, clock + Manager::kOrdering, static_cast<uint32_t>(G::kOrdering));
  kit::Call(ctx, base, EngineObject::SetName_address, clock, 0xFFFFFFFFu, G::kNameAddress, 0u);
  kit::StoreU8(base, clock + G::kPacing, 0);
  kit::StoreF64(base, clock + G::kMinimumFrame, G::kInitialMinimumFrame.Get(base));
  kit::StoreU32(base, clock + G::kWindowLength, G::kInitialWindowLength);
  kit::StoreU8(base, clock + G::kMeasured, 1);
  const double time = G::kInitialTime.Get(base);
  kit::StoreF64(base, clock + G::kCarried, time);
  kit::StoreF64(base, clock + G::kPreviousUpdate, time);
  kit::StoreF64(base, clock + G::kClock, time);
  kit::StoreF64(base, clock + G::kPacedMaximum, G::kInitialPacedMaximum.Get(base));
  kit::StoreF32(base, clock + G::kFixedFrame, G::kInitialFixedFrame.Get(base));
  kit::StoreF32(base, clock + G::kFrameTime, G::kZero.Get(base));
  kit::StoreU32(base, clock + EngineObject::kFlags,
                kit::LoadU32(base, clock + EngineObject::kFlags) & ~G::kConstructorClearedFlags);
  // The window is reset with its working growth step.
  kit::StoreU32(base, window + PtrArray::kGrowthStep, G::kWindowStep);
  const uint32_t data = kit::LoadU32(base, window + PtrArray::kData);
  if (data != 0) kit::Call(ctx, base, Heap::Free_address, data);
  kit::StoreU32(base, window + PtrArray::kData, 0);
  kit::StoreU32(base, window + PtrArray::kCapacity, 0);
  kit::StoreU32(base, window + PtrArray::kCount, 0);
  kit::StoreF32(base, clock + G::kSmoothTickRate, G::kZero.Get(base));
  kit::StoreF32(base, clock + G::kSmoothRate, G::kZero.Get(base));
  kit::StoreU32(base, clock + G::kWindowNext, 0);
  kit::StoreU32(base, clock + G::kFlagWord272, 1);
  kit::StoreF32(base, clock + G::kMaximumFrame, G::kInitialMaximumFrame.Get(base));
  ctx.r3.u64 = clock;
}

}  // namespace veskara::guest
