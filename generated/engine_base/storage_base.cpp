// The storage base of the save storage and the last small engine managers.
#include "engine_base/storage_base.h"

#include "engine_objects/class_accessors.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/ref_counting.h"
#include "engine_sync/critical_section.h"
#include "heap/heap.h"
#include "managers/manager.h"
#include "save_storage/save_storage.h"
#include "strings/string.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using B = StorageBase;

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(StorageBase) {
  const uint32_t o = ctx.r3.u32;
  kit::Call(ctx, base, Manager::Construct_address, o, 0u);
  kit::StoreU32(base, o, B::kVtableAddress);
  kit::StoreU32(base, o + B::kReference, 0);
  kit::StoreU32(base, o + B::kState, 1);
  kit::StoreU32(base, o + B::kCached, 0);
  kit::StoreU32(base, o + B::kSupplier, 0);
  kit::StoreU32(base, o + B::kHeld, 0);
  kit::StoreU32(base, o + B::kName, 0);
  kit::StoreU32(base, o + B::kFlagByte, 0);
  kit::StoreU32(base, o + B::kWord164, 0);
  InitializeCriticalSection(ctx, base, o + B::kLock);
  kit::StoreU8(base, o + B::kReady, 1);
  kit::StoreU32(base, o + EngineObject::kFlags, kit::LoadU32(base, o + EngineObject::kFlags) & ~B::kConstructorClearedFlags);
  kit::Call(ctx, base, EngineObject::SetName_address, o, 0xFFFFFFFFu, B::kNamePointer.Get(base), 0u);
  ctx.r3.u64 = o;
}

KIT_GUEST_DEFINE_DESTRUCTOR(StorageBase) {
  const uint32_t o = ctx.r3.u32;
  kit::StoreU32(base, o, B::kVtableAddress);
  kit::StoreU8(base, o + B::kFlagByte, 0);
  kit::Call(ctx, base, String::Release_address, o + B::kName);
  ReleaseSlot(ctx, base, o + B::kReference);
  kit::Call(ctx, base, Manager::Destruct_address, o);
}

KIT_GUEST_DEFINE(StorageBase::DeletingDestructor) { RunDeletingDestructor(ctx, base, B::Destruct_address); }

KIT_GUEST_DEFINE(SaveStorage::ReplaceHeldObject) {
  const uint32_t o = ctx.r3.u32, replacement = ctx.r4.u32;
  const uint32_t held = kit::LoadU32(base, o + B::kHeld);
  if (held != 0) kit::CallVirtual(ctx, base, held, B::kSlotDestroy, 1u);
  kit::StoreU32(base, o + B::kHeld, replacement);
}

KIT_GUEST_DEFINE(StorageBase::GetHeldObject) { ctx.r3.u64 = kit::LoadU32(base, ctx.r3.u32 + B::kHeld); }

KIT_GUEST_DEFINE(StorageBase::SetFlagByte) {
  kit::StoreU8(base, ctx.r3.u32 + B::kFlagByte, 1);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(StorageBase::NewRecord) {
  static constexpr uint32_t kSize = 32, kByte4 = 4, kWord12 = 12, kWord16 = 16, kWord20 = 20, kWord24 = 24;
  const uint32_t record = kit::CallU32(ctx, base, Heap::Alloc_address, kSize, 0u);
  if (record != 0) {
    kit::StoreU32(base, record, B::kRecordVtableAddress);
    kit::StoreU8(base, record + kByte4, 0);
    kit::StoreU32(base, record + kWord12, 0);
    kit::StoreU32(base, record + kWord16, 0);
    kit::StoreU32(base, record + kWord24, 0);
    kit::StoreU32(base, record + kWord20, 10);
  }
  ctx.r3.u64 = record;
}

KIT_GUEST_DEFINE_DESTRUCTOR(EightReferenceManager) {
  using E = EightReferenceManager;
  const uint32_t o = ctx.r3.u32;
  kit::StoreU32(base, o, E::kVtableAddress);
  for (uint32_t i = E::kReferenceCount; i-- > 0;) ReleaseSlot(ctx, base, o + E::kReferences + 4 * i);
  kit::Call(ctx, base, Manager::Destruct_address, o);
}

KIT_GUEST_DEFINE(EightReferenceManager::DeletingDestructor) {
  RunDeletingDestructor(ctx, base, EightReferenceManager::Destruct_address);
}

KIT_GUEST_DEFINE_DESTRUCTOR(LinkedBlockObject) {
  const uint32_t o = ctx.r3.u32;
  kit::StoreU32(base, o, LinkedBlockObject::kVtableAddress);
  const uint32_t block = kit::LoadU32(base, o + LinkedBlockObject::kBlock);
  if (block != 0) kit::Call(ctx, base, Heap::Free_address, block);
  kit::Call(ctx, base, LinkedEngineObject::Destruct_address, o);
}

KIT_GUEST_DEFINE(LinkedBlockObject::DeletingDestructor) { RunDeletingDestructor(ctx, base, LinkedBlockObject::Destruct_address); }

KIT_GUEST_BIND(0x8234BFA0, &ReturnConstant<0x82010E00>, "EightReferenceManager::GetType");
KIT_GUEST_BIND(0x8234BFB0, &ReturnConstant<0x8255AE74>, "EightReferenceManager::GetClassInfo");
KIT_GUEST_BIND(0x8234BFC0, &ReturnWordAt<0x826434BC>, "EightReferenceManager::GetClassWord");
KIT_GUEST_BIND(0x8234BFD0, &ReturnWordAt<0x8255AE74>, "EightReferenceManager::GetClassInfoWord");
KIT_GUEST_BIND(0x8234C080, &ReturnConstant<0x82010E98>, "LinkedBlockObject::GetType");

}  // namespace veskara::guest
