#include "scene_objects/scene_object.h"

#include "engine_objects/class_info.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "scene_objects/scene_support.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using S = SceneObject;
using scene::State;
using scene::Word;

namespace {

void ConstructInPlace(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, S::Construct_address, object);
}

// Links a child under a parent: the parent's reference, the held bit and the parent link.
void Adopt(uint8_t* base, uint32_t parent, uint32_t child) {
  AddRef(base, child);
  scene::SetStateBits(base, child, S::kStateHeld);
  StoreU32(base, child + S::kParent, parent);
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(SceneObject) {
  const uint32_t object = ctx.r3.u32;
  StoreU32(base, object + EngineObject::kVtable, S::kVtableAddress);
  StoreU32(base, object + EngineObject::kRefCount, 0);
  StoreU32(base, object + EngineObject::kFlags, EngineObject::kInitialFlags);
  StoreU32(base, object + EngineObject::kName, EngineObject::kDefaultNameAddress);
  StoreU32(base, object + EngineObject::kHash, EngineObject::kNoHash);
  for (uint32_t offset = S::kRenderRecord; offset < S::kSize; offset += 4) StoreU32(base, object + offset, 0);
  StoreU32(base, object + S::kState, S::kStateInitial);
  StoreU32(base, object + S::kLocalRate, LoadU32(base, S::kLocalRateAddress));
  StoreU32(base, object + S::kEffectiveRate, LoadU32(base, S::kDefaultRateAddress));
  StoreU32(base, object + S::kSortKey, LoadU32(base, S::kDefaultRateAddress));
  StoreU32(base, object + S::kWord96, 4);
}

KIT_GUEST_DEFINE_DESTRUCTOR(SceneObject) {
  const uint32_t object = ctx.r3.u32;
  StoreU32(base, object, S::kVtableAddress);
  if (const uint32_t binding = Word(base, object, S::kScriptBinding)) {
    scene::RaiseEvent(ctx, base, object, S::kEventDestroyed);
    kit::Call(ctx, base, ScriptClearSlotFunctionsEntry_address, binding);
    kit::Call(ctx, base, Heap::Free_address, binding);
    StoreU32(base, object + S::kScriptBinding, 0);
  }
  ReleaseSlot(ctx, base, object + S::kSource);
  kit::Call(ctx, base, Heap::Free_address, Word(base, object, S::kOwnedBlock));
  StoreU32(base, object + S::kOwnedBlock, 0);
  kit::Call(ctx, base, EngineObject::Destruct_address, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(SceneObject::ReleaseDestroy) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t word = ctx.r4.u32;
  if (word == 0) {
    if (Word(base, object, S::kFirstChild) != 0) kit::Call(ctx, base, S::DetachChildren_address, object);
    const uint32_t flags = scene::Flags(base, object);
    if (flags & EngineObject::kFlagRegistered) {
      const uint32_t manager = kit::CallVirtualU32(ctx, base, object, S::kSlotManager);
      if (manager != 0) kit::CallVirtual(ctx, base, manager, S::kSlotManagerRemove, object);
    }
    if (flags & EngineObject::kFlagFromClass) {
      const uint32_t class_info = kit::CallVirtualU32(ctx, base, object, S::kSlotClassInfo);
      kit::Call(ctx, base, LoadU32(base, class_info + ClassInfo::kClassFunction), object);
    } else {
      kit::CallVirtual(ctx, base, object, S::kSlotDestroy, 1u);
    }
  }
  ctx.r3.u64 = word;
}

KIT_GUEST_DEFINE(SceneObject::CreateOnHeap) {
  const uint32_t object = kit::CallU32(ctx, base, Heap::Alloc_address, S::kSize, 0u);
  if (object != 0) ConstructInPlace(ctx, base, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(SceneObject::PoolCreateOrDestroy) {
  static constexpr PooledClass kPool{S::kPoolGuard, S::kPool, S::kPoolElementsPerChunk,
                                     ChunkPool108::Alloc_address, ChunkPool108::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructInPlace);
}

KIT_GUEST_DEFINE(ManagedObjectNaming::SetName) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t hash = ctx.r4.u32;
  uint32_t text = ctx.r5.u32;
  const uint32_t copy = ctx.r6.u8;
  const uint32_t source = Word(base, object, S::kSource);
  if (text == 0 && source != 0) text = Word(base, source, EngineObject::kName);
  kit::Call(ctx, base, EngineObject::SetName_address, object, hash, text, copy);
  kit::Call(ctx, base, EngineObject::SyncHandleFlags_address, object);
}

KIT_GUEST_DEFINE(SceneObject::SetStateFlags) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t value = ctx.r4.u32;
  const uint32_t state = State(base, object);
  if ((value ^ state) & S::kStateRelative) {
    const uint32_t record = Word(base, object, S::kRenderRecord);
    bool transform_class = false;
    if (record != 0) {
      for (uint32_t type = kit::CallVirtualU32(ctx, base, object, S::kSlotGetType); type != 0;
           type = LoadU32(base, type + ClassInfo::kTypeParent)) {
        if (type == S::kTransformTypeAddress) {
          transform_class = true;
          break;
        }
      }
    }
    if (transform_class) {
      constexpr uint32_t kBlockFlags = 328;
      StoreU32(base, record + kBlockFlags, LoadU32(base, record + kBlockFlags) & 0x0FFFFFFF);
    }
  }
  StoreU32(base, object + S::kState, (state & ~S::kStateReflectedMask) | (value & S::kStateReflectedMask));
}

KIT_GUEST_DEFINE(SceneObject::AppendChild) {
  const uint32_t parent = ctx.r3.u32;
  const uint32_t child = ctx.r4.u32;
  Adopt(base, parent, child);
  const uint32_t last = Word(base, parent, S::kLastChild);
  StoreU32(base, child + S::kPreviousSibling, last);
  if (last != 0) {
    StoreU32(base, last + S::kNextSibling, child);
  } else {
    StoreU32(base, parent + S::kFirstChild, child);
  }
  StoreU32(base, parent + S::kLastChild, child);
  if (State(base, parent) & S::kStateChildAdded) {
    kit::CallVirtual(ctx, base, parent, S::kSlotChildAdded, child);
  }
}

KIT_GUEST_DEFINE(SceneObject::PrependChild) {
  const uint32_t parent = ctx.r3.u32;
  const uint32_t child = ctx.r4.u32;
  Adopt(base, parent, child);
  const uint32_t first = Word(base, parent, S::kFirstChild);
  StoreU32(base, child + S::kNextSibling, first);
  if (first != 0) {
    StoreU32(base, first + S::kPreviousSibling, child);
  } else {
    StoreU32(base, parent + S::kLastChild, child);
  }
  StoreU32(base, parent + S::kFirstChild, child);
  if (State(base, parent) & S::kStateChildAdded) {
    kit::CallVirtual(ctx, base, parent, S::kSlotChildAdded, child);
  }
}

KIT_GUEST_DEFINE(SceneObject::InsertChildAfter) {
  const auto [parent, child, after] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  Adopt(base, parent, child);
  if (Word(base, parent, S::kLastChild) == 0) {
    StoreU32(base, child + S::kPreviousSibling, 0);
    StoreU32(base, child + S::kNextSibling, 0);
    StoreU32(base, parent + S::kFirstChild, child);
    StoreU32(base, parent + S::kLastChild, child);
  } else if (after == parent) {
    const uint32_t first = Word(base, parent, S::kFirstChild);
    StoreU32(base, child + S::kPreviousSibling, 0);
    StoreU32(base, child + S::kNextSibling, first);
    StoreU32(base, first + S::kPreviousSibling, child);
    StoreU32(base, parent + S::kFirstChild, child);
  } else {
    uint32_t sibling = Word(base, parent, S::kFirstChild);
    while (sibling != after && sibling != Word(base, parent, S::kLastChild)) {
      sibling = Word(base, sibling, S::kNextSibling);
    }
    const uint32_t next = Word(base, sibling, S::kNextSibling);
    StoreU32(base, child + S::kPreviousSibling, sibling);
    StoreU32(base, child + S::kNextSibling, next);
    StoreU32(base, sibling + S::kNextSibling, child);
    if (next != 0) {
      StoreU32(base, next + S::kPreviousSibling, child);
    } else {
      StoreU32(base, parent + S::kLastChild, child);
    }
  }
  if (State(base, parent) & S::kStateChildAdded) {
    kit::CallVirtual(ctx, base, parent, S::kSlotChildAdded, child, after);
  }
}

KIT_GUEST_DEFINE(SceneObject::PrependChildRef) {
  const uint32_t parent = ctx.r3.u32;
  const uint32_t child = LoadU32(base, ctx.r4.u32);
  kit::Call(ctx, base, S::PrependChild_address, parent, child);
}

KIT_GUEST_DEFINE(SceneObject::AppendChildRef) {
  const uint32_t parent = ctx.r3.u32;
  const uint32_t child = LoadU32(base, ctx.r4.u32);
  kit::Call(ctx, base, S::AppendChild_address, parent, child);
}

KIT_GUEST_DEFINE(SceneObject::Detach) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t parent = Word(base, object, S::kParent);
  const uint32_t previous = Word(base, object, S::kPreviousSibling);
  const uint32_t next = Word(base, object, S::kNextSibling);
  if (next != 0) {
    StoreU32(base, next + S::kPreviousSibling, previous);
  } else if (parent != 0) {
    StoreU32(base, parent + S::kLastChild, previous);
  }
  if (previous != 0) {
    StoreU32(base, previous + S::kNextSibling, next);
  } else if (parent != 0) {
    StoreU32(base, parent + S::kFirstChild, next);
  }
  if (State(base, object) & S::kStateHeld) {
    // The caller holds its own reference throughout, so this release never ends the object.
    ReleaseRef(ctx, base, object);
    scene::ClearStateBits(base, object, S::kStateHeld);
  }
  if (parent != 0 && (State(base, parent) & S::kStateChildRemoved)) {
    kit::CallVirtual(ctx, base, parent, S::kSlotChildRemoved, object);
  }
  StoreU32(base, object + S::kParent, 0);
  StoreU32(base, object + S::kNextSibling, 0);
  StoreU32(base, object + S::kPreviousSibling, 0);
}

KIT_GUEST_DEFINE(SceneObject::DetachChildren) {
  const uint32_t object = ctx.r3.u32;
  for (uint32_t child = Word(base, object, S::kFirstChild); child != 0;) {
    const uint32_t next = Word(base, child, S::kNextSibling);
    StoreU32(base, child + S::kParent, 0);
    StoreU32(base, child + S::kPreviousSibling, 0);
    StoreU32(base, child + S::kNextSibling, 0);
    if (State(base, child) & S::kStateHeld) {
      scene::ClearStateBits(base, child, S::kStateHeld);
      ReleaseRef(ctx, base, child);
    }
    child = next;
  }
}

KIT_GUEST_DEFINE(SceneObject::ClearSubtreeMark) {
  const uint32_t object = ctx.r3.u32;
  scene::ClearStateBits(base, object, S::kStatePendingMove);
  scene::ForEachChild(base, object, [&](uint32_t child) { kit::Call(ctx, base, S::ClearSubtreeMark_address, child); });
}

KIT_GUEST_DEFINE(SceneObject::IsUnderSceneNode) {
  uint32_t top = ctx.r3.u32;
  while (const uint32_t parent = Word(base, top, S::kParent)) top = parent;
  uint32_t found = 0; for (uint32_t type = kit::CallVirtualU32(ctx, base, top, S::kSlotGetType); type != 0;
       type = LoadU32(base, type + ClassInfo::kTypeParent)) {
    if (type == S::kSceneNodeTypeAddress) {
      found = 1;
      break;
    }
  }
  ctx.r3.u64 = found;
}

namespace {

// Depth first along a sibling chain: the first object with the hash, or 0. Deactivated objects
// are skipped with their subtrees.
uint32_t FindInSiblings(const uint8_t* base, uint32_t first, uint32_t hash) {
  for (uint32_t o = first; o != 0; o = Word(base, o, S::kNextSibling)) {
    if (State(base, o) & S::kStateDeactivated) continue;
    if (Word(base, o, S::kHash) == hash) return o;
    if (const uint32_t child = Word(base, o, S::kFirstChild)) {
      if (const uint32_t found = FindInSiblings(base, child, hash)) return found;
    }
  }
  return 0;
}

void StoreFound(uint8_t* base, uint32_t slot, uint32_t found) {
  if (found != 0) AddRef(base, found);
  StoreU32(base, slot, found);
}

}  // namespace

KIT_GUEST_DEFINE(SceneObject::FindDescendantByHash) {
  const auto [slot, object, hash] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t first = Word(base, object, S::kFirstChild);
  const bool searchable = first != 0 && !(State(base, object) & S::kStateDeactivated);
  StoreFound(base, slot, searchable ? FindInSiblings(base, first, hash) : 0);
  ctx.r3.u64 = slot;
}

KIT_GUEST_DEFINE(SceneObject::FindInSiblingsByHash) {
  const uint32_t slot = ctx.r3.u32;
  StoreFound(base, slot, FindInSiblings(base, ctx.r4.u32, ctx.r5.u32));
  ctx.r3.u64 = slot;
}

KIT_GUEST_DEFINE(SceneObject::EmptyOperationA) {}
KIT_GUEST_DEFINE(SceneObject::NoOp) {}
KIT_GUEST_DEFINE(SceneObject::EmptyOperationB) {}

}  // namespace veskara::guest
