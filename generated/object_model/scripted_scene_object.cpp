// Construction and destruction of the scripted scene object's levels, its small virtual
// operations and the 188-byte class.

#include "object_model/scripted_scene_object.h"

#include "engine_objects/class_accessors.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "scene_objects/scene_object.h"
#include "scripted_entities/script_link.h"
#include "ui_links/ref_link_list.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::StoreU32;
using S = ScriptedSceneObject;

namespace {
void StoreTables(uint8_t* base, uint32_t object, uint32_t primary, uint32_t interface, uint32_t link) {
  StoreU32(base, object, primary);
  StoreU32(base, object + S::kInterface, interface);
  StoreU32(base, object + S::kLink, link);
}
}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(ScriptedSceneObject) {
  const uint32_t object = ctx.r3.u32;
  kit::Call(ctx, base, SceneObject::Construct_address, object);
  StoreU32(base, object + S::kInterface, ScriptedSceneInterface::kVtableAddress);
  StoreU32(base, object + S::kLink, ScriptLink::kBaseVtableAddress);
  for (uint32_t field : {S::kLinkRefList, S::kLinkWord136, S::kLinkWord152, S::kLinkWord156, S::kLinkWord160,
                         S::kLinkWord164, S::kLinkWord168, S::kLinkWord176, S::kLinkWord180, S::kWord184}) {
    StoreU32(base, object + field, 0);
  }
  StoreU32(base, object + S::kLinkOwner, object);
  StoreU32(base, object + S::kLinkWord132, S::kInitialWord132);
  StoreU32(base, object + S::kLinkWord140, 0xFFFFFFFF);
  StoreU32(base, object + S::kLinkWord144, 0xFFFFFFFF);
  StoreU32(base, object + S::kLinkWord172, S::kInitialWord172);
  StoreTables(base, object, S::kVtableAddress, S::kInterfaceVtableAddress, S::kLinkVtableAddress);
  ctx.r3.u64 = object;
}

void DestroyScriptedSceneObjectPart(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  StoreTables(base, object, S::kVtableAddress, S::kInterfaceVtableAddress, S::kLinkVtableAddress);
  kit::Call(ctx, base, RefLinkList::Clear_address, object + S::kLinkRefList);
  kit::Call(ctx, base, ScriptedSceneObjectVariant::Destruct_address, object);
}

KIT_GUEST_DEFINE_DESTRUCTOR(ScriptedSceneObjectVariant) {
  using V = ScriptedSceneObjectVariant;
  using B = ScriptedSceneObjectBase;
  const uint32_t object = ctx.r3.u32;
  StoreTables(base, object, V::kVtableAddress, V::kInterfaceVtableAddress, V::kLinkVtableAddress);
  kit::Call(ctx, base, ScriptLink::Destruct_address, object + S::kLink);
  StoreU32(base, object, B::kVtableAddress);
  StoreU32(base, object + S::kInterface, B::kInterfaceVtableAddress);
  StoreU32(base, object + S::kInterface, ScriptedSceneInterface::kVtableAddress);
  kit::StoreU8(base, object + S::kInterfaceByte, 0);
  kit::Call(ctx, base, SceneObject::Destruct_address, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(ScriptedSceneObjectVariant::Destroy) {
  RunDeletingDestructor(ctx, base, ScriptedSceneObjectVariant::Destruct_address);
}

KIT_GUEST_DEFINE(ScriptedSceneObjectVariant::Deactivate) {
  const uint32_t object = ctx.r3.u32;
  kit::Call(ctx, base, ScriptLink::Teardown_address, object + S::kLink);
  kit::Call(ctx, base, SceneObject::Deactivate_address, object);
}

KIT_GUEST_DEFINE(ScriptedSceneObjectVariant::ForwardSlot3) {
  kit::Call(ctx, base, kit::VirtualFunction(base, ctx.r3.u32, S::kSlotForwarded));
}

KIT_GUEST_DEFINE(ScriptedSceneObjectBase::Destroy) {
  using B = ScriptedSceneObjectBase;
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, object, B::kVtableAddress);
  StoreU32(base, object + S::kInterface, B::kInterfaceVtableAddress);
  kit::StoreU8(base, object + S::kInterfaceByte, 0);
  kit::Call(ctx, base, SceneObject::Destruct_address, object);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(ScriptedSceneInterface::Destroy) {
  const uint32_t interface = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, interface, ScriptedSceneInterface::kVtableAddress);
  kit::StoreU8(base, interface + ScriptedSceneInterface::kByte, 0);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, interface);
  ctx.r3.u64 = interface;
}

KIT_GUEST_DEFINE_CONSTRUCTOR(ScriptedSceneObject188) {
  using O = ScriptedSceneObject188;
  const uint32_t object = ctx.r3.u32;
  kit::Call(ctx, base, S::Construct_address, object);
  StoreTables(base, object, O::kVtableAddress, O::kInterfaceVtableAddress, S::kLinkVtableAddress);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(ScriptedSceneObject188::Create) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t block = kit::CallU32(ctx, base, Heap::Alloc_address, ScriptedSceneObject188::kSize, 0u);
  if (block != 0) kit::Call(ctx, base, ScriptedSceneObject188::Construct_address, block);
  StoreU32(base, slot, block);
  if (block != 0) AddRef(base, block);
  ctx.r3.u64 = slot;
}

// Field accessors.
KIT_GUEST_DEFINE(ScriptedSceneObject::GetId) { ctx.r3.u64 = kit::LoadU32(base, ctx.r3.u32 + SceneObject::kHash); }
KIT_GUEST_DEFINE(ScriptedSceneObject::HasWord144) {
  ctx.r3.u64 = kit::LoadU32(base, ctx.r3.u32 + S::kLinkWord144) != 0 ? 1 : 0;
}
KIT_GUEST_DEFINE(ScriptedSceneObject::GetWord168) { ctx.r3.u64 = kit::LoadU32(base, ctx.r3.u32 + S::kLinkWord168); }
KIT_GUEST_DEFINE(ScriptedSceneObject::GetWord160) { ctx.r3.u64 = kit::LoadU32(base, ctx.r3.u32 + S::kLinkWord160); }
KIT_GUEST_DEFINE(ScriptedSceneObject::SetWord160) { StoreU32(base, ctx.r3.u32 + S::kLinkWord160, ctx.r4.u32); }
KIT_GUEST_DEFINE(ScriptedSceneObject::SetWord164) { StoreU32(base, ctx.r3.u32 + S::kLinkWord164, ctx.r4.u32); }

// Class records and secondary-base entries.
using V = ScriptedSceneObjectVariant;
using B = ScriptedSceneObjectBase;
using I = ScriptedSceneInterface;
using O = ScriptedSceneObject188;
KIT_GUEST_BIND(V::DestroyFromInterface_address, (&ContinueFromSecondaryBase<108, V::Destroy_address>),
               "ScriptedSceneObjectVariant::DestroyFromInterface");
KIT_GUEST_BIND(V::DestroyFromLink_address, (&ContinueFromSecondaryBase<120, V::Destroy_address>),
               "ScriptedSceneObjectVariant::DestroyFromLink");
KIT_GUEST_BIND(B::DestroyFromInterface_address, (&ContinueFromSecondaryBase<108, B::Destroy_address>),
               "ScriptedSceneObjectBase::DestroyFromInterface");
KIT_GUEST_BIND(S::GetType_address, &ReturnConstant<S::kTypeDescriptorAddress>, "ScriptedSceneObject::GetType");
KIT_GUEST_BIND(S::GetTypeOfInterface_address, &ReturnConstant<S::kTypeDescriptorAddress>,
               "ScriptedSceneObject::GetTypeOfInterface");
KIT_GUEST_BIND(S::GetClassInfo_address, &ReturnConstant<S::kClassInfoAddress>, "ScriptedSceneObject::GetClassInfo");
KIT_GUEST_BIND(S::GetClassInfoHead_address, &ReturnWordAt<S::kClassInfoAddress>,
               "ScriptedSceneObject::GetClassInfoHead");
KIT_GUEST_BIND(S::GetStaticWord_address, &ReturnWordAt<0x826AB838>, "ScriptedSceneObject::GetStaticWord");
KIT_GUEST_BIND(B::GetType_address, &ReturnConstant<B::kTypeDescriptorAddress>, "ScriptedSceneObjectBase::GetType");
KIT_GUEST_BIND(B::GetTypeOfInterface_address, &ReturnConstant<B::kTypeDescriptorAddress>,
               "ScriptedSceneObjectBase::GetTypeOfInterface");
KIT_GUEST_BIND(B::GetClassInfo_address, &ReturnConstant<B::kClassInfoAddress>, "ScriptedSceneObjectBase::GetClassInfo");
KIT_GUEST_BIND(B::GetClassInfoHead_address, &ReturnWordAt<B::kClassInfoAddress>,
               "ScriptedSceneObjectBase::GetClassInfoHead");
KIT_GUEST_BIND(B::GetStaticWord_address, &ReturnWordAt<0x8257E658>, "ScriptedSceneObjectBase::GetStaticWord");
KIT_GUEST_BIND(I::GetType_address, &ReturnConstant<I::kTypeDescriptorAddress>, "ScriptedSceneInterface::GetType");
KIT_GUEST_BIND(O::GetType_address, &ReturnConstant<O::kTypeDescriptorAddress>, "ScriptedSceneObject188::GetType");
KIT_GUEST_BIND(O::GetTypeOfInterface_address, &ReturnConstant<O::kTypeDescriptorAddress>,
               "ScriptedSceneObject188::GetTypeOfInterface");
KIT_GUEST_BIND(O::GetClassInfo_address, &ReturnConstant<O::kClassInfoAddress>, "ScriptedSceneObject188::GetClassInfo");
KIT_GUEST_BIND(O::GetClassInfoHead_address, &ReturnWordAt<O::kClassInfoAddress>,
               "ScriptedSceneObject188::GetClassInfoHead");
KIT_GUEST_BIND(O::GetStaticWord_address, &ReturnWordAt<0x826AB6E8>, "ScriptedSceneObject188::GetStaticWord");

}  // namespace veskara::guest
