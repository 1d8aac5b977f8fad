// The iterator that walks the descendants of a scene object depth first (or only its children)
// and can go on with the objects waiting in the scene's link queue to become its children.
#include "lists/owned_arrays.h"
#include "scene/scene.h"
#include "scene_objects/scene_object.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::LoadU32;
using kit::StoreU32;
using T = SceneTreeIterator;

constexpr uint32_t kStackGrowthStep = 4;
constexpr uint32_t kKeepStep = 0xFFFFFFFF;

// The next object of the tree part, advancing the iterator past it; 0 when it is exhausted.
uint32_t NextInTree(kit::PPCContext& ctx, uint8_t* base, uint32_t it) {
  const uint32_t current = LoadU32(base, it + T::kNext);
  if (current == 0) return 0;
  const uint32_t sibling = LoadU32(base, current + SceneObject::kNextSibling);
  if (kit::LoadU8(base, it + T::kChildrenOnly) != 0) {
    StoreU32(base, it + T::kNext, sibling);
    return current;
  }
  const uint32_t stack = it + T::kStack;
  if (const uint32_t child = LoadU32(base, current + SceneObject::kFirstChild)) {
    StoreU32(base, it + T::kNext, child);
    if (sibling != 0) {
      const uint32_t count = LoadU32(base, stack + PtrArray::kCount);
      // A stack that cannot grow loses the sibling's part of the walk rather than the heap.
      if (EnsurePtrArrayRoom(ctx, base, stack, count + 1)) {
        StoreU32(base, LoadU32(base, stack + PtrArray::kData) + 4 * count, sibling);
        StoreU32(base, stack + PtrArray::kCount, count + 1);
      }
    }
  } else if (sibling != 0) {
    StoreU32(base, it + T::kNext, sibling);
  } else {
    const uint32_t count = LoadU32(base, stack + PtrArray::kCount);
    if (count == 0) {
      StoreU32(base, it + T::kNext, 0);
    } else {
      StoreU32(base, it + T::kNext, LoadU32(base, LoadU32(base, stack + PtrArray::kData) + 4 * (count - 1)));
      kit::Call(ctx, base, PtrArray::Resize_address, stack, count - 1, kKeepStep);
    }
  }
  return current;
}

}  // namespace

KIT_GUEST_DEFINE(SceneTreeIterator::Init) {
  const auto [it, start, children_only, include_pending] = kit::Args<uint32_t, uint32_t, uint8_t, uint8_t>(ctx, base);
  const uint32_t stack = it + T::kStack;
  StoreU32(base, stack + PtrArray::kCapacity, 0);
  StoreU32(base, stack + PtrArray::kGrowthStep, kStackGrowthStep);
  StoreU32(base, stack + PtrArray::kCount, 0);
  StoreU32(base, stack + PtrArray::kData, 0);
  kit::StoreU8(base, it + T::kChildrenOnly, children_only);
  kit::StoreU8(base, it + T::kIncludePending, include_pending);
  StoreU32(base, it + T::kStart, start);
  StoreU32(base, it + T::kNext, LoadU32(base, start + SceneObject::kFirstChild));
  StoreU32(base, it + T::kQueueIndex, 0);
}

KIT_GUEST_DEFINE(SceneTreeIterator::Next) {
  const uint32_t it = ctx.r3.u32;
  uint32_t found = NextInTree(ctx, base, it);
  if (found == 0 && kit::LoadU8(base, it + T::kIncludePending) != 0) {
    // The link queue is read without the scene lock, as the walkers that use this expect.
    const uint32_t queue = Scene::kAddress + Scene::kLinkQueue;
    const uint32_t start = LoadU32(base, it + T::kStart);
    for (uint32_t index = LoadU32(base, it + T::kQueueIndex); index < LoadU32(base, queue + SceneLinkQueue::kCount);) {
      const uint32_t record = LoadU32(base, queue + SceneLinkQueue::kData) + SceneLinkQueue::kRecordSize * index;
      ++index;
      StoreU32(base, it + T::kQueueIndex, index);
      if (LoadU32(base, record + SceneLinkQueue::kParent) == start) {
        found = LoadU32(base, record + SceneLinkQueue::kChild);
        break;
      }
    }
  }
  ctx.r3.u64 = found;
}

}  // namespace veskara::guest
