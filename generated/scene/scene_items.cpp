// The scene's items: the 224-byte record, the block array that hands items out in order until
// the next reset, the pool of single items, and the retired lists that keep items and objects
// one frame parity longer than their users.
#include "engine_objects/ref_counting.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "lists/owned_arrays.h"
#include "renderer_base/renderer_base.h"
#include "scene/paged_pool.h"
#include "scene/scene.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::LoadU32;
using kit::StoreU32;
using I = SceneItem;
using B = SceneItemBlocks;

constexpr uint32_t kDisposeSlot = 3;  // a retired object's disposal, given 1

void ClearList(kit::PPCContext& ctx, uint8_t* base, uint32_t list) {
  kit::Call(ctx, base, Heap::Free_address, LoadU32(base, list + PtrArray::kData));
  StoreU32(base, list + PtrArray::kData, 0);
  StoreU32(base, list + PtrArray::kCapacity, 0);
  StoreU32(base, list + PtrArray::kCount, 0);
}

// Destroys every item of a retired-item list into the scene's pool; the list is emptied.
void ReleaseItems(kit::PPCContext& ctx, uint8_t* base, uint32_t scene, uint32_t list) {
  for (uint32_t i = 0; i < LoadU32(base, list + PtrArray::kCount); ++i) {
    const uint32_t item = LoadU32(base, LoadU32(base, list + PtrArray::kData) + 4 * i);
    kit::Call(ctx, base, I::Destruct_address, item);
    kit::Call(ctx, base, ChunkPool224::Free_address, scene + Scene::kItemPool, item);
  }
  ClearList(ctx, base, list);
}

// Disposes of every object of a retired-object list; the list is emptied.
void ReleaseObjects(kit::PPCContext& ctx, uint8_t* base, uint32_t list) {
  for (uint32_t i = 0; i < LoadU32(base, list + PtrArray::kCount); ++i) {
    const uint32_t object = LoadU32(base, LoadU32(base, list + PtrArray::kData) + 4 * i);
    if (object != 0) kit::CallVirtual(ctx, base, object, kDisposeSlot, 1u);
  }
  ClearList(ctx, base, list);
}

void Retire(kit::PPCContext& ctx, uint8_t* base, uint32_t list, uint32_t pointer) {
  const uint32_t count = LoadU32(base, list + PtrArray::kCount);
  if (!EnsurePtrArrayRoom(ctx, base, list, count + 1)) return;
  StoreU32(base, LoadU32(base, list + PtrArray::kData) + 4 * count, pointer);
  StoreU32(base, list + PtrArray::kCount, count + 1);
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(SceneItem) {
  const uint32_t item = ctx.r3.u32;
  const float one = I::kOne.Get(base);
  const float zero = I::kZero.Get(base);
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t column = 0; column < 4; ++column) {
      kit::StoreF32(base, item + I::kMatrix + 16 * row + 4 * column, row == column ? 1.0f : 0.0f);
    }
  }
  for (uint32_t i = 0; i < 4; ++i) kit::StoreF32(base, item + I::kVector64 + 4 * i, 0.0f);
  StoreU32(base, item + I::kDestroyedByte, 0);  // the byte and the three after it
  kit::StoreU16(base, item + I::kWord116, 0);
  StoreU32(base, item + I::kWord120, 1);
  StoreU32(base, item + I::kWord124, 0);
  kit::StoreF32(base, item + I::kFloat128, one);
  StoreU32(base, item + I::kWord132, I::kWord132Default.Get(base));
  kit::StoreF32(base, item + I::kFloat136, zero);
  StoreU32(base, item + I::kWord140, I::kWord140Default.Get(base));
  for (uint32_t i = 0; i < 4; ++i) kit::StoreF32(base, item + I::kVector144 + 4 * i, one);
  kit::StoreU16(base, item + I::kWord164, 0);
  for (const uint32_t word : {I::kRef160, I::kRef168, I::kWord172, I::kWord176, I::kRef192, I::kRef196,
                              I::kRef200, I::kWord204}) {
    StoreU32(base, item + word, 0);
  }
  kit::StoreF32(base, item + I::kFloat180, zero);
  kit::StoreF32(base, item + I::kFloat208, zero);
  ctx.r3.u64 = item;
}

KIT_GUEST_DEFINE_DESTRUCTOR(SceneItem) {
  const uint32_t item = ctx.r3.u32;
  for (const uint32_t ref : {I::kRef160, I::kRef168, I::kRef192, I::kRef196, I::kRef200}) {
    ReleaseSlot(ctx, base, item + ref);
  }
  kit::StoreU8(base, item + I::kDestroyedByte, 0xFF);
  ctx.r3.u64 = item;
}

KIT_GUEST_DEFINE(SceneItemBlocks::Add) {
  const uint32_t item = PagedPoolTake(ctx, base, ctx.r3.u32, I::kSize);
  if (item != 0) kit::Call(ctx, base, I::Construct_address, item);
  ctx.r3.u64 = item;
}

KIT_GUEST_DEFINE(SceneItemBlocks::Clear) { PagedPoolClear(ctx, base, ctx.r3.u32, I::kSize, I::Destruct_address); }

KIT_GUEST_DEFINE(SceneItemBlocks::Destroy) {
  const uint32_t blocks = ctx.r3.u32;
  kit::Call(ctx, base, B::Clear_address, blocks);
  PagedPoolFreePages(ctx, base, blocks);
}

KIT_GUEST_DEFINE(Scene::AllocateItem) {
  ctx.r3.u64 = kit::CallU32(ctx, base, B::Add_address, ctx.r3.u32 + Scene::kItemBlocks);
}

KIT_GUEST_DEFINE(Scene::ResetItems) { kit::Call(ctx, base, B::Clear_address, ctx.r3.u32 + Scene::kItemBlocks); }

KIT_GUEST_DEFINE(Scene::NewViewRecord) {
  const uint32_t item = kit::CallU32(ctx, base, ChunkPool224::Alloc_address, ctx.r3.u32 + Scene::kItemPool);
  if (item != 0) kit::Call(ctx, base, I::Construct_address, item);
  ctx.r3.u64 = item;
}

KIT_GUEST_DEFINE(Scene::RetireItem) {
  const uint32_t parity = RendererBase::kBufferIndexA.Get(base);
  Retire(ctx, base, ctx.r3.u32 + Scene::kRetiredItems + PtrArray::kSize * parity, ctx.r4.u32);
}

KIT_GUEST_DEFINE(Scene::RetireObject) {
  const uint32_t parity = RendererBase::kBufferIndexA.Get(base);
  Retire(ctx, base, ctx.r3.u32 + Scene::kRetiredObjects + PtrArray::kSize * parity, ctx.r4.u32);
}

KIT_GUEST_DEFINE(Scene::ReleaseRetired) {
  const uint32_t scene = ctx.r3.u32;
  const uint32_t parity = RendererBase::kBufferIndexB.Get(base);
  ReleaseItems(ctx, base, scene, scene + Scene::kRetiredItems + PtrArray::kSize * parity);
  ReleaseObjects(ctx, base, scene + Scene::kRetiredObjects + PtrArray::kSize * parity);
}

KIT_GUEST_DEFINE(Scene::ClearRecordLists) {
  const uint32_t scene = ctx.r3.u32;
  for (uint32_t parity = 0; parity < 2; ++parity) {
    ReleaseItems(ctx, base, scene, scene + Scene::kRetiredItems + PtrArray::kSize * parity);
  }
  for (uint32_t parity = 0; parity < 2; ++parity) {
    ReleaseObjects(ctx, base, scene + Scene::kRetiredObjects + PtrArray::kSize * parity);
  }
}

}  // namespace veskara::guest
