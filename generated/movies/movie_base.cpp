// The movie base: its states, the per-frame update with clip selection, the clip walks and the
// binding of the picture planes to a material.
#include <cstring>

#include "app_loop/application.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "engine_base/spatial_object.h"
#include "heap/heap.h"
#include "managers/manager.h"
#include "movies/movies.h"
#include "resource_manager/ref_vector.h"
#include "scene_objects/scene_object.h"
#include "strings/string.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using M = MovieBase;
using C = MovieClip;

constexpr uint32_t kDeactivated = 0x4;

uint32_t State(const uint8_t* base, uint32_t movie) { return kit::LoadU32(base, movie + M::kState); }

// Holds an object in a stack slot for the length of a scope.
class HeldRef {
 public:
  HeldRef(kit::PPCContext& ctx, uint8_t* base, uint32_t object = 0) : ctx_(ctx), base_(base), frame_(ctx, base, 16) {
    kit::StoreU32(base_, slot(), 0);
    Reset(object);
  }
  ~HeldRef() { guest::ReleaseSlot(ctx_, base_, slot()); }
  uint32_t slot() const { return frame_.Local(0); }
  uint32_t get() const { return kit::LoadU32(base_, slot()); }
  void Reset(uint32_t object) {
    if (object != 0) AddRef(base_, object);
    const uint32_t old = get();
    kit::StoreU32(base_, slot(), object);
    if (old != 0) ReleaseRef(ctx_, base_, old);
  }

 private:
  kit::PPCContext& ctx_;
  uint8_t* base_;
  kit::GuestFrame frame_;
};

void WriteOut(uint8_t* base, uint32_t out, uint32_t object) {
  if (object != 0) AddRef(base, object);
  kit::StoreU32(base, out, object);
}

bool LiveClip(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  if (object == 0) return false;
  bool clip = false;
  for (uint32_t type = kit::CallVirtualU32(ctx, base, object, 0); type != 0; type = kit::LoadU32(base, type)) {
    if (type == C::kTypeDescriptorAddress) {
      clip = true;
      break;
    }
  }
  return clip && !(kit::LoadU32(base, object + SceneObject::kState) & kDeactivated);
}

uint32_t NextLive(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  for (uint32_t at = object ? kit::LoadU32(base, object + SceneObject::kNextSibling) : 0; at != 0;
       at = kit::LoadU32(base, at + SceneObject::kNextSibling)) {
    if (LiveClip(ctx, base, at)) return at;
  }
  return 0;
}

uint32_t FirstLive(kit::PPCContext& ctx, uint8_t* base, uint32_t movie) {
  const uint32_t first = kit::LoadU32(base, movie + SceneObject::kFirstChild);
  if (first == 0) return 0;
  return LiveClip(ctx, base, first) ? first : NextLive(ctx, base, first);
}

uint32_t FindAtOrAfter(kit::PPCContext& ctx, uint8_t* base, uint32_t key, uint32_t start) {
  uint32_t best = 0;
  uint32_t best_key = 0xFFFFFFFF;
  for (uint32_t current = start; current != 0; current = NextLive(ctx, base, current)) {
    const uint32_t k = kit::LoadU32(base, current + C::kKey);
    if (k >= key && k < best_key) {
      best = current;
      best_key = k;
      if (k == key) break;
    }
  }
  return best;
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(MovieBase) {
  const uint32_t movie = ctx.r3.u32;
  kit::Call(ctx, base, SpatialObject::Construct_address, movie);
  kit::StoreU32(base, movie, M::kVtableAddress);
  kit::StoreU32(base, movie + M::kSecondBase, M::kSecondVtableAddress);
  kit::StoreU32(base, movie + M::kCurrentClip, 0);
  kit::StoreU32(base, movie + M::kMaterial, 0);
  kit::StoreU32(base, movie + M::kWord520, 0xFFFFFFFF);
  kit::StoreU32(base, movie + M::kState, M::kSelect);
  kit::StoreF32(base, movie + M::kFloat532, M::kFloat532Default.Get(base));
  kit::StoreU8(base, movie + M::kByte536, 0);
  kit::StoreU8(base, movie + M::kOpened, 0);
  kit::StoreU8(base, movie + M::kByte538, 0);
  kit::StoreU32(base, movie + M::kOpenDelay, 0);
  kit::StoreU32(base, movie + M::kMaterialKey, 0xFFFFFFFF);
  kit::StoreU8(base, movie + M::kBound, 0);
  std::memset(kit::HostAddress(base, movie + M::kBlock35), 0, M::kBlock35Size);
  std::memset(kit::HostAddress(base, movie + M::kBlock36), 0, M::kBlock36Size);
  kit::StoreU32(base, movie + M::kPlanes, M::kPlaneVectorVtableAddress);
  kit::StoreU32(base, movie + M::kPlanes + RefPtrVector::kCapacity, 0);
  kit::StoreU32(base, movie + M::kPlanes + RefPtrVector::kGrowthStep, 4);
  kit::StoreU32(base, movie + M::kPlanes + RefPtrVector::kCount, 0);
  kit::StoreU32(base, movie + M::kPlanes + RefPtrVector::kData, 0);
  ctx.r3.u64 = movie;
}

KIT_GUEST_DEFINE_DESTRUCTOR(MovieBase) {
  const uint32_t movie = ctx.r3.u32;
  kit::StoreU32(base, movie, M::kVtableAddress);
  kit::StoreU32(base, movie + M::kSecondBase, M::kSecondVtableAddress);
  kit::Call(ctx, base, RefPtrVector::Destruct_address, movie + M::kPlanes);
  guest::ReleaseSlot(ctx, base, movie + M::kMaterial);
  guest::ReleaseSlot(ctx, base, movie + M::kCurrentClip);
  kit::Call(ctx, base, SpatialObject::Destruct_address, movie);
  ctx.r3.u64 = movie;
}

KIT_GUEST_DEFINE(MovieBase::DestroyAndFree) { RunDeletingDestructor(ctx, base, MovieBase::Destruct_address); }

KIT_GUEST_DEFINE(MovieBase::DeleteThroughLink) {
  const uint32_t object = ctx.r3.u32 - M::kSecondBase;
  kit::Call(ctx, base, MovieBase::DestroyAndFree_address, object, ctx.r4.u32);
}

KIT_GUEST_DEFINE(MovieBase::CreateOnHeap) {
  const uint32_t block = kit::CallU32(ctx, base, Heap::Alloc_address, M::kSize, 0u);
  ctx.r3.u64 = block ? kit::CallU32(ctx, base, M::Construct_address, block) : 0;
}

KIT_GUEST_DEFINE(MovieBase::Update) {
  const uint32_t movie = ctx.r3.u32;
  if (AsyncRequestHold::kByte.Get(base) != 0) return;
  if (kit::LoadU8(base, movie + M::kOpened) != 0 && State(base, movie) == M::kPlaying) {
    const int32_t length = static_cast<int32_t>(kit::CallVirtualU32(ctx, base, movie, M::kSlotLength));
    const int32_t position = static_cast<int32_t>(kit::CallVirtualU32(ctx, base, movie, M::kSlotPosition));
    const uint32_t clip = kit::LoadU32(base, movie + M::kCurrentClip);
    if (position >= length || (clip != 0 && (kit::LoadU32(base, clip + SceneObject::kState) & kDeactivated))) {
      kit::CallVirtual(ctx, base, movie, M::kSlotFinish);
    }
  }
  const uint32_t state = State(base, movie);
  if (state == M::kStopped || state == M::kPaused) return;
  if (state == M::kSelect) {
    const uint32_t first = FirstLive(ctx, base, movie);
    if (first == 0) {
      kit::Call(ctx, base, RefPtr::Assign_address, movie + M::kCurrentClip, 0u);
      return;
    }
    const uint32_t current = kit::LoadU32(base, movie + M::kCurrentClip);
    const uint32_t previous_key = current ? kit::LoadU32(base, current + C::kKey) : 0;
    const uint32_t start = current ? NextLive(ctx, base, current) : first;
    kit::Call(ctx, base, RefPtr::Assign_address, movie + M::kCurrentClip, 0u);
    uint32_t chosen = FindAtOrAfter(ctx, base, previous_key, start);
    if (chosen == 0) chosen = FindAtOrAfter(ctx, base, previous_key + 1, first);
    if (chosen == 0) chosen = FindAtOrAfter(ctx, base, 0, first);
    if (chosen == 0) return;
    kit::Call(ctx, base, RefPtr::Assign_address, movie + M::kCurrentClip, chosen);
    kit::StoreU32(base, movie + M::kState, M::kPlaying);
    kit::StoreU8(base, movie + M::kOpened, 0);
  }
  if (kit::LoadU8(base, movie + M::kOpened) != 0) {
    kit::CallVirtual(ctx, base, movie, M::kSlotStep);
    return;
  }
  if (const uint32_t delay = kit::LoadU32(base, movie + M::kOpenDelay)) {
    kit::StoreU32(base, movie + M::kOpenDelay, delay - 1);
    return;
  }
  const uint32_t clip = kit::LoadU32(base, movie + M::kCurrentClip);
  // Nothing is opened without a current clip.
  if (clip == 0) return;
  if (kit::CallVirtualBool(ctx, base, movie, M::kSlotOpen, kit::LoadU32(base, clip + C::kMovieId))) {
    kit::CallVirtual(ctx, base, movie, M::kSlotStep);
  }
}

KIT_GUEST_DEFINE(MovieBase::Stop) {
  const uint32_t movie = ctx.r3.u32;
  kit::CallVirtual(ctx, base, movie, M::kSlotFinish);
  kit::StoreU32(base, movie + M::kState, M::kStopped);
  guest::ReleaseSlot(ctx, base, movie + M::kCurrentClip);
}

KIT_GUEST_DEFINE(MovieBase::SetPaused) {
  const uint32_t movie = ctx.r3.u32;
  const bool pause = ctx.r4.u8 != 0;
  const uint32_t state = State(base, movie);
  if (pause && state != M::kPaused) {
    kit::StoreU32(base, movie + M::kSavedState, state);
    kit::StoreU32(base, movie + M::kState, M::kPaused);
  } else if (!pause && state == M::kPaused) {
    kit::StoreU32(base, movie + M::kState, kit::LoadU32(base, movie + M::kSavedState));
  }
}

KIT_GUEST_DEFINE(MovieBase::Resume) {
  const uint32_t movie = ctx.r3.u32;
  const uint32_t state = State(base, movie);
  if (state == M::kPaused) kit::CallVirtual(ctx, base, movie, M::kSlotPause, 0u);
  if (state == M::kStopped) kit::StoreU32(base, movie + M::kState, M::kSelect);
}

KIT_GUEST_DEFINE(MovieBase::Reset) {
  const uint32_t movie = ctx.r3.u32;
  kit::Call(ctx, base, M::SetMaterial_address, movie, 0xFFFFFFFFu, 0u);
  kit::StoreU8(base, movie + M::kBound, 0);
  kit::StoreU32(base, movie + M::kState, M::kSelect);
}

KIT_GUEST_DEFINE(MovieBase::RunBlocks) {
  const uint32_t movie = ctx.r3.u32;
  kit::CallVirtual(ctx, base, movie, M::kSlotBlock35, movie + M::kBlock35);
  kit::CallVirtual(ctx, base, movie, M::kSlotBlock36, movie + M::kBlock36, 0u);
}

KIT_GUEST_DEFINE(MovieBase::OpenClipById) {
  const uint32_t movie = ctx.r3.u32;
  const uint32_t id = ctx.r4.u32;
  ctx.r3.u64 = id == 0xFFFFFFFF ? 0 : (kit::CallVirtualBool(ctx, base, movie, M::kSlotOpen, id) ? 1 : 0);
}

KIT_GUEST_DEFINE(MovieBase::IsPlaying) {
  const uint32_t state = State(base, ctx.r3.u32);
  ctx.r3.u64 = state != M::kPaused && state != M::kStopped;
}
KIT_GUEST_DEFINE(MovieBase::SetPlaying) {
  kit::CallVirtual(ctx, base, ctx.r3.u32, ctx.r4.u32 ? M::kSlotStart : M::kSlotStop);
}
KIT_GUEST_DEFINE(MovieBase::IsPaused) { ctx.r3.u64 = State(base, ctx.r3.u32) == M::kPaused; }
KIT_GUEST_DEFINE(MovieBase::SetPausedFlag) {
  kit::CallVirtual(ctx, base, ctx.r3.u32, M::kSlotPause, ctx.r4.u32 != 0 ? 1u : 0u);
}
KIT_GUEST_DEFINE(MovieBase::SetMaterialKey) {
  kit::StoreU32(base, ctx.r3.u32 + M::kMaterialKey, ctx.r4.u32);
  kit::StoreU8(base, ctx.r3.u32 + M::kBound, 0);
}

KIT_GUEST_DEFINE(MovieBase::IsLiveClip) {
  const uint32_t object = kit::LoadU32(base, ctx.r4.u32);
  const bool live = LiveClip(ctx, base, object);
  ctx.r3.u64 = live ? 1 : 0;
}
KIT_GUEST_DEFINE(MovieBase::NextLiveClip) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t object = kit::LoadU32(base, ctx.r5.u32);
  WriteOut(base, out, NextLive(ctx, base, object));
}
KIT_GUEST_DEFINE(MovieBase::FirstLiveClip) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t movie = ctx.r4.u32;
  WriteOut(base, out, FirstLive(ctx, base, movie));
}
KIT_GUEST_DEFINE(MovieBase::FindClipAtOrAfter) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t key = ctx.r5.u32;
  const uint32_t start = kit::LoadU32(base, ctx.r6.u32);
  WriteOut(base, out, FindAtOrAfter(ctx, base, key, start));
}

KIT_GUEST_DEFINE(MovieBase::SetMaterial) {
  const uint32_t movie = ctx.r3.u32;
  const uint32_t key = ctx.r4.u32;
  const uint32_t clear = ctx.r5.u8;
  if (kit::LoadU8(base, movie + M::kOpened) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  HeldRef found(ctx, base);
  kit::Call(ctx, base, Manager::FindRef_address, found.slot(), M::kMaterialManagerAddress, key);
  kit::Call(ctx, base, RefPtr::CopyAssign_address, movie + M::kMaterial, found.slot());
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t given = frame.Local(0);
  const uint32_t material = kit::LoadU32(base, movie + M::kMaterial);
  if (material != 0) AddRef(base, material);
  kit::StoreU32(base, given, material);
  ctx.r3.u64 = kit::CallBool(ctx, base, M::BindPlanes_address, movie, given, clear) ? 1 : 0;
}

KIT_GUEST_DEFINE(MovieBase::BindPlanes) {
  const uint32_t movie = ctx.r3.u32;
  const uint32_t given = ctx.r4.u32;
  const bool clear = ctx.r5.u8 != 0;
  const uint32_t material = kit::LoadU32(base, given);
  ctx.r3.u64 = 0;
  auto fail = [&] { guest::ReleaseSlot(ctx, base, given); };
  if (material == 0 || kit::LoadU8(base, movie + M::kOpened) == 0) return fail();
  const uint32_t block = kit::LoadU32(base, material + ParamBlock::kMaterialBlock);
  if (block == 0) return fail();
  HeldRef effect(ctx, base, kit::LoadU32(base, block + ParamBlock::kEffectRef));
  const uint32_t description = effect.get() ? kit::LoadU32(base, effect.get() + ParamBlock::kDescription) : 0;
  if (description == 0) return fail();
  const uint32_t planes = movie + M::kPlanes;
  const bool four = kit::LoadU32(base, planes + RefPtrVector::kCount) == 4;
  uint32_t handles[4] = {0, 0, 0, 0};
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t name = frame.Local(0);
  for (uint32_t i = 0; i < (four ? 4u : 3u); ++i) {
    kit::Call(ctx, base, String::ConstructFromCStr_address, name, M::kPlaneNameAddresses[i]);
    handles[i] = kit::CallU32(ctx, base, ParamTable::FindByName_address, description, name);
    kit::Call(ctx, base, String::Release_address, name);
  }
  if (!clear) {
    const uint32_t data = kit::LoadU32(base, planes + RefPtrVector::kData);
    for (uint32_t i = 0; i < (four ? 4u : 3u); ++i) {
      const uint32_t texture = kit::LoadU32(base, data + 4 * i);
      if (texture != 0) AddRef(base, texture);  // the new reference the block takes
      kit::Call(ctx, base, ParamBlock::SetTexture_address, block, handles[i], texture);
      kit::Call(ctx, base, ParamBlock::SetFlags_address, block, handles[i], M::kPlaneFlags);
    }
    kit::StoreU8(base, movie + M::kBound, 1);
  } else {
    for (uint32_t i = 0; i < 4; ++i) kit::Call(ctx, base, ParamBlock::SetTexture_address, block, handles[i], 0u);
    kit::StoreU8(base, movie + M::kBound, 0);
    guest::ReleaseSlot(ctx, base, movie + M::kMaterial);
  }
  guest::ReleaseSlot(ctx, base, given);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(MovieBase::GetType) { ctx.r3.u64 = M::kTypeDescriptorAddress; }
KIT_GUEST_DEFINE(MovieBase::GetClassInfo) { ctx.r3.u64 = M::kClassInfoAddress; }
KIT_GUEST_DEFINE(MovieBase::GetClassGlobal) { ctx.r3.u64 = M::kClassGlobal.Get(base); }
KIT_GUEST_DEFINE(MovieBase::GetManager) { ctx.r3.u64 = kit::LoadU32(base, M::kClassInfoAddress); }

}  // namespace veskara::guest
