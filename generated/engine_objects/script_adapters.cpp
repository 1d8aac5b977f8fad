// What the engine object and the scene object show to scripts: their registrations with the
// binding system and the script binding lists, the four adapters through which engine script
// methods call a member function of their self object, and a scene object's script by key.

#include "engine_base/script_helpers.h"
#include "engine_objects/engine_bindings.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "managers/manager.h"
#include "renderer_base/renderer_settings.h"
#include "scene_objects/scene_object.h"
#include "script_glue/script_binding.h"
#include "script_manager/script_manager.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;

namespace {

// The adapter shape: make the state current, take the member function from the companion
// slot, check argument 1 as self, call the function with self and push its result.
template <uint32_t kPush>
void CallMemberAndPush(kit::PPCContext& ctx, uint8_t* base) {
  kit::Call(ctx, base, SetScriptState_address, ctx.r3.u32);
  const uint32_t slot = kit::CallU32(ctx, base, ScriptGetUpvalueObject_address);
  const uint32_t self = kit::CallU32(ctx, base, ScriptCheckSelf_address);
  const uint32_t result = kit::CallU32(ctx, base, LoadU32(base, slot), self);
  kit::Call(ctx, base, kPush, result);
  ctx.r3.u64 = 1;
}

// Enters one method in list B: its class, the member function copied into its slot, the
// adapter and the name (at most 43 characters).
void AddMethod(kit::PPCContext& ctx, uint8_t* base, uint32_t owner, uint32_t function, uint32_t adapter,
               uint32_t name, bool bounded_copy) {
  const uint32_t record = kit::CallU32(ctx, base, ScriptBindingListB::NewEntry_address);
  if (record == 0) return;
  kit::GuestFrame frame(ctx, base, 8);
  StoreU32(base, frame.Local(0), function);
  kit::Call(ctx, base, Crt::Memcpy_address, LoadU32(base, record + ScriptBindingList::kRecordSlot), frame.Local(0), 4u);
  StoreU32(base, record + ScriptBindingList::kRecordClass, owner);
  StoreU32(base, record + ScriptBindingList::kRecordFunction, adapter);
  constexpr uint32_t kNameSize = 43;
  if (bounded_copy) {
    kit::Call(ctx, base, Crt::StrncpyS_address, record + ScriptBindingList::kRecordName, kNameSize, name, kNameSize);
  } else {
    kit::Call(ctx, base, Crt::StrcpyS_address, record + ScriptBindingList::kRecordName, kNameSize, name);
  }
}

constexpr uint32_t kCurrentBindingTableAddress = 0x8263FCC8;

}  // namespace

KIT_GUEST_BIND(ScriptMemberAdapters::PushString_address, &CallMemberAndPush<ScriptPushString_address>,
               "ScriptCallMemberPushString");
KIT_GUEST_BIND(ScriptMemberAdapters::PushUInt_address, &CallMemberAndPush<ScriptPushUInt_address>,
               "ScriptCallMemberPushUInt");
KIT_GUEST_BIND(ScriptMemberAdapters::PushBool_address, &CallMemberAndPush<ScriptPushBool_address>,
               "ScriptCallMemberPushBool");
KIT_GUEST_BIND(ScriptMemberAdapters::PushObject_address, &CallMemberAndPush<ScriptPushObject_address>,
               "ScriptCallMemberPushObject");

KIT_GUEST_DEFINE(EngineObject::RegisterClassBindings) {
  using B = EngineObjectBindings;
  kit::Call(ctx, base, BindingRecordAdders::AddSixWordRecord_address, LoadU32(base, kCurrentBindingTableAddress),
            B::kFlagsDescriptorAddress, B::kGetFlagsAddress, EngineObject::SetFlags_address, 1u,
            B::kFlagsTextAddress, 0u);
  AddMethod(ctx, base, B::kTypeDescriptorAddress, B::kGetNameAddress, ScriptMemberAdapters::PushString_address,
            B::kNameMethodAddress, true);
  AddMethod(ctx, base, B::kTypeDescriptorAddress, B::kGetIdAddress, ScriptMemberAdapters::PushUInt_address,
            B::kIdMethodAddress, true);
}

KIT_GUEST_DEFINE(RegisterSceneObjectScriptClass) {
  using C = SceneObjectScriptClass;
  kit::Call(ctx, base, BindingRecordAdders::AddSixWordRecord_address, LoadU32(base, kCurrentBindingTableAddress),
            C::kStateNameAddress, C::kGetStateAddress, SceneObject::SetStateFlags_address, 1u, 0u,
            SceneObject::FormatClassText_address);
  AddMethod(ctx, base, C::kAdapterAddress, SceneObject::IsUnderSceneNode_address,
            ScriptMemberAdapters::PushBool_address, C::kUnderSceneNodeNameAddress, false);
  AddMethod(ctx, base, C::kAdapterAddress, C::kGetParentAddress, ScriptMemberAdapters::PushObject_address,
            C::kParentNameAddress, false);
}

KIT_GUEST_DEFINE(SceneObject::FormatClassText) {
  using C = SceneObjectScriptClass;
  kit::CallHostVariadic(ctx, base, &Crt::SprintfS, C::kTextBufferAddress, C::kTextBufferSize, C::kClassTextAddress);
  ctx.r3.u64 = C::kTextBufferAddress;
}

KIT_GUEST_DEFINE(SceneObject::AssignScriptByKey) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t key = ctx.r4.u32;
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t found = frame.Local(0);
  const uint32_t entry_slot = frame.Local(8);
  StoreU32(base, found, 0);
  kit::Call(ctx, base, Manager::FindRef_address, found, ScriptManager::kInstanceAddress, key);
  const uint32_t entry = LoadU32(base, found);
  StoreU32(base, entry_slot, entry);
  if (entry != 0) AddRef(base, entry);
  ReleaseSlot(ctx, base, found);
  constexpr uint32_t kEntryScript = 32;
  const uint32_t script = entry != 0 ? LoadU32(base, entry + kEntryScript) : 0;
  if (script != 0) {
    kit::Call(ctx, base, SceneObject::AttachScript_address, object, script);
  } else if (const uint32_t binding = LoadU32(base, object + SceneObject::kScriptBinding)) {
    kit::Call(ctx, base, ScriptClearSlotFunctionsEntry_address, binding);
    kit::Call(ctx, base, Heap::Free_address, binding);
    StoreU32(base, object + SceneObject::kScriptBinding, 0);
  }
  ReleaseSlot(ctx, base, entry_slot);
}

}  // namespace veskara::guest
