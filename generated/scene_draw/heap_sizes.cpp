#include "scene_draw/heap_sizes.h"

#include "veskara_pch.h"

namespace veskara::guest {

namespace {
constexpr uint32_t kDefaultHeapSize = 0x4000000;
}

KIT_GUEST_DEFINE(HeapDefaultSize) { ctx.r3.u64 = kDefaultHeapSize; }

}  // namespace veskara::guest
