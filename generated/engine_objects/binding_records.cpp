#include "engine_objects/binding_records.h"

#include "heap/chunk_pool.h"
#include "lists/owned_arrays.h"
#include "renderer_base/renderer_settings.h"
#include "veskara_pch.h"

namespace veskara::guest {

uint32_t NewBindingRecord(kit::PPCContext& ctx, uint8_t* base, uint32_t table) {
  const uint32_t pool = ChunkPool72::kBindingPool.Get(base);
  const uint32_t record = kit::CallU32(ctx, base, ChunkPool72::Alloc_address, pool);
  if (record == 0) return 0;
  const uint32_t count = kit::LoadU32(base, table + PtrArray::kCount);
  if (!EnsurePtrArrayRoom(ctx, base, table, count + 1)) {
    kit::Call(ctx, base, ChunkPool72::Free_address, pool, record);
    return 0;
  }
  kit::StoreU32(base, kit::LoadU32(base, table + PtrArray::kData) + 4 * count, record);
  kit::StoreU32(base, table + PtrArray::kCount, count + 1);
  return record;
}

void WriteWideBindingRecord(uint8_t* base, uint32_t record, const WideBindingRecord& values) {
  using R = BindingRecord;
  kit::StoreU32(base, record + R::kVtable, values.vtable);
  kit::StoreU32(base, record + R::kName, values.name);
  kit::StoreU32(base, record + R::kKind, values.kind);
  kit::StoreU32(base, record + R::kTypeWord, values.type_word);
  kit::StoreU64(base, record + R::kGetter, values.getter);
  kit::StoreU64(base, record + R::kSetter, values.setter);
  kit::StoreU64(base, record + R::kThird, values.third);
  kit::StoreU32(base, record + R::kWord40, 0);
  for (uint32_t at = R::kTail; at < R::kSize; at += 8) kit::StoreU64(base, record + at, 0);
}

void AddWideBindingRecord(kit::PPCContext& ctx, uint8_t* base, uint32_t vtable) {
  const uint32_t table = ctx.r3.u32, name = ctx.r4.u32, kind = ctx.r7.u32, type_word = ctx.r8.u32;
  const uint64_t getter = ctx.r5.u64, setter = ctx.r6.u64, third = ctx.r9.u64;
  const uint32_t record = NewBindingRecord(ctx, base, table);
  if (record == 0) return;
  WriteWideBindingRecord(base, record, {vtable, name, kind, type_word, getter, setter, third});
}

void AddNarrowBindingRecord(kit::PPCContext& ctx, uint8_t* base, uint32_t vtable) {
  const uint32_t table = ctx.r3.u32, name = ctx.r4.u32, getter = ctx.r5.u32, setter = ctx.r6.u32;
  const uint32_t kind = ctx.r7.u32, type_word = ctx.r8.u32, third = ctx.r9.u32;
  const uint32_t record = NewBindingRecord(ctx, base, table);
  if (record == 0) return;
  const uint32_t words[7] = {vtable, name, kind, type_word, getter, setter, third};
  for (uint32_t i = 0; i < 7; ++i) kit::StoreU32(base, record + 4 * i, words[i]);
  for (uint32_t at = 4 * 7; at < BindingRecord::kSize; at += 4) kit::StoreU32(base, record + at, 0);
}

KIT_GUEST_DEFINE(BindingRecordAdders::AddWordRecord) {
  AddWideBindingRecord(ctx, base, BindingRecordAdders::kRecordVtableWord);
}
KIT_GUEST_DEFINE(BindingRecordAdders::AddFloatRecord) {
  AddWideBindingRecord(ctx, base, BindingRecordAdders::kRecordVtableFloat);
}
KIT_GUEST_DEFINE(BindingRecordAdders::AddValue16Record) {
  AddWideBindingRecord(ctx, base, BindingRecordAdders::kRecordVtableValue16);
}
KIT_GUEST_DEFINE(BindingRecordAdders::AddByteRecordB) {
  AddNarrowBindingRecord(ctx, base, BindingRecordAdders::kRecordVtableByte8200D028);
}
KIT_GUEST_DEFINE(BindingRecordAdders::AddFloatRecordB) {
  AddNarrowBindingRecord(ctx, base, BindingRecordAdders::kRecordVtableFloat82058B8C);
}
KIT_GUEST_DEFINE(BindingRecordAdders::AddSixWordRecord) {
  AddNarrowBindingRecord(ctx, base, BindingRecordAdders::kRecordVtableSixWord);
}

}  // namespace veskara::guest
