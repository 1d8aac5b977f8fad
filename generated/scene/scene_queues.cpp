// The scene's queues of pending links, moves and detaches, and the per-frame pass that applies
// them under the scene lock before the tree is updated.
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "engine_sync/critical_section.h"
#include "resource_manager/ref_vector.h"
#include "scene/scene.h"
#include "scene_objects/scene_object.h"
#include "scene_objects/scene_support.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using L = SceneLinkQueue;
using Q = SceneRemovalQueue;

// Records release sibling, child and parent in that order.
constexpr refvector::Layout kLinkRecords{L::kRecordSize, {L::kSibling, L::kChild, L::kParent}, 3};
constexpr refvector::Layout kRemovalRecords{Q::kRecordSize, {Q::kObject, 0, 0}, 1};

uint32_t Root(const uint8_t* base, uint32_t scene) { return kit::LoadU32(base, scene + Scene::kRoot); }
uint32_t Count(const uint8_t* base, uint32_t queue) { return kit::LoadU32(base, queue + L::kCount); }
uint32_t Record(const uint8_t* base, uint32_t queue, uint32_t index, uint32_t size) {
  return kit::LoadU32(base, queue + L::kData) + size * index;
}

// Grows a queue by one record; 0 when the heap could not supply the room.
uint32_t AppendRecord(kit::PPCContext& ctx, uint8_t* base, uint32_t queue, uint32_t resize, uint32_t size) {
  const uint32_t count = Count(base, queue);
  kit::Call(ctx, base, resize, queue, count + 1, L::kKeepStep);
  if (Count(base, queue) != count + 1) return 0;
  return Record(base, queue, count, size);
}

// Queues a link or a move after both objects accepted it.
uint32_t QueueLinkRecord(kit::PPCContext& ctx, uint8_t* base, uint32_t scene, uint32_t queue_offset,
                         uint32_t parent_slot, uint32_t child_slot, uint32_t sibling_slot, uint8_t prepend,
                         bool move) {
  CriticalSectionScope lock(ctx, base, scene + Scene::kLock);
  uint32_t parent = kit::LoadU32(base, parent_slot);
  if (parent == 0) parent = Root(base, scene);
  const uint32_t child = kit::LoadU32(base, child_slot);
  if (!kit::CallVirtualBool(ctx, base, parent, Scene::kSlotAcceptsChild, child)) return 0;
  if (!kit::CallVirtualBool(ctx, base, child, Scene::kSlotAcceptsParent, parent)) return 0;
  const uint32_t record = AppendRecord(ctx, base, scene + queue_offset, L::Resize_address, L::kRecordSize);
  // Without room the change is refused like a refusal by either object.
  if (record == 0) return 0;
  kit::Call(ctx, base, RefPtr::Assign_address, record + L::kParent, parent);
  kit::Call(ctx, base, RefPtr::CopyAssign_address, record + L::kChild, child_slot);
  if (sibling_slot != 0) kit::Call(ctx, base, RefPtr::CopyAssign_address, record + L::kSibling, sibling_slot);
  kit::StoreU8(base, record + L::kPrepend, prepend);
  if (move) kit::Call(ctx, base, SceneObject::MarkPendingMove_address, child);
  return 1;
}

void QueueRemoval(kit::PPCContext& ctx, uint8_t* base, uint32_t scene, uint32_t slot, uint8_t kind) {
  const uint32_t record = AppendRecord(ctx, base, scene + Scene::kDetachQueue, Q::Resize_address, Q::kRecordSize);
  if (record == 0) return;
  kit::Call(ctx, base, RefPtr::CopyAssign_address, record + Q::kObject, slot);
  kit::StoreU8(base, record + Q::kKind, kind);
}

// Puts the child of a link record under its parent: after the sibling, first or last.
void Attach(kit::PPCContext& ctx, uint8_t* base, uint32_t record) {
  const uint32_t parent = kit::LoadU32(base, record + L::kParent);
  const uint32_t child = kit::LoadU32(base, record + L::kChild);
  const uint32_t sibling = kit::LoadU32(base, record + L::kSibling);
  if (sibling != 0) {
    kit::Call(ctx, base, SceneObject::InsertChildAfter_address, parent, child, sibling);
  } else if (kit::LoadU8(base, record + L::kPrepend) != 0) {
    kit::Call(ctx, base, SceneObject::PrependChild_address, parent, child);
  } else {
    kit::Call(ctx, base, SceneObject::AppendChild_address, parent, child);
  }
}

// Applies the first `n` records of a link queue with `apply`, then drops them.
void ApplyLinks(kit::PPCContext& ctx, uint8_t* base, uint32_t scene, uint32_t queue, uint32_t n, uint32_t apply) {
  for (uint32_t i = 0; i < n; ++i) {
    // The storage is read again for every record: what the callbacks queue may move it.
    kit::Call(ctx, base, apply, scene, Record(base, queue, i, L::kRecordSize));
  }
  kit::Call(ctx, base, L::EraseRange_address, queue, 0u, n);
}

}  // namespace

KIT_GUEST_DEFINE(SceneLinkQueue::Resize) {
  refvector::Resize(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, kLinkRecords);
}
KIT_GUEST_DEFINE(SceneRemovalQueue::Resize) {
  refvector::Resize(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, kRemovalRecords);
}
KIT_GUEST_DEFINE(SceneLinkQueue::EraseRange) {
  ctx.r3.u64 = refvector::EraseRange(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, kLinkRecords);
}
KIT_GUEST_DEFINE(SceneRemovalQueue::EraseRange) {
  ctx.r3.u64 = refvector::EraseRange(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, kRemovalRecords);
}
KIT_GUEST_DEFINE(SceneLinkQueue::Clear) { refvector::Empty(ctx, base, ctx.r3.u32, kLinkRecords, ctx.r4.u8 != 0); }
KIT_GUEST_DEFINE(SceneRemovalQueue::Clear) {
  refvector::Empty(ctx, base, ctx.r3.u32, kRemovalRecords, ctx.r4.u8 != 0);
}
KIT_GUEST_DEFINE_DESTRUCTOR(SceneLinkQueue) {
  kit::StoreU32(base, ctx.r3.u32 + L::kVtable, L::kVtableAddress);
  refvector::Empty(ctx, base, ctx.r3.u32, kLinkRecords, true);
}
KIT_GUEST_DEFINE_DESTRUCTOR(SceneRemovalQueue) {
  kit::StoreU32(base, ctx.r3.u32 + L::kVtable, Q::kVtableAddress);
  refvector::Empty(ctx, base, ctx.r3.u32, kRemovalRecords, true);
}
KIT_GUEST_DEFINE(SceneLinkQueue::DeletingDestructor) { RunDeletingDestructor(ctx, base, L::Destruct_address); }
KIT_GUEST_DEFINE(SceneRemovalQueue::DeletingDestructor) { RunDeletingDestructor(ctx, base, Q::Destruct_address); }
KIT_GUEST_DEFINE(SceneLinkQueue::DestroyRecord) {
  const uint32_t record = ctx.r3.u32;
  for (const uint32_t ref : {L::kSibling, L::kChild, L::kParent}) {
    if (const uint32_t object = kit::LoadU32(base, record + ref)) ReleaseRef(ctx, base, object);
  }
}

KIT_GUEST_DEFINE(Scene::UpdateTree) {
  // After the shutdown there is no tree to update.
  if (const uint32_t root = Root(base, ctx.r3.u32)) kit::Call(ctx, base, SceneObject::UpdateSubtree_address, root);
}

KIT_GUEST_DEFINE(Scene::ApplyLinkRecord) {
  const uint32_t record = ctx.r4.u32;
  const uint32_t child = kit::LoadU32(base, record + L::kChild);
  Attach(ctx, base, record);
  scene::RaiseEvent(ctx, base, child, Scene::kEventLinked);
  kit::CallVirtual(ctx, base, child, Scene::kSlotLinked);
}

KIT_GUEST_DEFINE(Scene::ApplyMove) {
  const uint32_t record = ctx.r4.u32;
  const uint32_t child = kit::LoadU32(base, record + L::kChild);
  kit::Call(ctx, base, SceneObject::Detach_address, child);
  Attach(ctx, base, record);
  scene::RaiseEvent(ctx, base, child, Scene::kEventMoved);
  kit::CallVirtual(ctx, base, child, Scene::kSlotMoved);
  kit::Call(ctx, base, SceneObject::ClearSubtreeMark_address, child);
}

KIT_GUEST_DEFINE(Scene::GetUpdateMode) { ctx.r3.u64 = kit::LoadU8(base, ctx.r3.u32 + Scene::kUpdateMode); }
KIT_GUEST_DEFINE(Scene::SetUpdateMode) { kit::StoreU8(base, ctx.r3.u32 + Scene::kUpdateMode, ctx.r4.u8); }

KIT_GUEST_DEFINE(Scene::SetRootFlag) {
  const uint32_t root = Root(base, ctx.r3.u32);
  if (root == 0) return;
  kit::StoreU32(base, root + Scene::kRootWord456, kit::LoadU32(base, root + Scene::kRootWord456) & ~Scene::kRootWordFlag);
  const uint16_t half = kit::LoadU16(base, root + Scene::kRootFlagsHalf);
  kit::StoreU16(base, root + Scene::kRootFlagsHalf,
                static_cast<uint16_t>(ctx.r4.u8 != 0 ? half | Scene::kRootFlag : half & ~Scene::kRootFlag));
}

KIT_GUEST_DEFINE(Scene::ReadAndClearRootFlag) {
  const uint32_t root = Root(base, ctx.r3.u32);
  ctx.r3.u64 = 0;
  if (root == 0) return;
  kit::StoreU32(base, root + Scene::kRootWord456, kit::LoadU32(base, root + Scene::kRootWord456) & ~Scene::kRootWordFlag);
  ctx.r3.u64 = kit::LoadU16(base, root + Scene::kRootFlagsHalf) & Scene::kRootFlag;
}

KIT_GUEST_DEFINE(Scene::FindPendingLink) {
  const uint32_t scene = ctx.r3.u32;
  const uint32_t object = kit::LoadU32(base, ctx.r4.u32);
  // The queue is read under the lock its writers hold, so that an append on another thread
  // cannot move the records while they are scanned.
  CriticalSectionScope lock(ctx, base, scene + Scene::kLock);
  uint32_t found = kit::CallBool(ctx, base, SceneObject::IsUnderSceneNode_address, object) ? 1 : 0;
  const uint32_t queue = scene + Scene::kLinkQueue;
  for (uint32_t i = 0; found == 0 && i < Count(base, queue); ++i) {
    if (kit::LoadU32(base, Record(base, queue, i, L::kRecordSize) + L::kChild) == object) found = 1;
  }
  ctx.r3.u64 = found;
}

KIT_GUEST_DEFINE(Scene::QueueLink) {
  ctx.r3.u64 = QueueLinkRecord(ctx, base, ctx.r3.u32, Scene::kLinkQueue, ctx.r4.u32, ctx.r5.u32, 0, 0, false);
}
KIT_GUEST_DEFINE(Scene::QueueLinkFlagged) {
  ctx.r3.u64 = QueueLinkRecord(ctx, base, ctx.r3.u32, Scene::kLinkQueue, ctx.r4.u32, ctx.r5.u32, 0, 1, false);
}
KIT_GUEST_DEFINE(Scene::QueueSecondLink) {
  ctx.r3.u64 = QueueLinkRecord(ctx, base, ctx.r3.u32, Scene::kMoveQueue, ctx.r4.u32, ctx.r5.u32, 0, 0, true);
}
KIT_GUEST_DEFINE(Scene::QueueSecondLinkFlagged) {
  ctx.r3.u64 = QueueLinkRecord(ctx, base, ctx.r3.u32, Scene::kMoveQueue, ctx.r4.u32, ctx.r5.u32, 0, 1, true);
}
KIT_GUEST_DEFINE(Scene::QueueLinkAfter) {
  ctx.r3.u64 =
      QueueLinkRecord(ctx, base, ctx.r3.u32, Scene::kLinkQueue, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, 0, false);
}

KIT_GUEST_DEFINE(Scene::QueueRemove) {
  const uint32_t scene = ctx.r3.u32;
  CriticalSectionScope lock(ctx, base, scene + Scene::kLock);
  QueueRemoval(ctx, base, scene, ctx.r4.u32, 0);
}

KIT_GUEST_DEFINE(Scene::QueueDeactivate) {
  const uint32_t scene = ctx.r3.u32;
  const uint32_t slot = ctx.r4.u32;
  CriticalSectionScope lock(ctx, base, scene + Scene::kLock);
  const uint32_t object = kit::LoadU32(base, slot);
  if (kit::LoadU32(base, object + SceneObject::kState) & SceneObject::kStateDeactivated) return;
  QueueRemoval(ctx, base, scene, slot, 1);
  kit::Call(ctx, base, SceneObject::MarkPendingDeactivate_address, object);
}

KIT_GUEST_DEFINE(Scene::ProcessQueues) {
  const uint32_t scene = ctx.r3.u32;
  CriticalSectionScope lock(ctx, base, scene + Scene::kLock);
  const uint32_t links = Count(base, scene + Scene::kLinkQueue);
  const uint32_t moves = Count(base, scene + Scene::kMoveQueue);
  const uint32_t removals = Count(base, scene + Scene::kDetachQueue);
  ApplyLinks(ctx, base, scene, scene + Scene::kLinkQueue, links, Scene::ApplyLinkRecord_address);
  ApplyLinks(ctx, base, scene, scene + Scene::kMoveQueue, moves, Scene::ApplyMove_address);
  const uint32_t queue = scene + Scene::kDetachQueue;
  for (uint32_t i = 0; i < removals; ++i) {
    const uint32_t record = Record(base, queue, i, Q::kRecordSize);
    const uint32_t object = kit::LoadU32(base, record + Q::kObject);
    const bool deactivate = kit::LoadU8(base, record + Q::kKind) != 0;
    kit::Call(ctx, base, SceneObject::Detach_address, object);
    if (deactivate) {
      kit::CallVirtual(ctx, base, object, SceneObject::kSlotDeactivate);
    } else {
      scene::RaiseEvent(ctx, base, object, Scene::kEventRemoved);
      kit::CallVirtual(ctx, base, object, Scene::kSlotRemoved);
    }
  }
  kit::Call(ctx, base, Q::EraseRange_address, queue, 0u, removals);
}

KIT_GUEST_DEFINE(Scene::Update) {
  const uint32_t scene = ctx.r3.u32;
  kit::Call(ctx, base, Scene::ProcessQueues_address, scene);
  const uint32_t root = Root(base, scene);
  if (root == 0) return;
  const bool by_handles = kit::LoadU8(base, scene + Scene::kUpdateMode) != 0;
  kit::Call(ctx, base, by_handles ? SceneObject::UpdateByHandles_address : SceneObject::UpdateRecursive_address, root,
            1u);
}

}  // namespace veskara::guest
