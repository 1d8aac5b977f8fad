#pragma once
// The game's general-purpose heap: the entry points every allocation and release of the game
// goes through, the heap record, the arena table and the 16-byte header in front of each block.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// The 16-byte header directly in front of every user pointer (user pointer = header + 16).
struct HeapBlockHeader {
  // Allocated: the owner slot (guest word holding the user pointer), 0 for none.
  // Free: the FreeList holding the block.
  static constexpr uint32_t kOwnerSlot = 0;
  // Allocated: the move handler (or, with kFlagRecord, the block's HeapRecord).
  // Free: the block's FreeListNode.
  static constexpr uint32_t kHandler = 4;
  // Payload size (multiple of 16) in the upper 28 bits, block flags in the low nibble.
  static constexpr uint32_t kSize = 8;
  // Size of the physically preceding block (upper 28 bits), allocation flags in the low nibble.
  static constexpr uint32_t kPreviousSize = 12;
  static constexpr uint32_t kHeaderSize = 16;

  // Block flags (low nibble of kSize).
  static constexpr uint32_t kFlagFree = 0x1;
  static constexpr uint32_t kFlagMovable = 0x2;
  static constexpr uint32_t kFlagRecord = 0x4;
  static constexpr uint32_t kFlagEndMarker = 0x8;
  static constexpr uint32_t kFlagMask = 0xF;
  static constexpr uint32_t kSizeMask = ~kFlagMask;
};

// Allocation flags: the second argument of every allocation entry.
struct HeapAllocFlags {
  static constexpr uint32_t kAlignClassMask = 0x7;  // index into the image's alignment table
  static constexpr uint32_t kTopDown = 0x8;         // highest fit, upper end of the block
  static constexpr uint32_t kLowest = 0x10;         // lowest-address fit
  static constexpr uint32_t kNoReclaim = 0x40;      // fail at once instead of purging records
  static constexpr uint32_t kStoredMask = 0xF;      // the part kept in the header's +12 nibble
};

// The heap record (one global) with its recursive lock.
struct Heap {
  static constexpr uint32_t kLock = 0;       // console critical section
  static constexpr uint32_t kPoolList = 28;  // IntrusiveList of registered chunk pools
  static constexpr uint32_t kAllocTag = 80;  // current allocation tag
  static constexpr uint32_t kSecondLock = 44;
  static constexpr uint32_t kWord72 = 72;
  static constexpr uint32_t kWord76 = 76;
  static constexpr uint32_t kNodeLists[3] = {84, 96, 108};  // {head, -, count} each
  static constexpr uint32_t kNodeListCleared = 8;           // the word set-up clears in each
  static constexpr uint32_t kRecordSpinCount = 4000;
  // Block sizes are whole units of 16 bytes, and a block's header is one unit.
  static constexpr uint32_t kUnit = 16;

  // Globals of the game.
  static constexpr uint32_t kRecordAddress = 0x82643380;
  static constexpr uint32_t kArenaTableAddress = 0x8263FDF0;  // 4 arena pointers, 0 = empty
  static constexpr uint32_t kArenaSlots = 4;
  static constexpr kit::GuestGlobal<uint32_t> kCurrentArena{0x8263FE04};
  static constexpr kit::GuestGlobal<uint32_t> kMaintenanceGuard{0x8263FE08};
  // The heap manager's defragment-request byte, also raised when an allocation found no room.
  static constexpr kit::GuestGlobal<uint8_t> kDefragmentRequest{0x8263FE8D};
  static constexpr uint32_t kAlignTableAddress = 0x82559B44;  // 8 x u16 in the image

  KIT_GUEST_METHOD(FindArena, 0x82335BE8);           // (pointer) -> arena or 0, no lock
  KIT_GUEST_METHOD(Alloc, 0x82335C38);               // (size, flags) -> pointer or 0
  KIT_GUEST_METHOD(Realloc, 0x82335C88);             // (pointer or 0, size) -> pointer or 0
  KIT_GUEST_METHOD(SplitAt, 0x82335CF0);             // (pointer, address) -> tail pointer or 0
  KIT_GUEST_METHOD(AllocExpiring, 0x82335D60);       // (size, countdown, follow-up, slot, flags)
  KIT_GUEST_METHOD(Free, 0x82335DC8);                // (pointer)
  KIT_GUEST_METHOD(GetBlockSize, 0x82335E40);        // (pointer) -> payload size
  KIT_GUEST_METHOD(SetBlockExpiry, 0x82335E98);      // (pointer, countdown, follow-up)
  KIT_GUEST_METHOD(SetBlockOwnerSlot, 0x82335EF0);   // (pointer, slot or 0)
  KIT_GUEST_METHOD(SetBlockFlag, 0x82335F38);        // (pointer, movable byte)
  KIT_GUEST_METHOD(SetBlockTag, 0x82335FA0);         // (pointer, move handler)
  KIT_GUEST_METHOD(GetOwnTagWord, 0x8233BA80);       // () -> first word of the own tag record
  KIT_GUEST_METHOD(SetBlockPlacement, 0x8233C210);   // (pointer, nibble 0-15)
  KIT_GUEST_METHOD(SetBlockAlignClass, 0x8233C258);  // (pointer, class 0-7)
  KIT_GUEST_METHOD(Shutdown, 0x8233E150);            // ()
  KIT_GUEST_METHOD(SwapAllocTag, 0x82349018);        // (heap record, tag) -> previous tag
  KIT_GUEST_METHOD(InitRecord, 0x82349028);          // (heap record): locks, lists, arenas
  // (heap record): frees the node lists around the pools' release. The engine base calls it
  // the heap's shutdown; that name is the pools' release here.
  KIT_GUEST_METHOD(ShutdownRecord, 0x823490B0);
  KIT_GUEST_METHOD(SetUp, 0x8233E518);               // ()
};

}  // namespace veskara::guest
