#pragma once
// The scene object: the engine object that lives in the scene tree. It adds the tree links,
// a state word that steers the per-frame walks, the index of its entry in the scene's handle
// table, a counted source reference, its render record (the TransformBlock of a positioned
// object), its script binding and two rate factors.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct SceneObject {
  static constexpr uint32_t kFlags = 8;
  static constexpr uint32_t kHash = 16;
  static constexpr uint32_t kRenderRecord = 20;  // TransformBlock, 0 for none
  static constexpr uint32_t kWord24 = 24;
  static constexpr uint32_t kSource = 28;
  static constexpr uint32_t kHandle = 32;
  static constexpr uint32_t kState = 36;
  static constexpr uint32_t kLocalRate = 40;      // f32
  static constexpr uint32_t kEffectiveRate = 44;  // f32
  static constexpr uint32_t kWord48 = 48;
  static constexpr uint32_t kWord52 = 52;
  static constexpr uint32_t kMemberNext = 56;
  static constexpr uint32_t kMemberPrevious = 60;
  static constexpr uint32_t kParent = 64;
  static constexpr uint32_t kFirstChild = 68;
  static constexpr uint32_t kLastChild = 72;
  static constexpr uint32_t kPreviousSibling = 76;
  static constexpr uint32_t kNextSibling = 80;
  static constexpr uint32_t kScriptBinding = 84;
  static constexpr uint32_t kSortKey = 88;  // f32
  static constexpr uint32_t kWord92 = 92;
  static constexpr uint32_t kWord96 = 96;
  static constexpr uint32_t kWord100 = 100;
  static constexpr uint32_t kOwnedBlock = 104;
  static constexpr uint32_t kSize = 108;

  // State bits.
  static constexpr uint32_t kStateInitial = 0xC1;
  static constexpr uint32_t kStatePendingMove = 0x2;
  static constexpr uint32_t kStateDeactivated = 0x4;
  static constexpr uint32_t kStateRelative = 0x8;
  static constexpr uint32_t kStatePostChildren = 0x10;
  static constexpr uint32_t kStateSourceChecked = 0x20;
  static constexpr uint32_t kStateDescend = 0x40;
  static constexpr uint32_t kStateLightDescend = 0x80;
  static constexpr uint32_t kStateWorldNotify = 0x100;
  static constexpr uint32_t kStateChildAdded = 0x400;
  static constexpr uint32_t kStateChildRemoved = 0x800;
  static constexpr uint32_t kStateHeld = 0x20000;
  static constexpr uint32_t kStateReflectedMask = 0x100D8;
  // Flag bits.
  static constexpr uint32_t kFlagUpdate = 0x1;
  static constexpr uint32_t kFlagVisible = 0x100;
  static constexpr uint32_t kFlagFrameUpdate = 0x200;

  // Virtual slots.
  static constexpr uint32_t kSlotGetType = 0;
  static constexpr uint32_t kSlotDestroy = 1;
  static constexpr uint32_t kSlotManager = 3;
  static constexpr uint32_t kSlotClassInfo = 4;
  static constexpr uint32_t kSlotDeactivate = 7;
  static constexpr uint32_t kSlotDraw = 12;
  static constexpr uint32_t kSlotUpdate = 13;
  static constexpr uint32_t kSlotManagerRemove = 18;  // of the manager
  static constexpr uint32_t kSlotPostChildren = 21;
  static constexpr uint32_t kSlotPlacement = 22;
  static constexpr uint32_t kSlotRemoved = 24;
  static constexpr uint32_t kSlotChildAdded = 25;
  static constexpr uint32_t kSlotChildRemoved = 26;
  static constexpr uint32_t kSlotWorldChanged = 27;
  static constexpr uint32_t kSlotBounds = 34;

  // Script events (the callback slot of the binding).
  static constexpr uint32_t kEventAttached = 1;
  static constexpr uint32_t kEventPlacement = 3;
  static constexpr uint32_t kEventUpdate = 4;
  static constexpr uint32_t kEventRemoved = 6;
  static constexpr uint32_t kEventDeactivated = 7;
  static constexpr uint32_t kEventDestroyed = 8;

  static constexpr uint32_t kVtableAddress = 0x8200FB18;
  static constexpr uint32_t kLocalRateAddress = 0x82001ED0;  // image floats
  static constexpr uint32_t kDefaultRateAddress = 0x82000734;
  static constexpr uint32_t kSceneNodeTypeAddress = 0x8200F320;
  static constexpr uint32_t kTransformTypeAddress = 0x820101D4;
  // The class pool.
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8263FDE4};
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x8263FDE0};
  static constexpr uint32_t kPoolElementsPerChunk = 8;

  KIT_GUEST_CONSTRUCTOR(0x8233A540);                  // (object)
  KIT_GUEST_DESTRUCTOR(0x82336FF8);                   // (object)
  KIT_GUEST_METHOD(ReleaseDestroy, 0x82339520);       // (object, word) -> word
  KIT_GUEST_METHOD(CreateOnHeap, 0x8233A7C8);         // (ignored) -> object or 0
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x8233AB98);  // (0 or object) -> object or 0
  KIT_GUEST_METHOD(SetStateFlags, 0x82336608);        // (object, value)
  KIT_GUEST_METHOD(AppendChild, 0x82337538);          // (parent, child) -> slot 25's result
  KIT_GUEST_METHOD(PrependChild, 0x82337498);         // (parent, child) -> slot 25's result
  KIT_GUEST_METHOD(InsertChildAfter, 0x823375D8);     // (parent, child, after); elsewhere: insert after
  KIT_GUEST_METHOD(PrependChildRef, 0x823376D8);      // (parent, reference slot)
  KIT_GUEST_METHOD(AppendChildRef, 0x823376E0);       // (parent, reference slot)
  // (root, id, start or 0) -> the first screen-class descendant with the id, uncounted, or 0
  KIT_GUEST_METHOD(FindDescendantById, 0x82273480);
  KIT_GUEST_METHOD(FindNextDescendantById, 0x822735C0);  // (root, previous match, id) -> next or 0
  KIT_GUEST_METHOD(Detach, 0x823376E8);               // (object)
  KIT_GUEST_METHOD(DetachChildren, 0x823371B0);       // (object); elsewhere: detach all children
  KIT_GUEST_METHOD(ClearSubtreeMark, 0x823372E8);     // (object): clears state 0x2 below; elsewhere: clear pending move
  KIT_GUEST_METHOD(IsUnderSceneNode, 0x82336590);     // (object) -> 1 or 0
  KIT_GUEST_METHOD(FindDescendantByHash, 0x8233A5F0); // (result slot, object, hash) -> slot
  KIT_GUEST_METHOD(FindInSiblingsByHash, 0x82339778); // (result slot, first, hash) -> slot
  KIT_GUEST_METHOD(EmptyOperationA, 0x823375D0);
  KIT_GUEST_METHOD(NoOp, 0x82337530);                 // an empty virtual operation
  KIT_GUEST_METHOD(EmptyOperationB, 0x823376D0);
  KIT_GUEST_METHOD(FormatClassText, 0x823360B0);    // () -> the class text buffer
  KIT_GUEST_METHOD(AssignScriptByKey, 0x82339910);  // (object, key)

  // Deactivation, removal and script events.
  KIT_GUEST_METHOD(Deactivate, 0x82337100);               // (object)
  KIT_GUEST_METHOD(MarkPendingMove, 0x82337268);          // (object)
  KIT_GUEST_METHOD(MarkPendingDeactivate, 0x82337360);    // (object)
  KIT_GUEST_METHOD(AttachScript, 0x82337828);             // (object, script object or 0)
  KIT_GUEST_METHOD(AttachScriptWithArgument, 0x823378D8); // (object, first, second or 0)
  KIT_GUEST_METHOD(NotifyChildrenScript, 0x82336B20);     // (object): slot 22
  KIT_GUEST_METHOD(NotifyChildrenRemoved, 0x82336B98);    // (object): slot 24

  // Per-frame walks.
  KIT_GUEST_METHOD(UpdateRecursive, 0x82336870);       // (first of a chain, flag mask)
  KIT_GUEST_METHOD(UpdateByHandles, 0x823366C0);       // (start object, flag mask)
  // (object, flag mask, light mask). Callers elsewhere call it drawing for several views.
  KIT_GUEST_METHOD(CollectPassLightWork, 0x82337988);
  KIT_GUEST_METHOD(ComputeRenderMatrices, 0x82336970); // (object, matrix holder)

  // Transform and bounds update.
  KIT_GUEST_METHOD(UpdateSubtree, 0x82339A48);  // (object) -> result flags
  KIT_GUEST_METHOD(UpdateChain, 0x82338420);    // (first, mask, context) -> result flags
};

KIT_GUEST_FUNCTION(RemoveFromScene, 0x82339610);
// (first, hole, top, pointer, ordering): the sift-up of the heap sort by the key at object +88.
KIT_GUEST_FUNCTION(PushHeapByDepth, 0x82336CB0);
// (first, end, count, 0): orders object pointers by the float at +88.
KIT_GUEST_FUNCTION(SortObjectsByDepth, 0x8233A970);
KIT_GUEST_FUNCTION(RegisterSceneObjectScriptClass, 0x8233A810);  // (): static initialiser  // (object) -> the deactivation's result

// The managed-object naming operation (slot 9 of scene objects).
struct ManagedObjectNaming {
  KIT_GUEST_METHOD(SetName, 0x82336520);  // ManagedObject::SetName (object, hash, text, copy byte)
};

}  // namespace veskara::guest
