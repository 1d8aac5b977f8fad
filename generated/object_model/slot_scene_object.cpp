// The interface manager's two layers: the slot-holding scene object and the manager built on
// it, their construction, destruction, the manager's heap factory and their class records.

#include "engine_objects/class_accessors.h"
#include "engine_objects/managed_creators.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "object_model/game_ui_manager.h"
#include "object_model/key_list.h"
#include "object_model/scripted_scene_object.h"
#include "object_model/state_machine.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using S = SlotSceneObject;
using G = GameUiManager;

namespace {

void StoreTables(uint8_t* base, uint32_t object, uint32_t primary, uint32_t interface, uint32_t link) {
  StoreU32(base, object, primary);
  StoreU32(base, object + ScriptedSceneObject::kInterface, interface);
  StoreU32(base, object + ScriptedSceneObject::kLink, link);
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(SlotSceneObject) {
  const uint32_t object = ctx.r3.u32;
  kit::Call(ctx, base, ScriptedSceneObject::Construct_address, object);
  StoreTables(base, object, S::kVtableAddress, S::kInterfaceVtableAddress, S::kLinkVtableAddress);
  for (uint32_t i = 0; i < S::kSlotCount; ++i) StoreU32(base, object + S::kSlots + 4 * i, 0);
  StoreU32(base, object + S::kIdA, 0xFFFFFFFF);
  StoreU32(base, object + S::kIdB, 0xFFFFFFFF);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE_DESTRUCTOR(SlotSceneObject) {
  const uint32_t object = ctx.r3.u32;
  for (uint32_t i = S::kSlotCount; i-- > 0;) ReleaseSlot(ctx, base, object + S::kSlots + 4 * i);
  DestroyScriptedSceneObjectPart(ctx, base, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(SlotSceneObject::Destroy) { RunDeletingDestructor(ctx, base, S::Destruct_address); }
KIT_GUEST_BIND(S::DestroyFromInterface_address, (&ContinueFromSecondaryBase<108, S::Destroy_address>),
               "SlotSceneObject::DestroyFromInterface");
KIT_GUEST_BIND(S::DestroyFromLink_address, (&ContinueFromSecondaryBase<120, S::Destroy_address>),
               "SlotSceneObject::DestroyFromLink");
KIT_GUEST_BIND(S::ResetStateFromLink_address, (&ContinueFromSecondaryBase<120, S::ResetState_address>),
               "SlotSceneObject::ResetStateFromLink");

KIT_GUEST_DEFINE(SlotSceneObject::ResetState) {
  const uint32_t object = ctx.r3.u32;
  StoreU32(base, object + S::kWord220, 0);
  kit::StoreU8(base, object + S::kByte224, 0);
  kit::StoreU8(base, object + S::kResumeFlag, 1);
  ctx.r3.u64 = 1;
}

KIT_GUEST_BIND(S::GetType_address, &ReturnConstant<S::kTypeDescriptorAddress>, "SlotSceneObject::GetType");
KIT_GUEST_BIND(S::GetTypeOfInterface_address, &ReturnConstant<S::kTypeDescriptorAddress>,
               "SlotSceneObject::GetTypeOfInterface");
KIT_GUEST_BIND(S::GetClassInfo_address, &ReturnConstant<S::kClassInfoAddress>, "SlotSceneObject::GetClassInfo");
KIT_GUEST_BIND(S::GetClassInfoHead_address, &ReturnWordAt<S::kClassInfoAddress>, "SlotSceneObject::GetClassInfoHead");
KIT_GUEST_BIND(S::GetStaticWord_address, &ReturnWordAt<S::kStaticWordAddress>, "SlotSceneObject::GetStaticWord");
KIT_GUEST_BIND(G::GetType_address, &ReturnConstant<G::kTypeDescriptorAddress>, "GameUiManager::GetType");

KIT_GUEST_DEFINE_CONSTRUCTOR(GameUiManager) {
  const uint32_t manager = ctx.r3.u32;
  kit::Call(ctx, base, S::Construct_address, manager);
  StoreTables(base, manager, G::kVtableAddress, G::kInterfaceVtableAddress, G::kLinkVtableAddress);
  StoreU32(base, manager + G::kCurrentScreen, 0);
  StoreU32(base, manager + G::kPendingScreen, 0);
  kit::Call(ctx, base, StateMachine::Construct_address, manager + G::kStateMachine);
  StoreU32(base, manager + G::kStateMachine, G::kStateMachineVtableAddress);
  StoreU32(base, manager + G::kKeyList, KeyList::kVtableAddress);
  for (uint32_t w = 4; w < KeyList::kSize; w += 4) StoreU32(base, manager + G::kKeyList + w, 0);
  for (uint32_t ref = G::kFirstRef; ref <= G::kLastRef; ref += 4) StoreU32(base, manager + ref, 0);
  for (uint32_t w : {G::kWord384, G::kWord380, G::kExitAlternative}) StoreU32(base, manager + w, 0xFFFFFFFF);
  ctx.r3.u64 = manager;
}

KIT_GUEST_DEFINE(GameUiManager::Create) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t manager = kit::CallU32(ctx, base, Heap::Alloc_address, G::kSize, 0u);
  if (manager != 0) kit::Call(ctx, base, G::Construct_address, manager);
  StoreU32(base, slot, manager);
  if (manager != 0) AddRef(base, manager);
  ctx.r3.u64 = slot;
}

KIT_GUEST_DEFINE(GameUiManager::Destroy) { RunDeletingDestructor(ctx, base, G::Destruct_address); }

}  // namespace veskara::guest
