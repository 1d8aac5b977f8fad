// The memory under an arena: obtained from the system by the arena's kind when it is created,
// given back when it is destroyed.

#include <fmt/format.h>

#include "heap/heap.h"
#include "heap/heap_arena.h"
#include "kit/fatal.h"
#include "kit/kernel/memory.h"
#include "managers/manager.h"
#include "veskara_pch.h"
#include "xlib/xapi/xapi.h"

namespace veskara::guest {

namespace {

namespace kernel = kit::kernel;

constexpr uint32_t kAnyPhysicalAddress = 0xFFFFFFFF;
constexpr uint32_t kLargePagesAlignment = 4096;
constexpr uint32_t kWriteCombinedAlignment = 32;

}  // namespace

KIT_GUEST_DEFINE(HeapArena::Create) {
  const auto [arena, kind, size, name] = kit::Args<uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  uint32_t region = 0;
  uint32_t kind_text = HeapArena::kKindTextAddresses[0];
  if (kind == HeapArena::kPhysicalLargePagesKind) {
    region = kit::CallU32(ctx, base, Xapi::XPhysicalAllocEx_address, size, 0u, kAnyPhysicalAddress,
                                             kLargePagesAlignment, kernel::kPageReadWrite | kernel::kMemLargePages);
    kind_text = HeapArena::kKindTextAddresses[1];
  } else if (kind == HeapArena::kPhysicalWriteCombinedKind) {
    region = kit::CallU32(ctx, base, Xapi::XPhysicalAllocEx_address, size, 0u, kAnyPhysicalAddress,
                                             kWriteCombinedAlignment,
                                             kernel::kPageReadWrite | kernel::kPageWriteCombine);
    kind_text = HeapArena::kKindTextAddresses[2];
  } else {
    region = kit::CallU32(ctx, base, Xapi::VirtualAlloc_address, 0u, size,
                  kernel::kMemCommit | kernel::kMemNoZero | kernel::kMemLargePages, kernel::kPageReadWrite);
  }
  // Without its memory the arena would be laid out over guest address 0.
  if (region == 0) {
    kit::Fatal(fmt::format("Heap: arena {} could not obtain its {} bytes of memory", kind, size));
  }
  kit::Call(ctx, base, HeapArena::Init_address, arena, region, size, kind, name);
  kit::Call(ctx, base, EmptyCallback_address, 0u, HeapArena::kCreateReportFormatAddress, region, kind, size, name,
            kind_text);
}

KIT_GUEST_DEFINE(HeapArena::Destroy) {
  const uint32_t arena = ctx.r3.u32;
  const uint32_t kind = kit::LoadU32(base, arena + HeapArena::kIndex);
  kit::StoreU32(base, Heap::kArenaTableAddress + 4 * kind, 0);
  if (Heap::kCurrentArena.Get(base) == arena) {
    uint32_t next = 0;
    for (uint32_t i = 0; i < Heap::kArenaSlots && next == 0; ++i) {
      next = kit::LoadU32(base, Heap::kArenaTableAddress + 4 * i);
    }
    Heap::kCurrentArena.Set(base, next);
  }
  // The region goes back once, to the service that gave it.
  const uint32_t region = kit::LoadU32(base, arena + HeapArena::kRegionStart);
  const bool physical = kind == kit::LoadU32(base, HeapArena::kPhysicalKindAddresses[0]) ||
                        kind == kit::LoadU32(base, HeapArena::kPhysicalKindAddresses[1]);
  if (physical) {
    kit::Call(ctx, base, Xapi::XPhysicalFree_address, region);
  } else {
    kit::Call(ctx, base, Xapi::VirtualFree_address, region, 0u, kernel::kMemRelease);
  }
}

}  // namespace veskara::guest
