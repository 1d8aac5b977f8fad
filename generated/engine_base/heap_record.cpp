// The heap record's set-up before the game's main function and its tear-down at exit.
#include "app_shell/heap_config.h"
#include "engine_sync/critical_section.h"
#include "heap/heap.h"
#include "script_manager/script_manager.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(Heap::InitRecord) {
  const uint32_t heap = ctx.r3.u32;
  InitializeCriticalSectionAndSpinCount(ctx, base, heap + Heap::kLock, Heap::kRecordSpinCount);
  for (uint32_t i = 0; i < 16; i += 4) kit::StoreU32(base, heap + Heap::kPoolList + i, 0);
  InitializeCriticalSection(ctx, base, heap + Heap::kSecondLock);
  for (uint32_t at : {Heap::kWord72, Heap::kWord76}) kit::StoreU32(base, heap + at, 0);
  for (uint32_t list : Heap::kNodeLists) kit::StoreU32(base, heap + list + Heap::kNodeListCleared, 0);
  if (Heap::kCurrentArena.Get(base) == 0) kit::Call(ctx, base, Heap::SetUp_address);
  kit::StoreU32(base, heap + Heap::kAllocTag, 0);
  kit::Call(ctx, base, HeapConfig::SetNames_address, heap);
}

KIT_GUEST_DEFINE(Heap::ShutdownRecord) {
  const uint32_t heap = ctx.r3.u32;
  for (uint32_t list : Heap::kNodeLists) kit::Call(ctx, base, NodeListFreeAll_address, heap + list);
  kit::Call(ctx, base, Heap::Shutdown_address);
  for (uint32_t i = 3; i-- > 0;) kit::Call(ctx, base, NodeListFreeAll_address, heap + Heap::kNodeLists[i]);
}

}  // namespace veskara::guest
