#pragma once
// Data loads: the short-lived object that fetches the bulk data of one engine object (a
// texture, a mesh) from the game's archives, lets the read block become the loaded object and
// hands it to its owner, whose handle word then holds it.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct DataLoad {
  // After the data-block object's fields.
  static constexpr uint32_t kPacking = 60;        // byte: 0 as is, 1 packed, 2 packed with header file
  static constexpr uint32_t kStoredSize = 64;
  static constexpr uint32_t kUnpackedSize = 68;
  static constexpr uint32_t kDirectOffset = 72;   // a direct entry's file offset, else 0
  static constexpr uint32_t kOwner = 76;          // reference
  static constexpr uint32_t kSize = 80;
  // States (data-block object +56) and flags (+57).
  static constexpr uint8_t kStateLoading = 1;
  static constexpr uint8_t kStateComplete = 2;
  static constexpr uint8_t kStateFailed = 4;
  static constexpr uint8_t kFlagBusy = 0x4;
  // Packing.
  static constexpr uint8_t kStoredAsIs = 0;
  static constexpr uint8_t kPackedDirect = 1;
  static constexpr uint8_t kPackedWithHeader = 2;
  // Load events.
  static constexpr uint32_t kEventAllocate = 1;
  static constexpr uint32_t kEventUnpack = 2;
  static constexpr uint32_t kEventRelocate = 3;
  static constexpr uint32_t kEventFailed = 5;
  // Reads go in whole sectors.
  static constexpr uint32_t kSector = 2048;
  static constexpr uint32_t kSectorMask = 0x7FF;
  static constexpr uint32_t kDataArena = 1;
  static constexpr uint32_t kDataAllocFlags = 8;
  static constexpr uint32_t kTopDownPlacement = 8;
  static constexpr uint32_t kMoveMode = 2;
  // Loaded blocks whose class codes keep their placement.
  static constexpr uint32_t kKeepPlacementCodes[] = {0xAF000008, 0xAF00000F, 0xAF0000E6};
  // A loaded object of this type (or derived) keeps its block's alignment class.
  static constexpr uint32_t kAlignedTypeDescriptorAddress = 0x82011804;
  static constexpr uint32_t kSlotSetName = 9;
  static constexpr uint32_t kSlotDestroy = 1;
  static constexpr uint32_t kSlotMustWait = 20;  // of the loaded object
  static constexpr uint32_t kSlotGetType = 0;

  static constexpr uint32_t kVtableAddress = 0x8200ED98;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200ED08;
  static constexpr uint32_t kClassInfoAddress = 0x82559828;
  static constexpr uint32_t kClassStaticAddress = 0x8263F7A8;
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8263F870};
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x8263F86C};

  KIT_GUEST_METHOD(Create, 0x82325738);               // () -> load or 0
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x82327228);  // (0 or load) -> load or 0
  KIT_GUEST_DESTRUCTOR(0x823251C8);                   // (load)
  KIT_GUEST_METHOD(Destroy, 0x823257A8);              // (load, flag) -> load
  KIT_GUEST_METHOD(Start, 0x82326FB8);                // (load, owner, entry) -> 1 queued, 0
  // (entry, name object, out name, out stored size, out file offset, out unpacked size,
  //  out second offset, out packing) -> 1 direct, 2 with header file, 0
  KIT_GUEST_METHOD(ReadEntry, 0x82325CC8);
  KIT_GUEST_METHOD(OnLoadEvent, 0x82326B48);  // (load, event) -> 1
  KIT_GUEST_METHOD(Allocate, 0x82324ED0);     // (load) -> 1, 0
  KIT_GUEST_METHOD(Unpack, 0x82324F80);       // (load)
  KIT_GUEST_METHOD(Relocate, 0x82326A28);     // (load) -> 1
  KIT_GUEST_METHOD(Complete, 0x82325BC8);     // (load)
  KIT_GUEST_METHOD(GetType, 0x82325188);
  KIT_GUEST_METHOD(GetClassInfo, 0x82325198);
  KIT_GUEST_METHOD(GetClassStatic, 0x823251A8);
  KIT_GUEST_METHOD(GetClassInfoWord, 0x823251B8);
};

// An archive entry as the resource data routines pass it.
struct ArchiveEntry {
  static constexpr uint32_t kFileOffset = 16;  // or a self-relative offset to the header file's name
  static constexpr uint32_t kStoredSize = 20;  // bit 31: the entry has a header file
  static constexpr uint32_t kUnpackedSize = 24;
  static constexpr uint32_t kHasHeaderFile = 0x80000000;
};

// The 76-byte little-endian header file of an entry.
struct ArchiveHeaderFile {
  static constexpr uint32_t kFileOffset = 8;
  static constexpr uint32_t kUnpackedSize = 16;
  static constexpr uint32_t kStoredSize = 20;
  static constexpr uint32_t kSize = 76;
};

// An 8-byte holder of an open file, kept on the stack while a file is read.
struct FileRef {
  static constexpr uint32_t kFile = 4;  // reference
  static constexpr uint32_t kSize = 8;
  static constexpr uint32_t kVtableAddress = 0x8200EDE0;
  KIT_GUEST_CONSTRUCTOR(0x82325650);          // (file ref)
  KIT_GUEST_METHOD(Destroy, 0x823256E8);      // (file ref, flag) -> file ref
  KIT_GUEST_METHOD(Open, 0x8240F008);         // (file ref, path)
  KIT_GUEST_METHOD(Read, 0x8240EF80);         // (file ref, buffer, size) -> byte
  KIT_GUEST_DESTRUCTOR(0x8240F310);           // (file ref)
};

// Objects stored ready-made in loaded data blocks.
struct InPlaceObject {
  KIT_GUEST_METHOD(AttachToOwner, 0x8235A850);    // (object): links it, applies its fix-ups
  KIT_GUEST_METHOD(OnResourceEvent, 0x8235A8F0);  // (pointer, reason): its block's move handler
  KIT_GUEST_METHOD(Bind, 0x8235C490);             // (object, owner)
};

// The table of class keys: a stored object's first word names its class until this puts the
// class's vtable there.
struct ClassKeyTable {
  KIT_GUEST_METHOD(Lookup, 0x82358070);  // (destination, class key)
};

}  // namespace veskara::guest
