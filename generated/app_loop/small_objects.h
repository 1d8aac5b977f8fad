#pragma once
// Small shared pieces of the application code: a keyed table with an occupancy mask, records
// reached through self-relative offsets, a float ratio, forwarders to the scripted member's
// accessors, and a plain 48-byte managed class with its manager.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// A table of 32-byte entries, keyed by their first word, inside a larger object; entry i is in
// use when bit (i mod 64) of mask word i / 64 is set, bit 0 the least significant.
struct BitmaskTable {
  static constexpr uint32_t kEntries = 528;     // guest address of the entries
  static constexpr uint32_t kEntryCount = 552;  // byte
  static constexpr uint32_t kMask = 568;        // 64-bit words
  static constexpr uint32_t kEntrySize = 32;
  static constexpr uint32_t kEntryKey = 0;
  KIT_GUEST_METHOD(Find, 0x8230AE00);  // (table object, key address) -> entry or 0
};

// Records linked by self-relative offsets: a field holding the distance from itself to its
// target, 0 for none.
struct RelativeRecord {
  static constexpr uint32_t kFirstLink = 12;  // in the record
  static constexpr uint32_t kSecondLink = 4;  // in what the first link reaches
  // The chain to a record table: object +28 -> holder, holder +32 -> table.
  static constexpr uint32_t kHolder = 28;
  static constexpr uint32_t kHolderTable = 32;
  static constexpr uint32_t kIndexOwner = 4;   // GetTableOfOwner: the object holding the chain
  static constexpr uint32_t kIndex = 24;       // in the indexing object
  static constexpr uint32_t kTableEntries = 84;
  static constexpr uint32_t kTableEntrySize = 16;
  KIT_GUEST_METHOD(Resolve, 0x8230ADC8);          // (owner, record) -> address or 0
  KIT_GUEST_METHOD(ResolveIndexed, 0x8230AE78);   // (object, indexing object) -> address or 0
  KIT_GUEST_METHOD(GetTableOfOwner, 0x8230AED8);  // (object) -> table or 0
};

struct FloatPair {
  static constexpr uint32_t kNumerator = 556;    // f32
  static constexpr uint32_t kDenominator = 560;  // f32
  KIT_GUEST_METHOD(GetRatio, 0x8230AC90);  // (object) -> f1
};

// The accessors of a class's one scripted member, through the vtable of the object.
struct Object {
  static constexpr uint32_t kSlotGetMember = 29;
  static constexpr uint32_t kSlotSetMember = 30;
  KIT_GUEST_METHOD(ForwardToSlot29, 0x8230AC20);  // (object, ...) -> slot 29's result
  KIT_GUEST_METHOD(ForwardToSlot30, 0x8230ACC0);  // (object, argument)
};

// A managed object with a vtable of its own and nothing more: the class of id category 7.
struct SmallObject {
  static constexpr uint32_t kSize = 48;
  static constexpr uint32_t kVtableAddress = 0x8200C700;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200C678;
  static constexpr uint32_t kClassInfoAddress = 0x82558C38;
  static constexpr uint32_t kClassWordAddress = 0x825BD9E4;
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x825BDA74};
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x825BDA70};
  KIT_GUEST_METHOD(Create, 0x8230AD00);            // () -> object or 0
  KIT_GUEST_METHOD(PoolCreate, 0x8230E5D0);        // (0 or object) -> object or 0
  KIT_GUEST_METHOD(GetType, 0x8230AC60);
  KIT_GUEST_METHOD(GetClassRecord, 0x8230AC70);
  KIT_GUEST_METHOD(GetClassRecordHead, 0x8230ACB0);  // the manager of category 7
  KIT_GUEST_METHOD(GetClassWord, 0x8230AC80);
};

struct SmallObjectManager {
  static constexpr uint32_t kVtableAddress = 0x8200C6A8;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200C658;
  static constexpr uint32_t kClassInfoAddress = 0x82558BE8;
  static constexpr uint32_t kClassWordAddress = 0x825BD9DC;
  KIT_GUEST_METHOD(DestroyAndFree, 0x8230AD68);  // (manager, flag)
  KIT_GUEST_METHOD(GetType, 0x8230AC30);
  KIT_GUEST_METHOD(GetClassRecord, 0x8230AC40);
  KIT_GUEST_METHOD(GetClassRecordHead, 0x8230ACA0);
  KIT_GUEST_METHOD(GetClassWord, 0x8230AC50);
};

}  // namespace veskara::guest
