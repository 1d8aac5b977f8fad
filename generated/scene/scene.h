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
  static constexpr uint32_t kUpdateMode = 624;   // byte: nonzero walks by handles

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

  KIT_GUEST_METHOD(UpdateTree, 0x82329828);        // (scene)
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

}  // namespace veskara::guest
