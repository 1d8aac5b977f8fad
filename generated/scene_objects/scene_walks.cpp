// The per-frame walks of the scene tree: the update walk in its recursive and handle-table
// forms, the pass-light walk of the view code, and the render-matrix product.

#include <vector>

#include "kit/logging.h"
#include "game_renderer/view_math.h"
#include "scene_draw/handle_table_iterator.h"
#include "scene_objects/scene_object.h"
#include "scene_objects/scene_support.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using S = SceneObject;
using scene::Flags;
using scene::State;
using scene::Word;

namespace {

// Handle-table entry words.
constexpr uint32_t kEntrySpan = 0;
constexpr uint32_t kEntryFlags = 4;
constexpr uint32_t kEntryState = 8;
constexpr uint32_t kEntryObject = 12;
// The console's walk kept 35 pending post-children objects; ours grows past that.
constexpr size_t kConsolePostStack = 35;

uint32_t SpanBytes(const uint8_t* base, uint32_t entry) {
  return (LoadU32(base, entry + kEntrySpan) * 2) & ~0xFu;
}

// effective rate = local rate x the parent's effective rate, in single precision.
void UpdateRate(uint8_t* base, uint32_t object) {
  const uint32_t parent = Word(base, object, S::kParent);
  if (parent == 0) return;
  const float rate = kit::LoadF32(base, object + S::kLocalRate) * kit::LoadF32(base, parent + S::kEffectiveRate);
  kit::StoreF32(base, object + S::kEffectiveRate, rate);
}

void FrameUpdate(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::CallVirtual(ctx, base, object, S::kSlotUpdate);
  scene::RaiseEvent(ctx, base, object, S::kEventUpdate);
}

}  // namespace

KIT_GUEST_DEFINE(SceneObject::UpdateRecursive) {
  const uint32_t mask = ctx.r4.u32;
  for (uint32_t o = ctx.r3.u32; o != 0; o = Word(base, o, S::kNextSibling)) {
    if ((Flags(base, o) & mask) != mask) continue;
    UpdateRate(base, o);
    if (Flags(base, o) & S::kFlagFrameUpdate) FrameUpdate(ctx, base, o);
    const uint32_t first = Word(base, o, S::kFirstChild);
    if ((State(base, o) & S::kStateDescend) && first != 0) {
      kit::Call(ctx, base, S::UpdateRecursive_address, first, mask);
    }
    if (State(base, o) & S::kStatePostChildren) kit::CallVirtual(ctx, base, o, S::kSlotPostChildren);
  }
}

KIT_GUEST_DEFINE(SceneObject::UpdateByHandles) {
  const uint32_t start = ctx.r3.u32;
  const uint32_t mask = ctx.r4.u32;
  kit::GuestFrame frame(ctx, base, HandleTableIterator::kSize);
  const uint32_t iterator = frame.Local(0);
  kit::Call(ctx, base, HandleTableIterator::Init_address, iterator, start);
  uint32_t current = LoadU32(base, iterator + HandleTableIterator::kCurrent);
  const uint32_t end = LoadU32(base, iterator + HandleTableIterator::kEnd);
  struct Pending {
    uint32_t end;
    uint32_t object;
  };
  std::vector<Pending> pending;
  bool reported_depth = false;
  while (current < end) {
    const uint32_t span = SpanBytes(base, current);
    uint32_t next = current + span;
    const uint32_t flags = LoadU32(base, current + kEntryFlags);
    if ((flags & mask) == mask) {
      const uint32_t o = LoadU32(base, current + kEntryObject);
      const uint32_t state = LoadU32(base, current + kEntryState);
      if ((flags & S::kFlagFrameUpdate) || (state & S::kStatePostChildren)) UpdateRate(base, o);
      if (LoadU32(base, current + kEntryFlags) & S::kFlagFrameUpdate) FrameUpdate(ctx, base, o);
      if (state & S::kStatePostChildren) {
        pending.push_back({current + span, o});
        if (pending.size() > kConsolePostStack && !reported_depth) {
          reported_depth = true;
          KIT_LOG_CORE(spdlog::level::warn,
                       "[scene] More than {} nested objects wait for their post-children update; "
                       "the walk keeps them all",
                       kConsolePostStack);
        }
      }
      if (state & S::kStateDescend) next = current + EngineObject::kHandleEntrySize;
    }
    while (!pending.empty() && pending.back().end <= next) {
      const uint32_t o = pending.back().object;
      pending.pop_back();
      kit::CallVirtual(ctx, base, o, S::kSlotPostChildren);
    }
    current = next;
  }
}

namespace {

struct PassLights {
  static constexpr uint32_t kCountAddress = 0x82643B40;
  static constexpr uint32_t kRecordsAddress = 0x82643B44;
  static constexpr uint32_t kRecordSize = 256;
  static constexpr uint32_t kInsideMaskAddress = 0x8267A14C;
  static constexpr uint32_t kReachedMaskAddress = 0x8267A148;
  static constexpr uint32_t kPassSelectAddress = 0x8265F298;
};
// Render record (TransformBlock) words the pass-light walk reads.
constexpr uint32_t kBounds = 160;
constexpr uint32_t kRenderFlags = 288;  // u16
constexpr uint32_t kBlockFlags = 328;
constexpr uint32_t kBlockTestsLights = 0x04000000;
constexpr uint16_t kRenderTakesPart = 0x20;
constexpr uint16_t kRenderSelectedPass = 0x400;
constexpr uint16_t kRenderOtherPass = 0x2000;

}  // namespace

KIT_GUEST_DEFINE(SceneObject::CollectPassLightWork) {
  const uint32_t o = ctx.r3.u32;
  const uint32_t mask = ctx.r4.u32;
  uint32_t lights = ctx.r5.u32;
  if ((Flags(base, o) & mask) != mask) return;
  const uint32_t r = Word(base, o, S::kRenderRecord);
  const uint32_t count = LoadU32(base, PassLights::kCountAddress);
  uint32_t newly_inside = 0;
  if (r != 0 && (LoadU32(base, r + kBlockFlags) & kBlockTestsLights) && count != 0) {
    const uint32_t records = LoadU32(base, PassLights::kRecordsAddress);
    for (uint32_t i = 0; i < count && i < 32; ++i) {
      const uint32_t bit = 1u << i;
      if (!(lights & bit) || (LoadU32(base, PassLights::kInsideMaskAddress) & bit)) continue;
      const int32_t result = static_cast<int32_t>(
          kit::Call(ctx, base, ViewFrustum::TestBounds_address, r + kBounds, records + PassLights::kRecordSize * i));
      if (result == -1) newly_inside |= bit;
      if (result == 0) lights &= ~bit;
    }
  }
  if (lights == 0) return;
  const uint32_t inside_before = LoadU32(base, PassLights::kInsideMaskAddress);
  if (newly_inside != 0) StoreU32(base, PassLights::kInsideMaskAddress, inside_before | newly_inside);
  if (r != 0) {
    const uint16_t render = kit::LoadU16(base, r + kRenderFlags);
    if (render & kRenderTakesPart) {
      StoreU32(base, PassLights::kReachedMaskAddress, lights);
      const bool selected = kit::LoadU8(base, PassLights::kPassSelectAddress) != 0
                                ? (render & kRenderSelectedPass) != 0
                                : (render & kRenderOtherPass) == 0;
      if ((Flags(base, o) & S::kFlagVisible) && selected) kit::CallVirtual(ctx, base, o, S::kSlotDraw);
    }
  }
  if (State(base, o) & S::kStateLightDescend) {
    scene::ForEachChild(base, o, [&](uint32_t child) {
      kit::Call(ctx, base, S::CollectPassLightWork_address, child, mask, lights);
    });
  }
  if (newly_inside != 0) StoreU32(base, PassLights::kInsideMaskAddress, inside_before);
}

KIT_GUEST_DEFINE(SceneObject::ComputeRenderMatrices) {
  const uint32_t r = Word(base, ctx.r3.u32, S::kRenderRecord);
  constexpr uint32_t kLeft = 64;
  constexpr uint32_t kHeldMatrix = 128;
  scene::MultiplyMatrices(base, r, r + kLeft, ctx.r4.u32 + kHeldMatrix);
}

}  // namespace veskara::guest
