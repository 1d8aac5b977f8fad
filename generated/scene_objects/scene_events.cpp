// Deactivation, the subtree markers, removal from the scene and script bindings.

#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "scene/scene.h"
#include "scene_objects/scene_object.h"
#include "scene_objects/scene_support.h"
#include "script_manager/script_manager.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::StoreU32;
using S = SceneObject;
using scene::State;
using scene::Word;

KIT_GUEST_DEFINE(SceneObject::Deactivate) {
  const uint32_t object = ctx.r3.u32;
  scene::SetStateBits(base, object, S::kStateDeactivated);
  for (uint32_t child = Word(base, object, S::kFirstChild); child != 0;) {
    const uint32_t next = Word(base, child, S::kNextSibling);
    kit::CallVirtual(ctx, base, child, S::kSlotDeactivate);
    child = next;
  }
  scene::RaiseEvent(ctx, base, object, S::kEventDeactivated);
}

namespace {

// Sets `mark` on the object and its subtree, stopping at objects that carry `stop`.
void MarkSubtree(uint8_t* base, uint32_t object, uint32_t stop, uint32_t mark) {
  if (State(base, object) & stop) return;
  scene::SetStateBits(base, object, mark);
  scene::ForEachChild(base, object, [&](uint32_t child) { MarkSubtree(base, child, stop, mark); });
}

// Frees the object's binding, when it has one.
void DropBinding(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  const uint32_t binding = Word(base, object, S::kScriptBinding);
  if (binding == 0) return;
  kit::Call(ctx, base, ScriptClearSlotFunctionsEntry_address, binding);
  kit::Call(ctx, base, Heap::Free_address, binding);
  StoreU32(base, object + S::kScriptBinding, 0);
}

// Gives the object a new binding (raising event 1) or, without one, takes its binding away.
void TakeBinding(kit::PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t binding) {
  DropBinding(ctx, base, object);
  if (binding == 0) return;
  StoreU32(base, object + S::kScriptBinding, binding);
  scene::RaiseEvent(ctx, base, object, S::kEventAttached);
}

}  // namespace

KIT_GUEST_DEFINE(SceneObject::MarkPendingMove) {
  MarkSubtree(base, ctx.r3.u32, S::kStateDeactivated, S::kStatePendingMove);
}

KIT_GUEST_DEFINE(SceneObject::MarkPendingDeactivate) {
  MarkSubtree(base, ctx.r3.u32, S::kStatePendingMove, S::kStateDeactivated);
}

KIT_GUEST_DEFINE(RemoveFromScene) {
  const uint32_t object = ctx.r3.u32;
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t slot = frame.Local(0);
  AddRef(base, object);
  StoreU32(base, slot, object);
  const bool linked = static_cast<uint8_t>(kit::Call(ctx, base, Scene::FindPendingLink_address, Scene::kAddress, slot)) != 0;
  ReleaseSlot(ctx, base, slot);
  if (linked) {
    AddRef(base, object);
    StoreU32(base, slot, object);
    kit::Call(ctx, base, Scene::QueueDeactivate_address, Scene::kAddress, slot);
    ReleaseSlot(ctx, base, slot);
    return;
  }
  kit::Call(ctx, base, S::Detach_address, object);
  ctx.r3.u64 = kit::CallVirtual(ctx, base, object, S::kSlotDeactivate);
}

KIT_GUEST_DEFINE(SceneObject::AttachScript) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t script = ctx.r4.u32;
  uint32_t binding = 0;
  if (script != 0) {
    binding = kit::CallU32(ctx, base, ScriptManager::CreateBinding_address,
                                              ScriptManager::kInstanceAddress, script, object);
  }
  TakeBinding(ctx, base, object, binding);
}

KIT_GUEST_DEFINE(SceneObject::AttachScriptWithArgument) {
  const auto [object, first, second] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  uint32_t binding = 0;
  if (second != 0) {
    binding = kit::CallU32(ctx, base, ScriptManager::CreateScriptBinding_address,
                                              ScriptManager::kInstanceAddress, first, second, object);
  }
  TakeBinding(ctx, base, object, binding);
}

KIT_GUEST_DEFINE(SceneObject::NotifyChildrenScript) {
  scene::ForEachChild(base, ctx.r3.u32, [&](uint32_t child) {
    scene::RaiseEvent(ctx, base, child, S::kEventPlacement);
    kit::CallVirtual(ctx, base, child, S::kSlotPlacement);
  });
}

KIT_GUEST_DEFINE(SceneObject::NotifyChildrenRemoved) {
  scene::ForEachChild(base, ctx.r3.u32, [&](uint32_t child) {
    scene::RaiseEvent(ctx, base, child, S::kEventRemoved);
    kit::CallVirtual(ctx, base, child, S::kSlotRemoved);
  });
}

}  // namespace veskara::guest
