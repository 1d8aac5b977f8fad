#pragma once
// Resources: the engine objects that stand for one catalogued data file each. A resource loads
// its file into a movable heap block, activates it as its loaded data and keeps a table of
// dependency records (key 0 for itself, others for keys of objects inside the data), each with
// its own state.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct Resource {
  // DataBlockObject fields: +48 load record, +52 data block, +56 state, +57 request flags.
  static constexpr uint32_t kDependencies = 60;  // DependencyTable pointer
  static constexpr uint32_t kLoadedData = 64;
  static constexpr uint32_t kMoved = 68;  // byte
  static constexpr uint32_t kSize = 72;
  // States (byte +56).
  static constexpr uint8_t kNotLoaded = 0;
  static constexpr uint8_t kLoading = 1;
  static constexpr uint8_t kReady = 2;
  static constexpr uint8_t kDataPresent = 3;
  static constexpr uint8_t kFailed = 4;
  static constexpr uint32_t kArena = 1;
  static constexpr uint32_t kArenaFlags = 8;
  static constexpr uint32_t kVtableAddress = 0x8200ED28;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200ECF8;
  static constexpr uint32_t kClassInfoAddress = 0x82559800;
  static constexpr kit::GuestGlobal<uint32_t> kClassStatic{0x8263F7A4};
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x8263F864};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8263F868};
  static constexpr uint32_t kSourceVector = 176;  // 16 bytes of the source the +64 word names
  static constexpr uint32_t kSlotStop = 19;
  static constexpr uint32_t kSlotAfterStop = 13;

  KIT_GUEST_METHOD(Create, 0x82324C80);                    // () -> resource or 0
  KIT_GUEST_DESTRUCTOR(0x823262D8);                        // (resource)
  KIT_GUEST_METHOD(Destroy, 0x82326968);                   // (resource, flag) -> resource
  KIT_GUEST_METHOD(GetType, 0x82324C10);
  KIT_GUEST_METHOD(GetClassInfo, 0x82324C20);
  KIT_GUEST_METHOD(GetClassStatic, 0x82324C30);
  KIT_GUEST_METHOD(GetClassInfoWord, 0x82324C70);
  KIT_GUEST_METHOD(IsReady, 0x82325B60);                   // (resource) -> byte
  KIT_GUEST_METHOD(GetState, 0x82325548);                  // (resource, skip byte) -> state
  KIT_GUEST_METHOD(ComputeState, 0x82325380);              // (resource, key) -> state
  KIT_GUEST_METHOD(DependencyState, 0x82324D48);           // (resource, record) -> state
  KIT_GUEST_METHOD(AddDependencyKey, 0x82326348);          // (resource, key) -> byte
  KIT_GUEST_METHOD(AddDependency, 0x82326BF0);             // (resource, no-wait, skip-record) -> byte
  KIT_GUEST_METHOD(RequestDependency, 0x82326F10);         // (resource, key, no-wait) -> byte
  KIT_GUEST_METHOD(RequestDependencies, 0x823259E8);       // (resource, no-wait) -> byte
  KIT_GUEST_METHOD(FindObjectRef, 0x82325410);             // (result slot, resource, key)
  KIT_GUEST_METHOD(Activate, 0x823264D0);                  // (resource) -> 1
  KIT_GUEST_METHOD(ReleaseData, 0x82324E58);               // (resource, tell-manager byte)
  KIT_GUEST_METHOD(ReleaseMarkedDependencies, 0x82324DE8); // (resource)
  KIT_GUEST_METHOD(Unload, 0x82325998);                    // (resource, flush byte)
  KIT_GUEST_METHOD(DestroyDependencies, 0x82325248);       // (dependency table)
  KIT_GUEST_METHOD(DropDependencyTable, 0x823255A0);       // (resource)
  KIT_GUEST_METHOD(OnDataMoved, 0x82324C40);               // (data, reason) -> 1 or 0
  KIT_GUEST_METHOD(OnLoadEvent, 0x823269B8);               // (resource, event) -> 1
  // (resource, key) -> the record's destroy result, or 0 when no record has the key
  KIT_GUEST_METHOD(RemoveDependency, 0x823252B8);
  KIT_GUEST_METHOD(PoolNewOrDelete, 0x82327148);           // (0 or resource) -> resource or 0
};

// A resource's dependency record: an engine object keyed by the dependency's key.
struct DependencyRecord {
  static constexpr uint32_t kReference = 20;
  static constexpr uint32_t kState = 24;  // byte
  static constexpr uint32_t kSize = 28;
  // Record states.
  static constexpr uint8_t kReleased = 0;
  static constexpr uint8_t kRequested = 1;
  static constexpr uint8_t kReady = 2;
  static constexpr uint8_t kFailed = 4;
  static constexpr uint8_t kWanted = 6;
  static constexpr uint32_t kSlotDestroy = 1;
  static constexpr uint32_t kSlotSetName = 9;
  static constexpr uint32_t kVtableAddress = 0x82017F18;
  static constexpr uint32_t kNameAddress = 0x8200EEE8;
  // Keys other than 0 are category-1 keys with bit 23 set.
  static constexpr uint32_t kKeyMask = 0x3F800000;
  static constexpr uint32_t kKeyPattern = 0x01800000;
  KIT_GUEST_DESTRUCTOR(0x82325108);          // (record)
  KIT_GUEST_METHOD(Destroy, 0x82325600);     // (record, flag) -> record
};

// A resource's loaded data: its parent and owner words, then its per-category tables.
struct LoadedData {
  static constexpr uint32_t kParent = 40;
  static constexpr uint32_t kOwner = 44;
  static constexpr uint32_t kEntryObject = 8;  // in a table entry
  KIT_GUEST_METHOD(FindEntry, 0x8240D230);        // (data, key) -> entry or 0
  KIT_GUEST_METHOD(KeyState, 0x8240D8C0);         // (data, key) -> 0, 1, 2 or 4
  KIT_GUEST_METHOD(RequestKey, 0x8240D628);       // (data, key)
  KIT_GUEST_METHOD(ReleaseKey, 0x8240D780);       // (data, key)
  KIT_GUEST_METHOD(ReleaseContents, 0x8240DA78);  // (data)
  KIT_GUEST_METHOD(PrepareTables, 0x8240D198);    // (data)
};

// A resource's table of ids (its word +64).
struct IdTable {
  KIT_GUEST_METHOD(Find, 0x8240D330);  // (table, id) -> entry or 0
};

KIT_GUEST_FUNCTION(GetResource, 0x82325AA0);  // (result slot, key)

// A callback record of two forms: a function with a target object (+24, +28), or a function with
// an offset added to the caller's argument and a bound argument (+56, +60, +40).
struct Callback {
  static constexpr uint32_t kFunctionA = 24;
  static constexpr uint32_t kTargetA = 28;
  static constexpr uint32_t kBoundB = 40;
  static constexpr uint32_t kFunctionB = 56;
  static constexpr uint32_t kOffsetB = 60;
  KIT_GUEST_METHOD(Invoke, 0x82323300);   // (record, argument, second argument)
  KIT_GUEST_METHOD(IsEmpty, 0x823232D8);  // (record) -> 1 when neither form is set
};

// (16-byte destination, object whose +64 names the source): the source's vector at +176.
KIT_GUEST_FUNCTION(CopyVectorFromSource, 0x82323530);
// (object): its slot 19 with 0, then its slot 13.
KIT_GUEST_FUNCTION(StopResourceObject, 0x82324CF8);

}  // namespace veskara::guest
