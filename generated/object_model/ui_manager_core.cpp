// The interface manager's visibility modes and layer suppression, the object interface widgets
// attach to, and the manager's creation when none exists.

#include "asset_registry/asset_registry.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "engine_services/engine_services.h"
#include "managers/resource.h"
#include "movies/player_set.h"
#include "object_model/game_managers.h"
#include "object_model/game_ui_manager.h"
#include "object_model/ui_manager_ref.h"
#include "scene/scene.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using G = GameUiManager;

namespace {

constexpr uint32_t kManagerResource = 0xC1000148;
constexpr uint32_t kManagerObjectId = 0xD4000046;
constexpr uint32_t kSlotResourceObject = 18;
constexpr uint32_t kSlotInstantiate = 16;

void ChangeFlags(kit::PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t bits, bool set) {
  const uint32_t flags = LoadU32(base, object + EngineObject::kFlags);
  StoreU32(base, object + EngineObject::kFlags, set ? flags | bits : flags & ~bits);
  kit::Call(ctx, base, EngineObject::SyncHandleFlags_address, object);
}

void ChangeState(kit::PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t bits, bool set) {
  const uint32_t state = LoadU32(base, object + EngineObject::kState);
  StoreU32(base, object + EngineObject::kState, set ? state | bits : state & ~bits);
  kit::Call(ctx, base, EngineObject::SyncHandleState_address, object);
}

// Hidden while the visible mode is off: flag 0x200 and the state bits.
void ApplyVisibleMode(kit::PPCContext& ctx, uint8_t* base, uint32_t element, uint32_t state_bits, bool visible) {
  if (element == 0) return;
  ChangeFlags(ctx, base, element, G::kElementFlagHidden, !visible);
  ChangeState(ctx, base, element, state_bits, !visible);
}

void SetEntityModes(uint8_t* base, uint32_t bit, bool set) {
  for (uint32_t i = 0; i < LoadU32(base, PlayerSet::kAddress + PlayerSet::kEntityCount); ++i) {
    const uint32_t entity = LoadU32(base, PlayerSet::kAddress + PlayerSet::kEntities + 4 * i);
    const uint32_t modes = LoadU32(base, entity + PlayerSet::kEntityModeBits);
    StoreU32(base, entity + PlayerSet::kEntityModeBits, set ? modes | bit : modes & ~bit);
    PlayerSet::kModesChanged.Set(base, 1);
  }
}

}  // namespace

KIT_GUEST_DEFINE(GameUiManager::SetVisible) {
  const auto [manager, visible, unused, include_shared] = kit::Args<uint32_t, bool, uint32_t, bool>(ctx, base);
  (void)unused;
  kit::StoreU8(base, manager + G::kVisible, visible ? 1 : 0);
  ApplyVisibleMode(ctx, base, LoadU32(base, manager + G::kRootLayer), G::kElementStateHiddenRoot, visible);
  ApplyVisibleMode(ctx, base, LoadU32(base, manager + G::kOverlayLayer), G::kElementStateHiddenOverlay, visible);
  const uint32_t shared = G::kSharedElement.Get(base);
  if (shared != 0 && include_shared) {
    AddRef(base, shared);
    ChangeFlags(ctx, base, shared, G::kElementFlagHidden, !visible);
    ReleaseRef(ctx, base, shared);
    AddRef(base, shared);
    ChangeState(ctx, base, shared, G::kElementStateHiddenOverlay, !visible);
    ReleaseRef(ctx, base, shared);
  }
  const uint32_t services = EngineServices::kAddress + EngineServices::kFlags;
  const uint32_t flags = LoadU32(base, services);
  StoreU32(base, services, visible ? flags | EngineServices::kFlagSkipUpdate : flags & ~EngineServices::kFlagSkipUpdate);
  kit::StoreU8(base, G::kCameraSystemVisible, visible ? 1 : 0);
  SetEntityModes(base, PlayerSet::kModeInterfaceVisible, visible);
}

KIT_GUEST_DEFINE(GameUiManager::SetSuppressed) {
  const uint32_t manager = ctx.r3.u32;
  const bool suppressed = ctx.r4.u8 != 0;
  for (uint32_t layer : {LoadU32(base, manager + G::kRootLayer), LoadU32(base, manager + G::kOverlayLayer)}) {
    if (layer == 0) continue;
    ChangeFlags(ctx, base, layer, G::kElementFlagShown, !suppressed);
    ChangeState(ctx, base, layer, G::kElementStateShown, !suppressed);
  }
  const uint32_t first = kit::CallU32(ctx, base, GetSequenceSingleton_address);
  const uint32_t modes = LoadU32(base, first + PlayerSet::kEntityModeBits);
  StoreU32(base, first + PlayerSet::kEntityModeBits,
           suppressed ? modes & ~PlayerSet::kModeNotSuppressed : modes | PlayerSet::kModeNotSuppressed);
  PlayerSet::kModesChanged.Set(base, 1);
}

KIT_GUEST_DEFINE(GetInterfaceRoot) {
  const uint32_t out = ctx.r3.u32;
  uint32_t root = 0;
  {
    UiManagerRef ui(ctx, base);
    if (ui.get() == 0) {
      root = LoadU32(base, Scene::kAddress + Scene::kRoot);
    } else {
      root = LoadU32(base, ui.get() + G::kRootLayer);
      if (root == 0) root = LoadU32(base, ui.get() + G::kFallbackRoot);
    }
    StoreU32(base, out, root);
    if (root != 0) AddRef(base, root);
  }
  ctx.r3.u64 = out;
}

KIT_GUEST_DEFINE(GetOrCreateGameUiManager) {
  const uint32_t out = ctx.r3.u32;
  StoreU32(base, out, 0);
  kit::Call(ctx, base, GetGameUiManager_address, out, Registry::kAddress);
  const uint32_t manager = LoadU32(base, out);
  if (manager != 0 && (LoadU32(base, manager + EngineObject::kState) & G::kStateGoingAway) == 0) {
    ctx.r3.u64 = out;
    return;
  }
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t resource_slot = frame.Local(0);
  const uint32_t object_slot = frame.Local(4);
  const uint32_t made_slot = frame.Local(8);
  for (uint32_t s : {resource_slot, object_slot, made_slot}) StoreU32(base, s, 0);
  kit::Call(ctx, base, GetResource_address, resource_slot, kManagerResource);
  const uint32_t resource = LoadU32(base, resource_slot);
  if (resource != 0) {
    kit::Call(ctx, base, AssetRegistry::AcquireNow_address, AssetRegistry::kAddress,
              static_cast<uint64_t>(kManagerResource) << 32 | 0xFFFFFFFFu, 1u);
    // Both virtual calls take the out slot first: (out, object, ...).
    kit::Call(ctx, base, kit::VirtualFunction(base, resource, kSlotResourceObject), object_slot, resource,
              kManagerObjectId);
    const uint32_t object = LoadU32(base, object_slot);
    if (object != 0) {
      kit::Call(ctx, base, kit::VirtualFunction(base, object, kSlotInstantiate), made_slot, object, 0xFFFFFFFFu, 0u, 0u);
      kit::Call(ctx, base, RefPtr::CopyAssign_address, out, made_slot);
    }
  }
  for (uint32_t s : {made_slot, object_slot, resource_slot}) ReleaseSlot(ctx, base, s);
  ctx.r3.u64 = out;
}

}  // namespace veskara::guest
