#pragma once
// Reference counting of the engine's counted objects: the count is the big-endian word at +4,
// changed atomically; a release that leaves it below 1 hands the object, with the new count, to
// the release slot of its class (slot 2 in the counted-root family; a family that releases
// through another slot names it).

#include <cstdint>

#include "heap/heap.h"
#include "kit/ppc/guest.h"

namespace veskara::guest {

struct RefCounted {
  static constexpr uint32_t kVtable = 0;
  static constexpr uint32_t kRefCount = 4;
  static constexpr uint32_t kReleaseSlot = 2;  // the counted-root family's release slot
  // The vtable of the counted root, stored last by every destructor chain.
  static constexpr uint32_t kVtableAddress = 0x820323A4;
};

inline void AddRef(uint8_t* base, uint32_t object) {
  kit::AtomicFetchAdd32(base, object + RefCounted::kRefCount, 1);
}

// Drops one reference; returns the count the release left. `release_slot` is the class's
// release slot.
inline int32_t ReleaseRef(kit::PPCContext& ctx, uint8_t* base, uint32_t object,
                          uint32_t release_slot = RefCounted::kReleaseSlot) {
  const int32_t left =
      static_cast<int32_t>(kit::AtomicFetchAdd32(base, object + RefCounted::kRefCount, -1)) - 1;
  if (left < 1) kit::CallVirtual(ctx, base, object, release_slot, left);
  return left;
}

// Releases the object held in a reference slot (when there is one) and clears the slot.
inline void ReleaseSlot(kit::PPCContext& ctx, uint8_t* base, uint32_t slot,
                        uint32_t release_slot = RefCounted::kReleaseSlot) {
  const uint32_t object = kit::LoadU32(base, slot);
  kit::StoreU32(base, slot, 0);
  if (object != 0) ReleaseRef(ctx, base, object, release_slot);
}

// The deleting-destructor shape (object in r3, flag in r4): runs the destructor at a guest
// address on the object, frees the object when bit 0 of the flag is set and returns it.
inline void RunDeletingDestructor(kit::PPCContext& ctx, uint8_t* base, uint32_t destructor) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flag = ctx.r4.u32;
  kit::Call(ctx, base, destructor, object);
  if (flag & 1) kit::Call(ctx, base, Heap::Free_address, object);
  ctx.r3.u64 = object;
}

}  // namespace veskara::guest
