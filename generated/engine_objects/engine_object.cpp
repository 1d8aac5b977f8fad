#include "engine_objects/engine_object.h"

#include "engine_objects/class_info.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "managers/manager.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

uint32_t Flags(const uint8_t* base, uint32_t object) { return kit::LoadU32(base, object + EngineObject::kFlags); }
void SetFlagsWord(uint8_t* base, uint32_t object, uint32_t flags) {
  kit::StoreU32(base, object + EngineObject::kFlags, flags);
}

// Hands an object whose last reference went to its class function (objects made through a
// class record) or to its own destroy-and-free slot.
void Dispose(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  if (Flags(base, object) & EngineObject::kFlagFromClass) {
    const uint32_t info = kit::CallVirtualU32(ctx, base, object, EngineObject::kSlotClassInfo);
    kit::Call(ctx, base, kit::LoadU32(base, info + ClassInfo::kClassFunction), object);
  } else {
    kit::CallVirtual(ctx, base, object, EngineObject::kSlotDestroy, 1u);
  }
}

void SyncHandleWord(uint8_t* base, uint32_t object, uint32_t entry_word, uint32_t value) {
  const uint32_t index = kit::LoadU32(base, object + EngineObject::kHandle) & EngineObject::kHandleIndexMask;
  if (index == 0) return;
  const uint32_t entry = EngineObject::kHandleTableBase.Get(base) + EngineObject::kHandleEntrySize * index;
  kit::StoreU32(base, entry + entry_word, value);
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(EngineObject) {
  const uint32_t object = ctx.r3.u32;
  kit::StoreU32(base, object + EngineObject::kVtable, EngineObject::kVtableAddress);
  kit::StoreU32(base, object + EngineObject::kRefCount, 0);
  kit::StoreU32(base, object + EngineObject::kFlags, EngineObject::kInitialFlags);
  kit::StoreU32(base, object + EngineObject::kName, EngineObject::kDefaultNameAddress);
  kit::StoreU32(base, object + EngineObject::kHash, EngineObject::kNoHash);
}

KIT_GUEST_DEFINE(EngineObject::CopyConstruct) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t source = ctx.r4.u32;
  kit::StoreU32(base, object + EngineObject::kRefCount, 0);
  kit::StoreU32(base, object + EngineObject::kVtable, EngineObject::kVtableAddress);
  kit::StoreU32(base, object + EngineObject::kName, 0);
  const uint32_t source_flags = Flags(base, source);
  SetFlagsWord(base, object,
               source_flags & ~(EngineObject::kFlagRegistered | EngineObject::kFlagFromClass | EngineObject::kFlagOwnsName));
  kit::Call(ctx, base, EngineObject::SetName_address, object, kit::LoadU32(base, source + EngineObject::kHash),
            kit::LoadU32(base, source + EngineObject::kName),
            static_cast<uint8_t>((source_flags & EngineObject::kFlagOwnsName) ? 1 : 0));
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE_DESTRUCTOR(EngineObject) {
  const uint32_t object = ctx.r3.u32;
  kit::StoreU32(base, object + EngineObject::kVtable, EngineObject::kVtableAddress);
  const uint32_t name = kit::LoadU32(base, object + EngineObject::kName);
  if ((Flags(base, object) & EngineObject::kFlagOwnsName) && name != 0) {
    kit::Call(ctx, base, Heap::Free_address, name);
  }
  kit::StoreU32(base, object + EngineObject::kVtable, RefCounted::kVtableAddress);
}

KIT_GUEST_DEFINE(EngineObject::SetName) {
  const auto [object, hash, text] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const bool copy = ctx.r6.u8 != 0;
  kit::StoreU32(base, object + EngineObject::kHash, hash);
  const uint32_t current = kit::LoadU32(base, object + EngineObject::kName);
  const bool owned = Flags(base, object) & EngineObject::kFlagOwnsName;
  if (owned && current == text) return;
  if (owned && current != 0) kit::Call(ctx, base, Heap::Free_address, current);
  uint32_t name = text;
  bool owns = false;
  if (copy && text != 0) {
    uint32_t length = 0;
    while (kit::LoadU8(base, text + length) != 0) ++length;
    name = kit::CallU32(ctx, base, Heap::Alloc_address, length + 1, 0u);
    // Without room for a copy the object keeps no name rather than one it cannot rely on.
    owns = name != 0;
    for (uint32_t i = 0; owns && i <= length; ++i) kit::StoreU8(base, name + i, kit::LoadU8(base, text + i));
  }
  kit::StoreU32(base, object + EngineObject::kName, name);
  const uint32_t flags = Flags(base, object) & ~EngineObject::kFlagOwnsName;
  SetFlagsWord(base, object, owns ? flags | EngineObject::kFlagOwnsName : flags);
}

KIT_GUEST_DEFINE(EngineObject::SetFlags) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t stored = (Flags(base, object) & ~EngineObject::kSettableFlags) | (ctx.r4.u32 & EngineObject::kSettableFlags);
  SetFlagsWord(base, object, stored);
  ctx.r3.u64 = kit::CallVirtual(ctx, base, object, EngineObject::kSlotFlagsChanged, stored);
}

KIT_GUEST_DEFINE(EngineObject::ReleaseDestroy) {
  const uint32_t object = ctx.r3.u32;
  const uint64_t count = ctx.r4.u64;
  if (static_cast<uint32_t>(count) == 0) Dispose(ctx, base, object);
  ctx.r3.u64 = count;
}

KIT_GUEST_DEFINE(EngineObject::OnLastRelease) {
  const uint32_t object = ctx.r3.u32;
  const uint64_t count = ctx.r4.u64;
  if (static_cast<uint32_t>(count) == 0) {
    kit::CallVirtual(ctx, base, object, EngineObject::kSlotDeactivate);
    Dispose(ctx, base, object);
  }
  ctx.r3.u64 = count;
}

KIT_GUEST_DEFINE(EngineObject::ReleaseToManager) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t manager = kit::CallVirtualU32(ctx, base, object, EngineObject::kSlotManager);
  kit::CallVirtual(ctx, base, manager, Manager::kSlotRelease, object);
}

KIT_GUEST_DEFINE(EngineObject::UnregisterFromManager) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t manager = kit::CallVirtualU32(ctx, base, object, EngineObject::kSlotManager);
  kit::CallVirtual(ctx, base, manager, Manager::kSlotUnregister, object);
}

KIT_GUEST_DEFINE(EngineObject::Rename) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t hash = ctx.r4.u32;
  const uint32_t old_hash = kit::LoadU32(base, object + EngineObject::kHash);
  kit::Call(ctx, base, EngineObject::SetName_address, object, hash, ctx.r5.u32, ctx.r6.u8);
  if (hash == old_hash || !(Flags(base, object) & EngineObject::kFlagRegistered)) return;
  const uint32_t manager = kit::CallVirtualU32(ctx, base, object, EngineObject::kSlotManager);
  if (manager != 0) kit::Call(ctx, base, KeyTable::Rekey_address, manager + Manager::kKeyTable, object, old_hash);
}

KIT_GUEST_DEFINE(EngineObject::SyncHandleFlags) {
  const uint32_t object = ctx.r3.u32;
  SyncHandleWord(base, object, EngineObject::kHandleEntryFlags, Flags(base, object));
}

KIT_GUEST_DEFINE(EngineObject::SyncHandleState) {
  const uint32_t object = ctx.r3.u32;
  SyncHandleWord(base, object, EngineObject::kHandleEntryState, kit::LoadU32(base, object + EngineObject::kState));
}

KIT_GUEST_DEFINE(SubscribeEvent) {
  ctx.r3.u64 = kit::Call(ctx, base, EventDispatcher::Subscribe_address, EventDispatcher::kAddress,
                         ctx.r3.u32, ctx.r4.u32);
}

KIT_GUEST_DEFINE(UnsubscribeEvent) {
  ctx.r3.u64 = kit::Call(ctx, base, EventDispatcher::Unsubscribe_address, EventDispatcher::kAddress,
                         ctx.r3.u32, ctx.r4.u32);
}

// Enters the camera view operation with every argument register as it stands.
KIT_GUEST_DEFINE(ViewEntryForward) { kit::Call(ctx, base, CameraView::Enter_address); }

KIT_GUEST_DEFINE(ViewEntryForwardShifted) {
  ctx.r3.u64 = kit::Call(ctx, base, CameraView::EnterShifted_address, ctx.r4.u64, ctx.r5.u64);
}


KIT_GUEST_DEFINE(CreateLinkedObject) {
  const auto [out, owner, record] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  constexpr uint32_t kCreatorFunction = 4;
  constexpr uint32_t kOwnerSlot = 8;
  constexpr uint32_t kLinkedFlags = 12;
  constexpr uint32_t kLinkedFlag = 0x02;
  const uint32_t object = kit::CallU32(ctx, base, kit::LoadU32(base, record + kCreatorFunction), 0u);
  if (object == 0) {
    kit::StoreU32(base, out, 0);
    return;
  }
  kit::StoreU32(base, object + kLinkedFlags, kit::LoadU32(base, object + kLinkedFlags) | kLinkedFlag);
  kit::Call(ctx, base, RefPtr::Assign_address, object + kOwnerSlot, owner);
  kit::StoreU32(base, out, object);
  AddRef(base, object);
}

}  // namespace veskara::guest
