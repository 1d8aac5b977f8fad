#pragma once
// Set-up and shutdown of the game's heap, and the manager that keeps it healthy while the game
// runs: it ages the expiry records and rebuilds the free-list indexes once per frame, and
// defragments the arenas when asked.

#include <cstdint>

#include "heap/heap_arena.h"
#include "kit/ppc/guest.h"

namespace veskara::guest {

struct HeapManager {
  // Fields after the Manager part.
  static constexpr uint32_t kDefragmentRequest = 129;  // u8: defragment at the next update
  static constexpr uint32_t kMode = 132;               // u32: compaction mode, 0 = off
  static constexpr uint32_t kBeforeCallback = 136;     // u32: guest function, may cancel
  static constexpr uint32_t kAfterCallback = 140;      // u32: guest function, told of moves

  static constexpr uint32_t kInstanceAddress = 0x8263FE0C;
  static constexpr uint32_t kVtableAddress = 0x8200FCE0;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200FCD0;
  static constexpr uint32_t kClassInfoAddress = 0x82559B74;
  static constexpr kit::GuestGlobal<uint32_t> kClassStatic{0x8263FE00};

  // The defragmenter's own lock, created on first use; taken before the heap lock, never after.
  static constexpr uint32_t kDefragmentLockAddress = 0x82642614;
  static constexpr kit::GuestGlobal<uint32_t> kDefragmentLockOnce{0x82642630};

  KIT_GUEST_METHOD(GetType, 0x8233B3B8);                 // (this) -> type descriptor
  KIT_GUEST_METHOD(GetClassInfo, 0x8233B3C8);            // (this) -> class record
  KIT_GUEST_METHOD(GetClassStatic, 0x8233B3D8);          // (this) -> the class's static word
  KIT_GUEST_METHOD(Initialise, 0x8233B3E8);              // (this) -> 1
  KIT_GUEST_METHOD(RequestDefragment, 0x8233B400);       // (this)
  KIT_GUEST_METHOD(SetDefragmentCallbacks, 0x8233B410);  // (this, before, after)
  KIT_GUEST_METHOD(Destroy, 0x8233BA90);                 // (this, flags): deleting destructor
  KIT_GUEST_METHOD(Defragment, 0x8233E2A0);              // (this, callback argument, thorough)
  KIT_GUEST_METHOD(Update, 0x8233E488);                  // (this): the per-frame update
};

// Where the heap's set-up and shutdown find what the rest of the game provides.
struct HeapSetUpRecord {
  static constexpr uint32_t kSize = 16;  // word 0 the default size, words 1-3 the arena sizes
  static constexpr uint32_t kArenaCount = 3;

  static constexpr uint32_t kArenaAddresses[kArenaCount] = {0x8263FEA0, 0x82640BC8, 0x826418F0};
  static constexpr uint32_t kArenaNameAddresses[kArenaCount] = {0x8200FD5C, 0x8200FD54, 0x8200FD4C};
  // The engine pools, in the order set-up creates them; the last holds the binding records.
  static constexpr uint32_t kEnginePoolAddresses[3] = {0x8263F878, 0x8263FCC4, 0x8263FDE8};
};

}  // namespace veskara::guest
