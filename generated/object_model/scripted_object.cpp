// Construction, destruction, reset and field accessors of scripted objects and interface
// screens.

#include "object_model/scripted_object.h"

#include "engine_objects/class_accessors.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "object_model/key_list.h"
#include "object_model/scripted_scene_object.h"
#include "strings/string.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using O = ScriptedObject;
using U = GameUiScreen;

namespace {
void StoreTables(uint8_t* base, uint32_t object, uint32_t primary, uint32_t interface, uint32_t link) {
  StoreU32(base, object, primary);
  StoreU32(base, object + ScriptedSceneObject::kInterface, interface);
  StoreU32(base, object + ScriptedSceneObject::kLink, link);
}
constexpr uint32_t kNone = 0xFFFFFFFF;
}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(ScriptedObject) {
  const uint32_t object = ctx.r3.u32;
  kit::Call(ctx, base, ScriptedSceneObject::Construct_address, object);
  StoreTables(base, object, O::kVtableAddress, O::kInterfaceVtableAddress, O::kLinkVtableAddress);
  StoreU32(base, object + O::kWord192, 0);
  for (uint32_t id : {O::kId196, O::kStateStoreId, O::kId204, O::kId208, O::kId216, O::kId220, O::kId224}) {
    StoreU32(base, object + id, kNone);
  }
  for (uint32_t ref : {O::kRef264, O::kRef268, O::kRef272}) StoreU32(base, object + ref, 0);
  const uint32_t keys = object + O::kKeyList;
  StoreU32(base, keys, KeyList::kVtableAddress);
  for (uint32_t w = 4; w < KeyList::kSize; w += 4) StoreU32(base, keys + w, 0);
  using R = RegisteredEntryList;
  const uint32_t entries = object + O::kEntryList;
  StoreU32(base, entries, R::kVtableAddress);
  StoreU32(base, entries + 4, kNone);
  StoreU32(base, entries + 8, kNone);
  StoreU32(base, entries + R::kFlags, 0);
  StoreU32(base, entries + R::kWord16, 0);
  StoreU32(base, entries + R::kGrowthStep, R::kInitialGrowthStep);
  StoreU32(base, entries + R::kCount, 0);
  StoreU32(base, entries + R::kData, 0);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE_DESTRUCTOR(ScriptedObject) {
  const uint32_t object = ctx.r3.u32;
  kit::Call(ctx, base, RegisteredEntryList::Destruct_address, object + O::kEntryList);
  kit::Call(ctx, base, KeyList::Destruct_address, object + O::kKeyList);
  for (uint32_t ref : {O::kRef272, O::kRef268, O::kRef264}) ReleaseSlot(ctx, base, object + ref);
  DestroyScriptedSceneObjectPart(ctx, base, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(ScriptedObject::Destroy) { RunDeletingDestructor(ctx, base, ScriptedObject::Destruct_address); }

namespace {
uint32_t ResetScriptWords(uint8_t* base, uint32_t link) {
  const uint32_t object = link - O::kLink;
  StoreU32(base, object + O::kWord188, 0);
  StoreU32(base, object + O::kWord192, 0);
  StoreU32(base, object + O::kWord304, 0);
  return object;
}
}  // namespace

KIT_GUEST_DEFINE(ScriptedObject::ResetScriptState) {
  ResetScriptWords(base, ctx.r3.u32);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE_CONSTRUCTOR(GameUiScreen) {
  const uint32_t screen = ctx.r3.u32;
  kit::Call(ctx, base, ScriptedObject::Construct_address, screen);
  StoreTables(base, screen, U::kVtableAddress, U::kInterfaceVtableAddress, U::kLinkVtableAddress);
  StoreU32(base, screen + U::kText, 0);
  ctx.r3.u64 = screen;
}

KIT_GUEST_DEFINE(GameUiScreen::Create) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t block = kit::CallU32(ctx, base, Heap::Alloc_address, U::kSize, 0u);
  if (block != 0) kit::Call(ctx, base, U::Construct_address, block);
  StoreU32(base, slot, block);
  if (block != 0) AddRef(base, block);
  ctx.r3.u64 = slot;
}

KIT_GUEST_DEFINE(GameUiScreen::Destroy) {
  const uint32_t screen = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  kit::Call(ctx, base, String::Release_address, screen + U::kText);
  kit::Call(ctx, base, ScriptedObject::Destruct_address, screen);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, screen);
  ctx.r3.u64 = screen;
}

KIT_GUEST_DEFINE(GameUiScreen::ResetScriptState) {
  const uint32_t screen = ResetScriptWords(base, ctx.r3.u32);
  StoreU32(base, screen + U::kMode, U::kResetMode);
  StoreU32(base, screen + U::kWord352, kNone);
  StoreU32(base, screen + U::kFocusTargetId, kNone);
  StoreU32(base, screen + U::kScreenId, kNone);
  ctx.r3.u64 = 1;
}

namespace {
template <uint32_t kField>
void SetField(kit::PPCContext& ctx, uint8_t* base) {
  StoreU32(base, ctx.r3.u32 + kField, ctx.r4.u32);
}
template <uint32_t kField>
void GetField(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + kField);
}
}  // namespace

KIT_GUEST_BIND(U::SetWord352_address, &SetField<U::kWord352>, "GameUiScreen::SetWord352");
KIT_GUEST_BIND(U::GetWord352_address, &GetField<U::kWord352>, "GameUiScreen::GetWord352");
KIT_GUEST_BIND(U::SetFocusTargetId_address, &SetField<U::kFocusTargetId>, "GameUiScreen::SetFocusTargetId");
KIT_GUEST_BIND(U::GetFocusTargetId_address, &GetField<U::kFocusTargetId>, "GameUiScreen::GetFocusTargetId");
KIT_GUEST_BIND(U::SetScreenId_address, &SetField<U::kScreenId>, "GameUiScreen::SetScreenId");
KIT_GUEST_BIND(U::GetScreenId_address, &GetField<U::kScreenId>, "GameUiScreen::GetScreenId");
KIT_GUEST_BIND(U::SetMode_address, &SetField<U::kMode>, "GameUiScreen::SetMode");
KIT_GUEST_BIND(U::GetMode_address, &GetField<U::kMode>, "GameUiScreen::GetMode");

KIT_GUEST_DEFINE(GameUiScreen::SetText) {
  kit::Call(ctx, base, String::Assign_address, ctx.r3.u32 + U::kText, ctx.r4.u32);
}

KIT_GUEST_DEFINE(GameUiScreen::GetText) {
  const uint32_t text = LoadU32(base, ctx.r3.u32 + U::kText);
  ctx.r3.u64 = text != 0 ? text : U::kEmptyTextAddress;
}

KIT_GUEST_BIND(O::DestroyFromInterface_address, (&ContinueFromSecondaryBase<108, O::Destroy_address>),
               "ScriptedObject::DestroyFromInterface");
KIT_GUEST_BIND(O::DestroyFromLink_address, (&ContinueFromSecondaryBase<120, O::Destroy_address>),
               "ScriptedObject::DestroyFromLink");
KIT_GUEST_BIND(O::GetType_address, &ReturnConstant<O::kTypeDescriptorAddress>, "ScriptedObject::GetType");
KIT_GUEST_BIND(O::GetTypeOfInterface_address, &ReturnConstant<O::kTypeDescriptorAddress>,
               "ScriptedObject::GetTypeOfInterface");
KIT_GUEST_BIND(O::GetClassInfo_address, &ReturnConstant<O::kClassInfoAddress>, "ScriptedObject::GetClassInfo");
KIT_GUEST_BIND(O::GetClassInfoHead_address, &ReturnWordAt<O::kClassInfoAddress>, "ScriptedObject::GetClassInfoHead");
KIT_GUEST_BIND(O::GetStaticWord_address, &ReturnWordAt<0x826ABB2C>, "ScriptedObject::GetStaticWord");
KIT_GUEST_BIND(U::DestroyFromInterface_address, (&ContinueFromSecondaryBase<108, U::Destroy_address>),
               "GameUiScreen::DestroyFromInterface");
KIT_GUEST_BIND(U::DestroyFromLink_address, (&ContinueFromSecondaryBase<120, U::Destroy_address>),
               "GameUiScreen::DestroyFromLink");
KIT_GUEST_BIND(U::GetType_address, &ReturnConstant<U::kTypeDescriptorAddress>, "GameUiScreen::GetType");
KIT_GUEST_BIND(U::GetTypeOfInterface_address, &ReturnConstant<U::kTypeDescriptorAddress>,
               "GameUiScreen::GetTypeOfInterface");
KIT_GUEST_BIND(U::GetClassInfo_address, &ReturnConstant<U::kClassInfoAddress>, "GameUiScreen::GetClassInfo");
KIT_GUEST_BIND(U::GetClassInfoHead_address, &ReturnWordAt<U::kClassInfoAddress>, "GameUiScreen::GetClassInfoHead");
KIT_GUEST_BIND(U::GetStaticWord_address, &ReturnWordAt<0x826AB6CC>, "GameUiScreen::GetStaticWord");

}  // namespace veskara::guest
