#include "engine_base/text_table.h"

#include <atomic>

#include "app_loop/application.h"
#include "engine_objects/class_accessors.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "managers/manager.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using T = TextTable;

std::atomic<StartWordHook> start_word_hook{nullptr};

// The table's data, with the current language's section resolved when it is not yet; 0 when
// no data is attached.
uint32_t DataWithSection(kit::PPCContext& ctx, uint8_t* base, uint32_t table, int32_t& section) {
  const uint32_t data = kit::LoadU32(base, table + T::kData);
  if (data == 0) return 0;
  if (kit::LoadS32(base, table + T::kSection) < 0) {
    const uint32_t app = Application::kInstancePointer.Get(base);
    const uint8_t language = kit::LoadU8(base, app + Application::kLanguage);
    kit::StoreU32(base, table + T::kSection, kit::CallU32(ctx, base, T::FindLanguage_address, data, uint32_t{language}));
  }
  section = kit::LoadS32(base, table + T::kSection);
  return data;
}

void ConstructTextTable(kit::PPCContext& ctx, uint8_t* base, uint32_t table) {
  kit::Call(ctx, base, ManagedObject::Construct_address, table);
  kit::StoreU32(base, table + T::kSection, 0xFFFFFFFF);
  kit::StoreU32(base, table, T::kVtableAddress);
}

}  // namespace

void SetStartWordHook(StartWordHook hook) { start_word_hook.store(hook); }

KIT_GUEST_DEFINE(TextTable::GetText) {
  const uint32_t table = ctx.r3.u32, id = ctx.r4.u32;
  int32_t section = 0;
  const uint32_t data = DataWithSection(ctx, base, table, section);
  if (data == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t found = kit::CallU32(ctx, base, T::FindText_address, data, section, id);
  kit::GuestFrame frame(ctx, base, 8);
  const uint32_t slot = frame.Local(0);
  kit::StoreU32(base, slot, found);
  if (auto hook = start_word_hook.load()) hook(ctx, base, slot, id);
  ctx.r3.u64 = kit::LoadU32(base, slot);
}

KIT_GUEST_DEFINE(TextTable::IsTextId) {
  const uint32_t table = ctx.r3.u32, id = ctx.r4.u32;
  int32_t section = 0;
  const uint32_t data = DataWithSection(ctx, base, table, section);
  ctx.r3.u64 = data ? kit::CallU32(ctx, base, T::IsTextEntry_address, data, section, id) : 0;
}

KIT_GUEST_DEFINE(TextTable::GetTextByKey) {
  const uint32_t table = ctx.r3.u32, key = ctx.r4.u32;
  int32_t section = 0;
  const uint32_t data = DataWithSection(ctx, base, table, section);
  ctx.r3.u64 = data ? kit::CallU32(ctx, base, T::FindTextByKey_address, data, section, key) : 0;
}

KIT_GUEST_DEFINE(TextTable::GetEntryObject) {
  const uint32_t table = ctx.r3.u32, a = ctx.r4.u32, b = ctx.r5.u32;
  int32_t section = 0;
  const uint32_t data = DataWithSection(ctx, base, table, section);
  ctx.r3.u64 = data ? kit::CallU32(ctx, base, T::AcquireEntryObject_address, data, section, a, b) : 0;
}

KIT_GUEST_DEFINE(TextTable::Create) {
  const uint32_t table = kit::CallU32(ctx, base, Heap::Alloc_address, T::kSize, 0u);
  if (table != 0) ConstructTextTable(ctx, base, table);
  ctx.r3.u64 = table;
}

KIT_GUEST_DEFINE(TextTable::PoolCreateOrDestroy) {
  static constexpr PooledClass kPooled{T::kPoolGuard, T::kPool, T::kElementsPerChunk,
                                       ChunkPool52::Alloc_address, ChunkPool52::Free_address};
  PooledClassFunction(ctx, base, kPooled, &ConstructTextTable);
}

KIT_GUEST_DEFINE(TextTableManager::DeletingDestructor) {
  const uint32_t manager = ctx.r3.u32, flags = ctx.r4.u32;
  kit::StoreU32(base, manager, TextTableManager::kVtableAddress);
  kit::Call(ctx, base, Manager::Destruct_address, manager);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, manager);
  ctx.r3.u64 = manager;
}

KIT_GUEST_BIND(T::GetType_address, &ReturnConstant<T::kTypeDescriptorAddress>, "TextTable::GetType");
KIT_GUEST_BIND(T::GetClassInfo_address, &ReturnConstant<T::kClassInfoAddress>, "TextTable::GetClassInfo");
KIT_GUEST_BIND(T::GetClassWord_address, &ReturnWordAt<T::kClassWordAddress>, "TextTable::GetClassWord");
KIT_GUEST_BIND(T::GetClassInfoWord_address, &ReturnWordAt<T::kClassInfoAddress>, "TextTable::GetClassInfoWord");
using M = TextTableManager;
KIT_GUEST_BIND(M::GetType_address, &ReturnConstant<M::kTypeDescriptorAddress>, "TextTableManager::GetType");
KIT_GUEST_BIND(M::GetClassInfo_address, &ReturnConstant<M::kClassInfoAddress>, "TextTableManager::GetClassInfo");
KIT_GUEST_BIND(M::GetClassWord_address, &ReturnWordAt<M::kClassWordAddress>, "TextTableManager::GetClassWord");
KIT_GUEST_BIND(M::GetClassInfoWord_address, &ReturnWordAt<M::kClassInfoAddress>, "TextTableManager::GetClassInfoWord");

}  // namespace veskara::guest
