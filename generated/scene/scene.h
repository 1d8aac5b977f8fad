#pragma once
// The scene record: the manager that holds the root of the scene tree and queues every change
// of the tree's shape (links, moves, detaches), applying them once per frame before the tree
// update so that nothing walking the tree sees it change.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct Scene {
  static constexpr uint32_t kAddress = 0x8263F940;
  static constexpr uint32_t kLock = 512;         // recursive critical section
  static constexpr uint32_t kRoot = 540;         // RefPtr
  static constexpr uint32_t kLinkQueue = 544;    // SceneLinkQueue
  static constexpr uint32_t kMoveQueue = 564;    // SceneLinkQueue
  static constexpr uint32_t kDetachQueue = 584;  // SceneRemovalQueue
  static constexpr uint32_t kHandleTable = 604;  // SceneHandleTable
  static constexpr uint32_t kUpdateMode = 624;   // byte: nonzero walks by handles
  static constexpr uint32_t kCurrentTrailGroup = 628;  // the trail group made current last
  static constexpr uint32_t kVector640 = 640;    // four copies of the image's zero
  static constexpr uint32_t kWord656 = 656;
  static constexpr uint32_t kWord660 = 660;
  static constexpr uint32_t kVector672 = 672;    // copies of the image's 16-byte constant
  static constexpr uint32_t kVector688 = 688;
  static constexpr uint32_t kVector704 = 704;    // four copies of the image's zero
  // The item stores: a pool of single items, a block array handed out in order, and the
  // retired lists by frame parity (the list of parity k at +16 k).
  static constexpr uint32_t kItemPool = 720;         // ChunkPool of SceneItem
  static constexpr uint32_t kItemBlocks = 740;       // SceneItemBlocks
  static constexpr uint32_t kRetiredItems = 764;     // PtrArray[2]
  static constexpr uint32_t kRetiredObjects = 796;   // PtrArray[2]
  static constexpr uint32_t kItemPoolGrowthStep = 16;
  static constexpr uint32_t kItemPoolPerChunk = 128;
  static constexpr uint32_t kItemsPerBlock = 32;
  static constexpr uint32_t kRetiredGrowthStep = 4;

  static constexpr uint32_t kVtableAddress = 0x8200F6F0;
  static constexpr uint32_t kNameAddress = 0x8200F6E4;
  static constexpr uint32_t kRootNameAddress = 0x8200F6A4;
  static constexpr kit::ImageConstant<float> kZero{0x82000734};
  static constexpr uint32_t kVectorConstantAddress = 0x82012350;  // 16 bytes
  // The three object factories the scene files under fixed ids at initialisation.
  static constexpr uint32_t kFactoryCount = 3;
  static constexpr uint32_t kFactoryVtables[kFactoryCount] = {0x8200F398, 0x8200F3E0, 0x8200F428};
  static constexpr uint32_t kFactoryIds[kFactoryCount] = {0xAE00000B, 0xAE000011, 0xAE000020};
  static constexpr uint32_t kFactoryNames[kFactoryCount] = {0x8200F6D8, 0x8200F6C4, 0x8200F6AC};
  static constexpr uint32_t kSnapshotFactoryId = 0xAE000020;
  static constexpr uint32_t kSlotFindById = 20;  // (out slot, scene, id) -> out slot

  // The root's fields the root flag lives in (the root is a positioned object).
  static constexpr uint32_t kRootFlagsHalf = 368;  // u16, bit 0x1
  static constexpr uint32_t kRootWord456 = 456;    // bit 0x80000000 cleared on each access
  static constexpr uint32_t kRootFlag = 0x1;
  static constexpr uint32_t kRootWordFlag = 0x80000000;

  // Virtual slots of the scene objects the queues work on.
  static constexpr uint32_t kSlotAcceptsChild = 17;
  static constexpr uint32_t kSlotAcceptsParent = 18;
  static constexpr uint32_t kSlotLinked = 22;
  static constexpr uint32_t kSlotMoved = 23;
  static constexpr uint32_t kSlotRemoved = 24;
  // Script events raised as changes apply.
  static constexpr uint32_t kEventLinked = 3;
  static constexpr uint32_t kEventMoved = 5;
  static constexpr uint32_t kEventRemoved = 6;

  KIT_GUEST_CONSTRUCTOR(0x8232C000);                // (scene)
  KIT_GUEST_DESTRUCTOR(0x8232C210);                 // (scene)
  KIT_GUEST_METHOD(DeletingDestructor, 0x8232C570); // (scene, flag) -> scene
  KIT_GUEST_METHOD(Initialise, 0x8232B230);         // (scene) -> 1: the root and the factories
  KIT_GUEST_METHOD(Shutdown, 0x8232C308);           // (scene)
  KIT_GUEST_METHOD(CreateRoot, 0x8232AA28);         // (scene)
  KIT_GUEST_METHOD(ClearRecordLists, 0x8232B5D0);   // (scene): releases all four retired lists
  KIT_GUEST_METHOD(NewViewRecord, 0x8232B398);      // (scene) -> item from the pool or 0
  KIT_GUEST_METHOD(AllocateItem, 0x8232B3D8);       // (scene) -> next item of the block array
  KIT_GUEST_METHOD(ResetItems, 0x8232B3E0);         // (scene)
  KIT_GUEST_METHOD(RetireItem, 0x82329FA8);         // (scene, item of the pool)
  KIT_GUEST_METHOD(RetireObject, 0x8232A028);       // (scene, object)
  KIT_GUEST_METHOD(ReleaseRetired, 0x8232B478);     // (scene)
  KIT_GUEST_METHOD(UpdateTree, 0x82329828);        // (scene)
  // (out slot, factory, id, argument, name): the class-3 factory's create operation.
  KIT_GUEST_METHOD(CreateMemberOfSet3, 0x8232AAD0);
  // (out slot, scene, object slot, id, argument, name, two image options) -> out slot
  KIT_GUEST_METHOD(FreezeObject, 0x8232CEA0);
  // (out slot, scene, snapshot slot) -> out slot: the object rebuilt in the snapshot's place
  KIT_GUEST_METHOD(ReplaceWithInstance, 0x8232D390);
  KIT_GUEST_METHOD(ReplaceLastRootChild, 0x8232D638);  // (scene): thaws or freezes it
  KIT_GUEST_METHOD(RegisterMembers, 0x8232DE98);       // (): the class's three script members
  // (scene, link record); callers elsewhere call it applying an attach.
  KIT_GUEST_METHOD(ApplyLinkRecord, 0x82329830);
  KIT_GUEST_METHOD(ApplyMove, 0x823298C8);         // (scene, link record)
  KIT_GUEST_METHOD(GetUpdateMode, 0x82329718);     // (scene) -> byte
  KIT_GUEST_METHOD(SetUpdateMode, 0x82329720);     // (scene, byte)
  KIT_GUEST_METHOD(SetRootFlag, 0x82329F48);       // (scene, byte)
  // (scene) -> 1 or 0; callers elsewhere call it the root flag's getter.
  KIT_GUEST_METHOD(ReadAndClearRootFlag, 0x82329F88);
  // (scene, object slot) -> 1 when the object lies under a scene node or waits in the link
  // queue.
  KIT_GUEST_METHOD(FindPendingLink, 0x82329EB8);
  KIT_GUEST_METHOD(ProcessQueues, 0x8232C3C0);     // (scene)
  KIT_GUEST_METHOD(Update, 0x8232C510);            // (scene): the per-frame virtual
  // (scene, object slot): queues a removal that detaches and deactivates. Callers elsewhere
  // that call it an add or a show through it hide the object.
  KIT_GUEST_METHOD(QueueDeactivate, 0x8232CE18);
  KIT_GUEST_METHOD(QueueRemove, 0x8232CDB0);       // (scene, object slot)
  // (scene, parent slot, child slot) -> 1 when queued; the flagged forms put the child first.
  KIT_GUEST_METHOD(QueueLink, 0x8232C790);
  KIT_GUEST_METHOD(QueueLinkFlagged, 0x8232C5C0);
  KIT_GUEST_METHOD(QueueSecondLink, 0x8232CC78);
  KIT_GUEST_METHOD(QueueSecondLinkFlagged, 0x8232CB40);
  // (scene, parent slot, child slot, sibling slot) -> 1 when queued
  KIT_GUEST_METHOD(QueueLinkAfter, 0x8232C960);
};

// The queues: growable arrays {vtable, capacity, step, count, data} of counted records.
struct SceneLinkQueue {
  static constexpr uint32_t kVtable = 0;
  static constexpr uint32_t kCount = 12;
  static constexpr uint32_t kData = 16;
  static constexpr uint32_t kVtableAddress = 0x8200F4F4;
  // A record: parent, child and sibling references and the prepend byte.
  static constexpr uint32_t kParent = 0;
  static constexpr uint32_t kChild = 4;
  static constexpr uint32_t kSibling = 8;
  static constexpr uint32_t kPrepend = 12;  // byte
  static constexpr uint32_t kRecordSize = 16;
  static constexpr uint32_t kKeepStep = 0xFFFFFFFF;
  KIT_GUEST_METHOD(Resize, 0x8232BB40);             // (queue, count, step or kKeepStep)
  KIT_GUEST_METHOD(EraseRange, 0x8232B7D8);         // (queue, index, n) -> count
  KIT_GUEST_METHOD(Clear, 0x8232B758);              // (queue, free-storage byte)
  KIT_GUEST_DESTRUCTOR(0x8232B6F0);                 // (queue)
  KIT_GUEST_METHOD(DeletingDestructor, 0x8232BAA0); // (queue, flag) -> queue
  KIT_GUEST_METHOD(DestroyRecord, 0x8232A4C8);      // (record)
};

struct SceneRemovalQueue {
  static constexpr uint32_t kCount = 12;
  static constexpr uint32_t kData = 16;
  static constexpr uint32_t kVtableAddress = 0x8200F4F8;
  // A record: the object's reference and the kind byte (1 deactivates, 0 removes).
  static constexpr uint32_t kObject = 0;
  static constexpr uint32_t kKind = 4;  // byte
  static constexpr uint32_t kRecordSize = 8;
  KIT_GUEST_METHOD(Resize, 0x8232BD68);
  KIT_GUEST_METHOD(EraseRange, 0x8232B9C8);
  KIT_GUEST_METHOD(Clear, 0x8232B910);
  KIT_GUEST_DESTRUCTOR(0x8232B868);
  KIT_GUEST_METHOD(DeletingDestructor, 0x8232BAF0);
};

// A walk over the descendants of a scene object, kept on its user's stack: depth first or the
// children only, optionally followed by the children still waiting in the scene's link queue.
// It holds no references; its user frees the stack's data when done.
struct SceneTreeIterator {
  static constexpr uint32_t kChildrenOnly = 0;   // byte
  static constexpr uint32_t kIncludePending = 1; // byte
  static constexpr uint32_t kStart = 4;
  static constexpr uint32_t kNext = 8;
  static constexpr uint32_t kQueueIndex = 12;
  static constexpr uint32_t kStack = 16;         // PtrArray of siblings still to walk
  static constexpr uint32_t kSize = 32;
  KIT_GUEST_METHOD(Init, 0x8232B3E8);  // (iterator, start, children-only byte, include-pending byte)
  KIT_GUEST_METHOD(Next, 0x8232AF18);  // (iterator) -> object or 0
};

// The scene's 224-byte item: a matrix, values and five counted references that users in the
// renderer fill; the scene only makes, resets and pools them.
struct SceneItem {
  static constexpr uint32_t kMatrix = 0;  // identity
  static constexpr uint32_t kVector64 = 64;
  static constexpr uint32_t kDestroyedByte = 112;  // 0xFF once destroyed
  static constexpr uint32_t kWord116 = 116;
  static constexpr uint32_t kWord120 = 120;  // 1
  static constexpr uint32_t kWord124 = 124;
  static constexpr uint32_t kFloat128 = 128;
  static constexpr uint32_t kWord132 = 132;
  static constexpr uint32_t kFloat136 = 136;
  static constexpr uint32_t kWord140 = 140;
  static constexpr uint32_t kVector144 = 144;
  static constexpr uint32_t kRef160 = 160;
  static constexpr uint32_t kWord164 = 164;
  static constexpr uint32_t kRef168 = 168;
  static constexpr uint32_t kWord172 = 172;
  static constexpr uint32_t kWord176 = 176;
  static constexpr uint32_t kFloat180 = 180;
  static constexpr uint32_t kRef192 = 192;
  static constexpr uint32_t kRef196 = 196;
  static constexpr uint32_t kRef200 = 200;
  static constexpr uint32_t kWord204 = 204;
  static constexpr uint32_t kFloat208 = 208;
  static constexpr uint32_t kSize = 224;
  static constexpr kit::ImageConstant<float> kOne{0x82001ED0};
  static constexpr kit::ImageConstant<float> kZero{0x82000734};
  static constexpr kit::ImageConstant<uint32_t> kWord132Default{0x82059B64};
  static constexpr kit::ImageConstant<uint32_t> kWord140Default{0x820013BC};
  KIT_GUEST_CONSTRUCTOR(0x8232A5E0);  // (memory)
  KIT_GUEST_DESTRUCTOR(0x8232A6F0);   // (item)
};

// Items handed out one after the other from blocks that stay allocated across resets: a
// PagedPool {items per block, PtrArray of blocks, items handed out}.
struct SceneItemBlocks {
  static constexpr uint32_t kPerBlock = 0;
  static constexpr uint32_t kBlocks = 4;  // PtrArray
  static constexpr uint32_t kTotal = 20;
  KIT_GUEST_METHOD(Add, 0x8232B0A0);      // (blocks) -> new item or 0
  KIT_GUEST_METHOD(Clear, 0x8232B168);    // (blocks): destroys every item handed out
  KIT_GUEST_METHOD(Destroy, 0x8232B420);  // (blocks): clears, then frees every block
};

// The sub-object at scene +604 that keeps the flattened handle table.
struct SceneHandleTable {
  KIT_GUEST_CONSTRUCTOR(0x8240F3B0);          // (record)
  KIT_GUEST_DESTRUCTOR(0x8240F3C0);           // (record)
  KIT_GUEST_METHOD(Initialise, 0x8240F498);   // (record)
};

}  // namespace veskara::guest
