// Movie clips, the factories of players and clips with their manager, the pooled creators of
// the movie classes, their member registrations and the binding-record adders they use.
#include "engine_objects/binding_records.h"
#include "engine_objects/class_info.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "engine_base/spatial_object.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "heap/heap_arena.h"
#include "lists/owned_arrays.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "movies/movies.h"
#include "renderer_base/renderer_settings.h"
#include "strings/string.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using C = MovieClip;
constexpr uint32_t kFactorySize = 48;
constexpr uint32_t kSlotSetName = 9;
constexpr uint32_t kSlotInitialise = 6;

uint32_t MakeFactory(kit::PPCContext& ctx, uint8_t* base, uint32_t vtable) {
  const uint32_t object = kit::CallU32(ctx, base, Heap::Alloc_address, kFactorySize, 0u);
  if (object != 0) {
    kit::Call(ctx, base, ManagedObject::Construct_address, object);
    kit::StoreU32(base, object, vtable);
  }
  return object;
}

void ConstructPlayerFactory(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, ManagedObject::Construct_address, object);
  kit::StoreU32(base, object, MoviePlayerFactory::kVtableAddress);
}
void ConstructClipFactory(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, ManagedObject::Construct_address, object);
  kit::StoreU32(base, object, MovieClipFactory::kVtableAddress);
}
void ConstructMovieBase(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, MovieBase::Construct_address, object);
}
void ConstructClip(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, MovieClip::Construct_address, object);
}

// Slot 16 of both factories: make the object, make the factory its source, name it and, for a
// player, let it initialise.
void CreateThroughFactory(kit::PPCContext& ctx, uint8_t* base, uint32_t class_info, bool initialise) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t factory = ctx.r4.u32;
  const uint32_t id = ctx.r5.u32, hint = ctx.r6.u32, name = ctx.r7.u32;
  kit::StoreU32(base, out, 0);
  const uint32_t object = kit::CallU32(ctx, base, ClassInfo::CreateInstance_address, factory, class_info, hint);
  if (object == 0) return;
  AddRef(base, object);
  kit::Call(ctx, base, ManagedObject::SetSource_address, object, factory);
  kit::CallVirtual(ctx, base, object, kSlotSetName, id, name, 0u);
  if (initialise && !kit::CallVirtualBool(ctx, base, object, kSlotInitialise)) {
    ReleaseRef(ctx, base, object);
    return;
  }
  kit::StoreU32(base, out, object);  // the held reference passes to the slot
}

void AddFactory(kit::PPCContext& ctx, uint8_t* base, uint32_t manager, uint32_t vtable, uint32_t key, uint32_t name) {
  const uint32_t factory = MakeFactory(ctx, base, vtable);
  // Without memory the factory is missing; finding it by its key then gives nothing.
  if (factory == 0) return;
  kit::CallVirtual(ctx, base, factory, kSlotSetName, key, name, 0u);
  kit::Call(ctx, base, Manager::Add_address, manager, factory);
}

void Register(kit::PPCContext& ctx, uint8_t* base, uint32_t name, uint32_t kind, uint32_t second, uint32_t getter,
              uint32_t setter) {
  const uint32_t table = HandleTable::kCurrentBindingTable.Get(base);
  kit::Call(ctx, base, BindingRecordAdders::AddWordRecord_address, table, name, uint64_t(getter) << 32,
            uint64_t(setter) << 32, kind, second, uint64_t(0));
}

}  // namespace

KIT_GUEST_DEFINE(MovieMembers::RegisterMovieBase) {
  Register(ctx, base, 0x8200CC0C, 1, 0x8200CC1C, 0x821048E0, MovieBase::SetMaterialKey_address);
  Register(ctx, base, 0x8203C730, 0, 0, MovieBase::IsPlaying_address, MovieBase::SetPlaying_address);
  Register(ctx, base, 0x82008D74, 0, 0, MovieBase::IsPaused_address, MovieBase::SetPausedFlag_address);
}

KIT_GUEST_DEFINE(MovieMembers::RegisterMovieClip) {
  Register(ctx, base, 0x8200CC6C, 1, 0, 0x823EDCB0, 0x823EDCA8);
  Register(ctx, base, 0x8200CC40, 1, 0x8200CC4C, 0x822FB240, 0x822FB248);
}

KIT_GUEST_DEFINE_CONSTRUCTOR(MovieClip) {
  const uint32_t clip = ctx.r3.u32;
  kit::Call(ctx, base, SpatialObject::Construct_address, clip);
  kit::StoreU32(base, clip, C::kVtableAddress);
  kit::StoreU32(base, clip + C::kSecondBase, C::kSecondVtableAddress);
  kit::StoreU32(base, clip + C::kName, 0);
  kit::StoreU32(base, clip + C::kKey, 0);
  kit::Call(ctx, base, String::Assign_address, clip + C::kName, String::kEmptyTextAddress);
  kit::StoreU32(base, clip + C::kMovieId, 0xFFFFFFFF);
  ctx.r3.u64 = clip;
}

KIT_GUEST_DEFINE_DESTRUCTOR(MovieClip) {
  const uint32_t clip = ctx.r3.u32;
  kit::StoreU32(base, clip, C::kVtableAddress);
  kit::StoreU32(base, clip + C::kSecondBase, C::kSecondVtableAddress);
  kit::Call(ctx, base, String::Release_address, clip + C::kName);
  kit::Call(ctx, base, SpatialObject::Destruct_address, clip);
  ctx.r3.u64 = clip;
}

KIT_GUEST_DEFINE(MovieClip::Delete) { RunDeletingDestructor(ctx, base, MovieClip::Destruct_address); }
KIT_GUEST_DEFINE(MovieClip::DeleteThroughLink) {
  const uint32_t clip = ctx.r3.u32 - C::kSecondBase;
  kit::Call(ctx, base, MovieClip::Delete_address, clip, ctx.r4.u32);
}
KIT_GUEST_DEFINE(MovieClip::CreateOnHeap) {
  const uint32_t block = kit::CallU32(ctx, base, Heap::Alloc_address, C::kSize, 0u);
  ctx.r3.u64 = block ? kit::CallU32(ctx, base, C::Construct_address, block) : 0;
}

KIT_GUEST_DEFINE(MovieFactoryManager::Initialise) {
  const uint32_t manager = ctx.r3.u32;
  AddFactory(ctx, base, manager, MoviePlayerFactory::kVtableAddress, MoviePlayerFactory::kKey,
             MoviePlayerFactory::kNameAddress);
  AddFactory(ctx, base, manager, MovieClipFactory::kVtableAddress, MovieClipFactory::kKey,
             MovieClipFactory::kNameAddress);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(MovieFactoryManager::Delete) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  kit::StoreU32(base, manager, MovieFactoryManager::kVtableAddress);
  kit::Call(ctx, base, Manager::Destruct_address, manager);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, manager);
  ctx.r3.u64 = manager;
}

KIT_GUEST_DEFINE(MoviePlayerFactory::CreateOnHeap) {
  ctx.r3.u64 = MakeFactory(ctx, base, MoviePlayerFactory::kVtableAddress);
}
KIT_GUEST_DEFINE(MovieClipFactory::CreateOnHeap) { ctx.r3.u64 = MakeFactory(ctx, base, MovieClipFactory::kVtableAddress); }
KIT_GUEST_DEFINE(MoviePlayerFactory::Create) {
  CreateThroughFactory(ctx, base, MoviePlayerFactory::kPlayerClassInfoAddress, true);
}
KIT_GUEST_DEFINE(MovieClipFactory::Create) { CreateThroughFactory(ctx, base, MovieClip::kClassInfoAddress, false); }

KIT_GUEST_DEFINE(MoviePlayerFactory::CreateOrDestroy) {
  static constexpr PooledClass kPool{MoviePlayerFactory::kPoolGuard, MoviePlayerFactory::kPool, 8,
                                     ChunkPool48::Alloc_address, ChunkPool48::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructPlayerFactory);
}
KIT_GUEST_DEFINE(MovieClipFactory::CreateOrDestroy) {
  static constexpr PooledClass kPool{MovieClipFactory::kPoolGuard, MovieClipFactory::kPool, 8,
                                     ChunkPool48::Alloc_address, ChunkPool48::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructClipFactory);
}
KIT_GUEST_DEFINE(MovieBase::CreateOrDestroy) {
  static constexpr PooledClass kPool{MovieBase::kPoolGuard, MovieBase::kPool, 8,
                                     ChunkPool784::Alloc_address, ChunkPool784::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructMovieBase);
}
KIT_GUEST_DEFINE(MovieClip::CreateOrDestroy) {
  static constexpr PooledClass kPool{MovieClip::kPoolGuard, MovieClip::kPool, 8,
                                     ChunkPool528::Alloc_address, ChunkPool528::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructClip);
}

KIT_GUEST_DEFINE(AllocFromSecondArena) {
  const uint32_t size = ctx.r3.u32;
  const uint32_t arena = kit::LoadU32(base, Heap::kArenaTableAddress + 4);
  // Without a second arena there is nothing to allocate from.
  ctx.r3.u64 = arena ? kit::CallU32(ctx, base, HeapArena::AllocLocked_address, arena, size, 0u) : 0;
}

#define VESKARA_IDENTITY(Class)                                                                     \
  KIT_GUEST_DEFINE(Class::GetType) { ctx.r3.u64 = Class::kTypeDescriptorAddress; }                 \
  KIT_GUEST_DEFINE(Class::GetClassInfo) { ctx.r3.u64 = Class::kClassInfoAddress; }                 \
  KIT_GUEST_DEFINE(Class::GetClassGlobal) { ctx.r3.u64 = Class::kClassGlobal.Get(base); }          \
  KIT_GUEST_DEFINE(Class::GetManager) { ctx.r3.u64 = kit::LoadU32(base, Class::kClassInfoAddress); }
VESKARA_IDENTITY(MovieClip)
VESKARA_IDENTITY(MovieFactoryManager)
VESKARA_IDENTITY(MoviePlayerFactory)
VESKARA_IDENTITY(MovieClipFactory)
#undef VESKARA_IDENTITY

}  // namespace veskara::guest
