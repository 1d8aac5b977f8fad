// Snapshots: a live object is replaced in the tree by a small object that holds its saved image,
// and rebuilt from that image later, both through the scene's queues so that the tree changes
// only in the next per-frame pass. Also the create operation of the scene's object factories.
#include <cstring>

#include "camera_view/keyed_object.h"
#include "engine_objects/class_info.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "managers/manager.h"
#include "scene/scene.h"
#include "scene/scene_classes.h"
#include "scene/scene_factory.h"
#include "scene_objects/scene_object.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::LoadU32;
using kit::StoreU32;
using S = ObjectSnapshot;

// Guest-stack reference slots that release what they hold when the routine ends.
class LocalSlots {
 public:
  LocalSlots(kit::PPCContext& ctx, uint8_t* base, uint32_t count)
      : ctx_(ctx), base_(base), count_(count), frame_(ctx, base, 4 * count) {
    for (uint32_t i = 0; i < count_; ++i) StoreU32(base_, Slot(i), 0);
  }
  ~LocalSlots() {
    for (uint32_t i = count_; i-- > 0;) ReleaseSlot(ctx_, base_, Slot(i));
  }
  uint32_t Slot(uint32_t i) const { return frame_.Local(4 * i); }
  // Holds `object` (with a reference of the slot's own) in slot i.
  uint32_t Hold(uint32_t i, uint32_t object) {
    StoreU32(base_, Slot(i), object);
    if (object != 0) AddRef(base_, object);
    return Slot(i);
  }

 private:
  kit::PPCContext& ctx_;
  uint8_t* base_;
  uint32_t count_;
  kit::GuestFrame frame_;
};

bool DescendsFrom(kit::PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t type) {
  for (uint32_t t = kit::CallVirtualU32(ctx, base, object, SceneObject::kSlotGetType); t != 0;
       t = LoadU32(base, t + ClassInfo::kTypeParent)) {
    if (t == type) return true;
  }
  return false;
}

// Queues `placed` (in its slot) into the place of `object`: after its previous sibling, or first
// under its parent (no parent stands for the root).
void QueueIntoPlaceOf(kit::PPCContext& ctx, uint8_t* base, uint32_t scene, uint32_t object, uint32_t placed_slot) {
  LocalSlots slots(ctx, base, 2);
  const uint32_t parent_slot = slots.Hold(0, LoadU32(base, object + SceneObject::kParent));
  const uint32_t previous = LoadU32(base, object + SceneObject::kPreviousSibling);
  if (previous == 0) {
    kit::Call(ctx, base, Scene::QueueLinkFlagged_address, scene, parent_slot, placed_slot);
  } else {
    kit::Call(ctx, base, Scene::QueueLinkAfter_address, scene, parent_slot, placed_slot, slots.Hold(1, previous));
  }
}

}  // namespace

void CreateFromFactory(kit::PPCContext& ctx, uint8_t* base, uint32_t class_info) {
  const auto [out, factory, id, argument, name] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t object = kit::CallU32(ctx, base, ClassInfo::CreateInstance_address, factory, class_info, argument);
  StoreU32(base, out, object);
  if (object != 0) {
    AddRef(base, object);
    kit::Call(ctx, base, ManagedObject::SetSource_address, object, factory);
    kit::CallVirtual(ctx, base, object, EngineObject::kSlotSetName, id, name, 0u);
    const bool initialised = (kit::CallVirtualU32(ctx, base, object, ObjectFactory::kSlotInitialise) & 0xFF) != 0;
    if (!initialised) {
      ReleaseSlot(ctx, base, out);
    } else if (const uint32_t manager = kit::CallVirtualU32(ctx, base, factory, EngineObject::kSlotManager)) {
      kit::Call(ctx, base, Manager::AppendMember_address, manager, object);
    }
  }
  ctx.r3.u64 = out;
}

KIT_GUEST_DEFINE(Scene::CreateMemberOfSet3) { CreateFromFactory(ctx, base, ObjectFactory::kClass3InfoAddress); }
KIT_GUEST_DEFINE(ObjectFactory::CreateSet5) { CreateFromFactory(ctx, base, ObjectFactory::kClass5InfoAddress); }
KIT_GUEST_DEFINE(ObjectFactory::CreateSnapshot) { CreateFromFactory(ctx, base, S::kClassInfoAddress); }

KIT_GUEST_DEFINE(ObjectSnapshot::AccessData) {
  const auto [snapshot, mode, size, buffer] = kit::Args<uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t image = LoadU32(base, snapshot + S::kImage);
  const uint32_t stored = LoadU32(base, snapshot + S::kImageSize);
  uint32_t result = 0;
  if (mode == 0) {
    result = stored;
  } else if (mode == 1) {
    if (image != 0) std::memcpy(kit::HostAddress(base, buffer), kit::HostAddress(base, image), stored);
    result = stored;
  } else if (mode == 2) {
    // The new block is made before the old one goes, so that a failure keeps the image.
    const uint32_t block = kit::CallU32(ctx, base, Heap::Alloc_address, size, 0u);
    if (block != 0) {
      if (image != 0) kit::Call(ctx, base, Heap::Free_address, image);
      std::memcpy(kit::HostAddress(base, block), kit::HostAddress(base, buffer), size);
      StoreU32(base, snapshot + S::kImage, block);
      StoreU32(base, snapshot + S::kImageSize, size);
      result = size;
    }
  }
  ctx.r3.u64 = result;
}

KIT_GUEST_DEFINE(ObjectSnapshot::Restore) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t snapshot = ctx.r4.u32;
  LocalSlots slots(ctx, base, 1);
  kit::Call(ctx, base, KeyedObject::AcquireByKey_address, slots.Slot(0), LoadU32(base, snapshot + S::kImage));
  const uint32_t object = LoadU32(base, slots.Slot(0));
  StoreU32(base, out, object);
  if (object != 0) AddRef(base, object);
  ctx.r3.u64 = out;
}

KIT_GUEST_DEFINE(Scene::FreezeObject) {
  const auto [out, scene, object_slot, id, argument, name, option1, option2] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  enum : uint32_t { kFactory, kSnapshot, kSize, kCount };
  LocalSlots slots(ctx, base, kCount);  // the size word holds no reference: it is cleared first
  const uint32_t object = LoadU32(base, object_slot);
  kit::Call(ctx, base, kit::VirtualFunction(base, scene, Scene::kSlotFindById), slots.Slot(kFactory), scene,
            Scene::kSnapshotFactoryId);
  const uint32_t factory = LoadU32(base, slots.Slot(kFactory));
  const uint32_t size_word = slots.Slot(kSize);
  const uint32_t image = kit::CallU32(ctx, base, ViewEntryForward_address, object, size_word, option1, option2);
  const uint32_t size = LoadU32(base, size_word);
  StoreU32(base, size_word, 0);
  StoreU32(base, out, 0);
  if (image == 0) {
    ctx.r3.u64 = out;
    return;
  }
  if (factory != 0) {
    kit::Call(ctx, base, kit::VirtualFunction(base, factory, ObjectFactory::kSlotCreate), slots.Slot(kSnapshot),
              factory, id, argument, name != 0 ? name : S::kDefaultNameAddress);
  }
  const uint32_t snapshot = LoadU32(base, slots.Slot(kSnapshot));
  if (snapshot == 0) {
    // Nothing holds the image now: it goes rather than being lost.
    kit::Call(ctx, base, Heap::Free_address, image);
    ctx.r3.u64 = out;
    return;
  }
  StoreU32(base, snapshot + S::kImage, image);
  StoreU32(base, snapshot + S::kImageSize, size);
  QueueIntoPlaceOf(ctx, base, scene, object, slots.Slot(kSnapshot));
  kit::Call(ctx, base, Scene::QueueDeactivate_address, scene, object_slot);
  StoreU32(base, out, snapshot);
  AddRef(base, snapshot);
  ctx.r3.u64 = out;
}

KIT_GUEST_DEFINE(Scene::ReplaceWithInstance) {
  const auto [out, scene, object_slot] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t object = LoadU32(base, object_slot);
  StoreU32(base, out, 0);
  if (LoadU32(base, object + S::kImage) != 0) {
    kit::Call(ctx, base, S::Restore_address, out, object);
    if (LoadU32(base, out) != 0) QueueIntoPlaceOf(ctx, base, scene, object, out);
  }
  kit::Call(ctx, base, Scene::QueueDeactivate_address, scene, object_slot);
  ctx.r3.u64 = out;
}

KIT_GUEST_DEFINE(Scene::ReplaceLastRootChild) {
  const uint32_t scene = ctx.r3.u32;
  const uint32_t root = LoadU32(base, scene + Scene::kRoot);
  if (root == 0) return;  // shut down: nothing to replace
  const uint32_t child = LoadU32(base, root + SceneObject::kLastChild);
  if (child == 0) return;
  LocalSlots slots(ctx, base, 2);
  const uint32_t child_slot = slots.Hold(0, child);
  if (DescendsFrom(ctx, base, child, S::kTypeAddress)) {
    kit::Call(ctx, base, Scene::ReplaceWithInstance_address, slots.Slot(1), Scene::kAddress, child_slot);
  } else {
    kit::Call(ctx, base, Scene::FreezeObject_address, slots.Slot(1), Scene::kAddress, child_slot,
              EngineObject::kNoHash, 0u, 0u, 1u, 0u);
  }
}

}  // namespace veskara::guest
