// The interface manager's lookup through the registry and the class records of the game's
// manager singletons.

#include "object_model/game_managers.h"

#include "engine_objects/class_accessors.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "managers/manager.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(GetGameUiManager) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t registry = ctx.r4.u32;
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t temporary = frame.Local(0);
  // The lookup's first argument is the result slot, the registry second.
  kit::Call(ctx, base, kit::VirtualFunction(base, registry, Registry::kSlotLookupById), temporary, registry,
            Registry::kGameUiManagerId);
  const uint32_t manager = kit::LoadU32(base, temporary);
  kit::StoreU32(base, slot, manager);  // constructed, not assigned: nothing is released there
  if (manager != 0) {
    AddRef(base, manager);
    ReleaseRef(ctx, base, manager);
  }
  ctx.r3.u64 = slot;
}

KIT_GUEST_DEFINE_DESTRUCTOR(GameManagerBase) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  kit::StoreU32(base, object, GameManagerBase::kVtableAddress);
  kit::Call(ctx, base, Manager::Destruct_address, object);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, object);
  ctx.r3.u64 = object;
}

using G = GameManagerBase;
KIT_GUEST_BIND(G::GetType_address, &ReturnConstant<G::kTypeDescriptorAddress>, "GameManagerBase::GetType");
KIT_GUEST_BIND(G::GetClassInfo_address, &ReturnConstant<G::kClassInfoAddress>, "GameManagerBase::GetClassInfo");
KIT_GUEST_BIND(G::GetClassInfoHead_address, &ReturnWordAt<G::kClassInfoAddress>, "GameManagerBase::GetClassInfoHead");
KIT_GUEST_BIND(G::GetStaticWordA_address, &ReturnWordAt<0x826ABB4C>, "GameManagerBase::GetStaticWordA");
KIT_GUEST_BIND(G::GetStaticWordB_address, &ReturnWordAt<0x826ABB54>, "GameManagerBase::GetStaticWordB");
KIT_GUEST_BIND(G::GetStaticWordC_address, &ReturnWordAt<0x826ABB50>, "GameManagerBase::GetStaticWordC");

using P = ProgressManager;
KIT_GUEST_BIND(P::GetType_address, &ReturnConstant<P::kTypeDescriptorAddress>, "ProgressManager::GetType");
KIT_GUEST_BIND(P::GetClassInfo_address, &ReturnConstant<P::kClassInfoAddress>, "ProgressManager::GetClassInfo");
KIT_GUEST_BIND(P::GetClassInfoHead_address, &ReturnWordAt<P::kClassInfoAddress>, "ProgressManager::GetClassInfoHead");
KIT_GUEST_BIND(P::GetStaticWordA_address, &ReturnWordAt<0x826AB6D8>, "ProgressManager::GetStaticWordA");
KIT_GUEST_BIND(P::GetStaticWordB_address, &ReturnWordAt<0x826AB6E0>, "ProgressManager::GetStaticWordB");
KIT_GUEST_BIND(P::GetStaticWordC_address, &ReturnWordAt<0x826AB6DC>, "ProgressManager::GetStaticWordC");

}  // namespace veskara::guest
