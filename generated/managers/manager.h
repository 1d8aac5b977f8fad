#pragma once
// The base of the engine's managers: an engine object enrolled at construction in the global
// manager list with an ordering value, initialised in ascending ordering before the main loop
// and updated every frame. It keeps its owned entries (counted) in a list and indexed by name
// hash in a key table, and its members (uncounted) in a second list.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct Manager {
  static constexpr uint32_t kFlags = 8;
  static constexpr uint32_t kListNode = 20;  // {previous +20, next +24} in the manager list
  static constexpr uint32_t kPrevious = 20;
  static constexpr uint32_t kNext = 24;
  static constexpr uint32_t kOrdering = 28;  // s32
  static constexpr uint32_t kFirstEntry = 32;
  static constexpr uint32_t kFirstMember = 36;
  static constexpr uint32_t kLastEntry = 40;
  static constexpr uint32_t kLastMember = 44;
  static constexpr uint32_t kEntryCount = 48;
  static constexpr uint32_t kMemberCount = 52;
  static constexpr uint32_t kKeyTable = 56;  // KeyTable record
  static constexpr uint32_t kKeyLock = 72;
  static constexpr uint32_t kMemberLock = 100;
  static constexpr uint32_t kSize = 128;

  // Owned entries link through +20 (next) and +24 (previous); members through +56 and +60.
  static constexpr uint32_t kEntryNext = 20;
  static constexpr uint32_t kEntryPrevious = 24;
  static constexpr uint32_t kMemberNext = 56;
  static constexpr uint32_t kMemberPrevious = 60;

  static constexpr uint32_t kFlagCallFlagged = 0x100;  // slot 11 from CallFlaggedManagers
  static constexpr uint32_t kConstructorClearedFlags = 0x180;
  static constexpr int32_t kOrderingDefault = -600;
  static constexpr int32_t kOrderingLate = -200;
  static constexpr uint32_t kLockSpinCount = 50;

  // Virtual slots.
  static constexpr uint32_t kSlotDelete = 2;
  static constexpr uint32_t kSlotInitialise = 6;
  static constexpr uint32_t kSlotDeactivate = 7;
  static constexpr uint32_t kSlotFlagged = 11;
  static constexpr uint32_t kSlotUpdate = 13;
  static constexpr uint32_t kSlotWorkerStart = 16;
  static constexpr uint32_t kSlotWorkerStop = 17;
  static constexpr uint32_t kSlotUnregister = 18;
  static constexpr uint32_t kSlotRelease = 19;
  static constexpr uint32_t kSlotLookupById = 20;

  static constexpr uint32_t kVtableAddress = 0x8200EFA0;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200EF8C;
  static constexpr uint32_t kClassInfoAddress = 0x82559878;
  static constexpr uint32_t kBindingTableAddress = 0x8255988C;  // the class record's +20
  static constexpr uint32_t kSavedTagAddress = 0x8255989C;      // the class record's +36
  static constexpr kit::GuestGlobal<uint32_t> kClassStatic{0x8263F874};
  // The global manager list {first, last} and the word that follows it.
  static constexpr uint32_t kListAddress = 0x826433C8;
  static constexpr kit::GuestGlobal<uint32_t> kListFollowingWord{0x826433D0};

  KIT_GUEST_METHOD(AppendToGlobalList, 0x82311D68);  // (manager or 0)
  KIT_GUEST_METHOD(Enrol, 0x82327318);               // (manager, ordering value)
  KIT_GUEST_CONSTRUCTOR(0x823274C0);  // (manager, late byte)
  KIT_GUEST_METHOD(GetType, 0x82327568);
  KIT_GUEST_METHOD(GetClassInfo, 0x82327578);
  KIT_GUEST_METHOD(GetClassStatic, 0x82327588);
  KIT_GUEST_METHOD(GetClassInfoWord, 0x82327598);
  KIT_GUEST_DESTRUCTOR(0x823275A8);           // (manager) -> manager
  KIT_GUEST_METHOD(PrependMember, 0x823275F0);      // (manager, object)
  KIT_GUEST_METHOD(AppendMember, 0x82327668);       // (manager, object)
  KIT_GUEST_METHOD(RemoveMember, 0x823276E0);       // (manager, object)
  KIT_GUEST_METHOD(Remove, 0x82327780);             // (manager, object)
  KIT_GUEST_METHOD(FindRef, 0x82327868);            // (result slot, manager, key) -> slot
  KIT_GUEST_METHOD(Destroy, 0x82327A70);            // (manager, flag) -> manager
  KIT_GUEST_METHOD(InsertKeyed, 0x82327AD8);        // (manager, object), key lock held
  KIT_GUEST_METHOD(AddFront, 0x82327B50);           // (manager, object)
  KIT_GUEST_METHOD(Add, 0x82327BB8);                // (manager, object)
  KIT_GUEST_METHOD(FindByHashRef, 0x82327C20);      // (result slot, manager, hash) -> slot
  KIT_GUEST_METHOD(ReleaseAll, 0x82327E68);         // (manager)
  KIT_GUEST_METHOD(UpdateKeyTable, 0x82327F00);     // (manager)
  // Appends the manager base's one scriptable member (its flags word) to the current binding
  // table.
  KIT_GUEST_METHOD(RegisterBindings, 0x82327F50);   // ()

  static constexpr uint32_t kFlagsMemberNameAddress = 0x8200F040;
  static constexpr uint32_t kFlagsMemberTypeAddress = 0x8200F04C;
  static constexpr uint32_t kFlagsGetterAddress = 0x823F33E8;
  // What a refused key reports: the text of the image passed to the report callback.
  static constexpr uint32_t kDuplicateKeyTextAddress = 0x8200EFF8;
  static constexpr uint32_t kDuplicateKeyReportLevel = 4;
};

// The key table of a manager (at manager +56): a sorted array of 12-byte nodes {key, object,
// next chained node} whose node 0 is a sentinel with key 0, plus sorted overflow chains that
// the per-frame rebuild merges back into the array.
struct KeyTable {
  static constexpr uint32_t kNodes = 0;
  static constexpr uint32_t kNodeCount = 4;
  static constexpr uint32_t kChainedCount = 8;
  static constexpr uint32_t kVacantCount = 12;

  static constexpr uint32_t kNodeKey = 0;
  static constexpr uint32_t kNodeObject = 4;
  static constexpr uint32_t kNodeNext = 8;
  static constexpr uint32_t kNodeSize = 12;
  static constexpr uint32_t kNoKey = 0xFFFFFFFF;
  // The largest node count whose array size fits in 32 bits.
  static constexpr uint32_t kMaxNodes = 0x15555555;

  // The 12-byte chunk pool the chained nodes come from: its pointer is this global.
  static constexpr kit::GuestGlobal<uint32_t> kNodePool{0x8263F878};

  KIT_GUEST_METHOD(FindFloor, 0x82327380);  // (table, key) -> node
  KIT_GUEST_METHOD(Remove, 0x82327428);     // (table, object) -> 1 or 0
  KIT_GUEST_METHOD(Insert, 0x82327928);     // (table, object) -> 1 or 0
  KIT_GUEST_METHOD(Rekey, 0x823279E8);      // (table, object, old key) -> Insert's result
  KIT_GUEST_METHOD(Rebuild, 0x82327D10);    // (table)
};

// The 12-byte chunk pool of the render-pass code, used for chained key nodes.
struct ChunkPool12 {
  KIT_GUEST_METHOD(Alloc, 0x823C89C8);  // (pool) -> element or 0
  KIT_GUEST_METHOD(Free, 0x823CADB0);   // (pool, element)
};

// The manager class's static initialiser and its exit-time stub.
KIT_GUEST_FUNCTION(InitManagerClass, 0x82523290);
KIT_GUEST_FUNCTION(ExitManagerClass, 0x8252DD40);

// The shared empty function that debug reports go to.
KIT_GUEST_FUNCTION(EmptyCallback, 0x82249488);

}  // namespace veskara::guest
