// The interface manager's teardown and class entries, its running state, the pending-object
// check and the resets of the shell objects.

#include "object_model/game_ui_manager.h"

#include "app_shell/shell_states.h"
#include "engine_objects/class_accessors.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "object_model/key_list.h"
#include "object_model/state_machine.h"
#include "sound/sound_manager.h"
#include "veskara_pch.h"
#include "world_queries/world_queries.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using G = GameUiManager;

KIT_GUEST_DEFINE_DESTRUCTOR(GameUiManager) {
  const uint32_t manager = ctx.r3.u32;
  for (uint32_t ref = G::kLastRef; ref >= G::kFirstRef; ref -= 4) ReleaseSlot(ctx, base, manager + ref);
  kit::Call(ctx, base, KeyList::Destruct_address, manager + G::kKeyList);
  const uint32_t machine = manager + G::kStateMachine;
  StoreU32(base, machine, StateMachine::kVtableAddress);
  {
    kit::GuestFrame frame(ctx, base, 16);
    const uint32_t empty = frame.Local(0);
    StoreU32(base, empty, 0);
    kit::Call(ctx, base, StateMachine::TakeStateList_address, machine, empty);
  }
  kit::Call(ctx, base, StateMachineBase::Destruct_address, machine);
  ReleaseSlot(ctx, base, manager + G::kPendingScreen);
  ReleaseSlot(ctx, base, manager + G::kCurrentScreen);
  kit::Call(ctx, base, SlotSceneObject::Destruct_address, manager);
  ctx.r3.u64 = manager;
}

KIT_GUEST_DEFINE(GameUiManager::GetRunningState) {
  const uint32_t node = LoadU32(base, ctx.r3.u32 + G::kStateMachine + StateMachine::kCurrent);
  ctx.r3.u64 = node != 0 ? LoadU32(base, node + StateNode::kId) : 0xFFFFFFFF;
}

KIT_GUEST_DEFINE(AnyPendingObjectBusy) {
  using L = PendingObjectList;
  uint32_t busy = 0;
  for (uint32_t node = L::kFirst.Get(base); node != 0; node = LoadU32(base, node + L::kNodeNext)) {
    if (kit::LoadU8(base, node + L::kNodeActive) == 0) continue;
    const uint32_t object = LoadU32(base, node + L::kNodeObject);
    if ((kit::Call(ctx, base, PendingObjectCheck_address, object) & 0xFF) == 0) busy = 1;
  }
  ctx.r3.u64 = busy;
}

KIT_GUEST_DEFINE(ShellObject::ResetSounds) {
  using S = ShellObject;
  const uint32_t shell = ctx.r3.u32;
  kit::Call(ctx, base, SoundInstanceList::StopAll_address, shell + S::kSounds, 1u);
  kit::StoreF32(base, shell + S::kFloat8344, S::kFloat8344Initial.Get(base));
  kit::StoreF32(base, shell + S::kFloat8340, S::kFloat8340Initial.Get(base));
  kit::StoreF32(base, shell + S::kFloat8336, 0.0f);
}

KIT_GUEST_DEFINE(ShellObject::ReleaseTargets) {
  using S = ShellObject;
  const uint32_t shell = ctx.r3.u32;
  kit::Call(ctx, base, RefPtr::Assign_address, shell + S::kTarget3716, 0u);
  kit::Call(ctx, base, RefPtr::Assign_address, shell + S::kTarget3720, 0u);
  StoreU32(base, shell + S::kWord3724, 0);
}

KIT_GUEST_BIND(GetWord1008_address, &ReturnWordAtOffset<1008>, "GetWord1008");
KIT_GUEST_BIND(G::GetClassInfo_address, &ReturnConstant<G::kClassInfoAddress>, "GameUiManager::GetClassInfo");
KIT_GUEST_BIND(G::GetClassInfoHead_address, &ReturnWordAt<G::kClassInfoAddress>, "GameUiManager::GetClassInfoHead");
KIT_GUEST_BIND(G::GetStaticWord_address, &ReturnWordAt<0x826AB6D0>, "GameUiManager::GetStaticWord");
KIT_GUEST_BIND(G::GetTypeOfInterface_address, &ReturnConstant<G::kTypeDescriptorAddress>,
               "GameUiManager::GetTypeOfInterface");
KIT_GUEST_BIND(G::DestroyFromInterface_address, (&ContinueFromSecondaryBase<108, G::Destroy_address>),
               "GameUiManager::DestroyFromInterface");
KIT_GUEST_BIND(G::DestroyFromLink_address, (&ContinueFromSecondaryBase<120, G::Destroy_address>),
               "GameUiManager::DestroyFromLink");
KIT_GUEST_BIND(G::ScriptLinkOperationFromLink_address,
               (&ContinueFromSecondaryBase<120, ShellScriptLinkOperation_address>),
               "GameUiManager::ScriptLinkOperationFromLink");

}  // namespace veskara::guest
