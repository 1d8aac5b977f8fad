#include "renderer_base/view_effects.h"

#include <cstring>

#include "engine_objects/class_info.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "renderer_base/renderer_base.h"
#include "renderer_base/renderer_settings.h"
#include "scene_objects/scene_object.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using F = ViewEffectSettingsFactory;
using S = ViewEffectSettings;

void ConstructFactory(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, ManagedObject::Construct_address, object);
  kit::StoreU32(base, object, F::kVtableAddress);
}

void ConstructSettings(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, S::Construct_address, object);
}

uint32_t MakeFactory(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t object = kit::CallU32(ctx, base, Heap::Alloc_address, F::kSize, 0u);
  if (object != 0) ConstructFactory(ctx, base, object);
  return object;
}

void SetDirty(uint8_t* base, uint32_t object) { kit::StoreU8(base, object + S::kDirty, 1); }

template <uint32_t kOffset>
void GetFloat(kit::PPCContext& ctx, uint8_t* base) { ctx.f1.f64 = kit::LoadF32(base, ctx.r3.u32 + kOffset); }

template <uint32_t kOffset>
void SetFloat(kit::PPCContext& ctx, uint8_t* base) {
  kit::StoreF32(base, ctx.r3.u32 + kOffset, static_cast<float>(ctx.f1.f64));
  SetDirty(base, ctx.r3.u32);
}

}  // namespace

KIT_GUEST_DEFINE(ViewEffectSettingsFactory::CreateOnHeap) { ctx.r3.u64 = MakeFactory(ctx, base); }

KIT_GUEST_DEFINE(ViewEffectSettingsFactory::CreateAndRegister) {
  const uint32_t renderer = ctx.r3.u32;
  const uint32_t factory = MakeFactory(ctx, base);
  // Without memory there is no factory to enrol; the renderer goes on without it.
  if (factory != 0) {
    kit::CallVirtual(ctx, base, factory, F::kSlotSetName, F::kId, F::kNameAddress, 0u);
    kit::Call(ctx, base, Manager::AddFront_address, renderer, factory);
  }
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(ViewEffectSettingsFactory::Create) {
  const auto [out, factory, id, hint, name] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t object =
      kit::CallU32(ctx, base, ClassInfo::CreateInstance_address, factory, S::kClassRecordAddress, hint);
  kit::StoreU32(base, out, 0);
  if (object == 0) return;
  AddRef(base, object);
  kit::Call(ctx, base, ManagedObject::SetSource_address, object, factory);
  kit::CallVirtual(ctx, base, object, F::kSlotSetName, id, name, 0u);
  const uint32_t manager = kit::CallVirtualU32(ctx, base, factory, F::kSlotManager);
  if (manager != 0) kit::Call(ctx, base, Manager::AppendMember_address, manager, object);
  kit::StoreU32(base, out, object);
}

KIT_GUEST_DEFINE(ViewEffectSettingsFactory::Delete) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  kit::StoreU32(base, object, F::kVtableAddress);
  kit::Call(ctx, base, ManagedObject::Destruct_address, object);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(ViewEffectSettingsFactory::CreateOrDestroy) {
  static constexpr PooledClass kPool{F::kPoolGuard, F::kPool, 8, ChunkPool48::Alloc_address,
                                     ChunkPool48::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructFactory);
}

KIT_GUEST_DEFINE(ViewEffectSettingsFactory::GetType) { ctx.r3.u64 = F::kTypeDescriptorAddress; }
KIT_GUEST_DEFINE(ViewEffectSettingsFactory::GetClassRecord) { ctx.r3.u64 = F::kClassRecordAddress; }
KIT_GUEST_DEFINE(ViewEffectSettingsFactory::GetClassWord) { ctx.r3.u64 = F::kClassWord.Get(base); }
KIT_GUEST_DEFINE(ViewEffectSettingsFactory::GetClassRecordHead) {
  ctx.r3.u64 = kit::LoadU32(base, F::kClassRecordAddress);
}

KIT_GUEST_DEFINE_CONSTRUCTOR(ViewEffectSettings) {
  const uint32_t object = ctx.r3.u32;
  kit::Call(ctx, base, SceneObject::Construct_address, object);
  kit::StoreU32(base, object, S::kVtableAddress);
  kit::StoreU8(base, object + S::kDirty, 1);
  kit::StoreU8(base, object + S::kEnable, 0);
  kit::StoreF32(base, object + S::kFirst, S::kFirstDefault.Get(base));
  kit::StoreF32(base, object + S::kSecond, S::kSecondDefault.Get(base));
  kit::StoreF32(base, object + S::kThird, S::kThirdDefault.Get(base));
  for (uint32_t i = 0; i < 3; ++i) kit::StoreF32(base, object + S::kColour + 4 * i, S::kFirstDefault.Get(base));
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(ViewEffectSettings::CreateOnHeap) {
  const uint32_t object = kit::CallU32(ctx, base, Heap::Alloc_address, S::kSize, 0u);
  if (object != 0) ConstructSettings(ctx, base, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(ViewEffectSettings::Delete) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  kit::StoreU32(base, object, S::kVtableAddress);
  kit::Call(ctx, base, SceneObject::Destruct_address, object);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(ViewEffectSettings::CreateOrDestroy) {
  static constexpr PooledClass kPool{S::kPoolGuard, S::kPool, 8, ChunkPool144::Alloc_address,
                                     ChunkPool144::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructSettings);
}

KIT_GUEST_DEFINE(ViewEffectSettings::Apply) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t view = kit::LoadU32(base, RendererBase::kAddress + RendererBase::kCurrentView);
  // Without a current view there is nowhere to apply to; the settings stay dirty.
  if (view == 0) return;
  kit::StoreU8(base, view + ViewEffectBlock::kEnable, kit::LoadU8(base, object + S::kEnable));
  std::memmove(kit::HostAddress(base, view + ViewEffectBlock::kColour), kit::HostAddress(base, object + S::kColour), 16);
  kit::StoreF32(base, view + ViewEffectBlock::kSecond, kit::LoadF32(base, object + S::kSecond));
  kit::StoreF32(base, view + ViewEffectBlock::kThird, kit::LoadF32(base, object + S::kThird));
  kit::StoreF32(base, view + ViewEffectBlock::kFirst, kit::LoadF32(base, object + S::kFirst));
  kit::StoreU8(base, object + S::kDirty, 0);
}

KIT_GUEST_DEFINE(ViewEffectSettings::MarkDirty) { SetDirty(base, ctx.r3.u32); }

KIT_GUEST_DEFINE(ViewEffectSettings::MarkDirtyAndNotify) {
  const uint32_t object = ctx.r3.u32;
  SetDirty(base, object);
  kit::Call(ctx, base, SceneObject::NotifyChildrenScript_address, object);
}

KIT_GUEST_DEFINE(ViewEffectSettings::GetType) { ctx.r3.u64 = S::kTypeDescriptorAddress; }
KIT_GUEST_DEFINE(ViewEffectSettings::GetClassRecord) { ctx.r3.u64 = S::kClassRecordAddress; }
KIT_GUEST_DEFINE(ViewEffectSettings::GetClassWord) { ctx.r3.u64 = S::kClassWord.Get(base); }
KIT_GUEST_DEFINE(ViewEffectSettings::GetClassRecordHead) { ctx.r3.u64 = kit::LoadU32(base, S::kClassRecordAddress); }

KIT_GUEST_DEFINE(ViewEffectSettings::GetEnable) { ctx.r3.u64 = kit::LoadU8(base, ctx.r3.u32 + S::kEnable); }
KIT_GUEST_DEFINE(ViewEffectSettings::SetEnable) {
  kit::StoreU8(base, ctx.r3.u32 + S::kEnable, ctx.r4.u8);
  SetDirty(base, ctx.r3.u32);
  ctx.r3.u64 = ctx.r4.u8;
}
KIT_GUEST_BIND(ViewEffectSettings::GetFirst_address, &GetFloat<ViewEffectSettings::kFirst>, "ViewEffectSettings::GetFirst");
KIT_GUEST_BIND(ViewEffectSettings::SetFirst_address, &SetFloat<ViewEffectSettings::kFirst>, "ViewEffectSettings::SetFirst");
KIT_GUEST_BIND(ViewEffectSettings::GetSecond_address, &GetFloat<ViewEffectSettings::kSecond>, "ViewEffectSettings::GetSecond");
KIT_GUEST_BIND(ViewEffectSettings::SetSecond_address, &SetFloat<ViewEffectSettings::kSecond>, "ViewEffectSettings::SetSecond");
KIT_GUEST_BIND(ViewEffectSettings::GetThird_address, &GetFloat<ViewEffectSettings::kThird>, "ViewEffectSettings::GetThird");
KIT_GUEST_BIND(ViewEffectSettings::SetThird_address, &SetFloat<ViewEffectSettings::kThird>, "ViewEffectSettings::SetThird");

KIT_GUEST_DEFINE(ViewEffectSettings::GetColour) {
  const uint32_t result = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  kit::StoreU64(base, result, kit::LoadU64(base, object + S::kColour));
  kit::StoreU64(base, result + 8, kit::LoadU64(base, object + S::kColour + 8));
  ctx.r3.u64 = result;
}

KIT_GUEST_DEFINE(ViewEffectSettings::SetColour) {
  const uint32_t object = ctx.r3.u32;
  kit::StoreU64(base, object + S::kColour, ctx.r4.u64);
  kit::StoreU64(base, object + S::kColour + 8, ctx.r5.u64);
  SetDirty(base, object);
}

KIT_GUEST_DEFINE(ViewEffectSettings::RegisterMembers) {
  struct Record {
    uint32_t adder, name, getter, setter, second;
  };
  static constexpr Record kRecords[] = {
      {BindingRecordAdders::AddByteRecordB_address, 0x8200D4BC, S::GetEnable_address, S::SetEnable_address, 0x8200D4C8},
      {BindingRecordAdders::AddFloatRecordB_address, 0x8200D4B0, S::GetColour_address, S::SetColour_address, 0x82055DDC},
      {BindingRecordAdders::AddSharedFloatRecord_address, 0x8200D4A0, S::GetSecond_address, S::SetSecond_address, 0x8205829C},
      {BindingRecordAdders::AddSharedFloatRecord_address, 0x8200D490, S::GetThird_address, S::SetThird_address, 0x8205829C},
      {BindingRecordAdders::AddSharedFloatRecord_address, 0x82055DB0, S::GetFirst_address, S::SetFirst_address, 0x8200D478},
  };
  const uint32_t table = HandleTable::kCurrentBindingTable.Get(base);
  for (const Record& r : kRecords) {
    // Accessors go as plain guest function addresses; kind word 1.
    kit::Call(ctx, base, r.adder, table, r.name, r.getter, r.setter, 1u, r.second, 0u);
  }
}

}  // namespace veskara::guest
