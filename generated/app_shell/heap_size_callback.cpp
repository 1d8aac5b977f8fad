#include "app_shell/heap_size_callback.h"

#include "veskara_pch.h"

namespace veskara::guest {

namespace {
// Words 1 to 3 of the record: arena 0 (ordinary memory), arenas 1 and 2 (physical memory).
constexpr uint32_t kArenaSizes[3] = {0x2100000, 0x17F00000, 0x200000};
}

KIT_GUEST_DEFINE(HeapSizeCallback) {
  const uint32_t record = ctx.r3.u32;
  for (uint32_t i = 0; i < 3; ++i) kit::StoreU32(base, record + 4 * (i + 1), kArenaSizes[i]);
}

}  // namespace veskara::guest
