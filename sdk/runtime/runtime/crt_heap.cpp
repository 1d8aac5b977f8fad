// The guest C runtime's heap: a guest range of its own, below the runtime's system region.
#include <memory>
#include <mutex>

#include "kit/kit_runtime.h"
#include "kit/logging.h"
#include "kit/memory_regions.h"

namespace kit::kernel::crt {
namespace {

static_assert(kHeapEnd <= memory::kSystemRegionStart);

std::mutex heap_mutex;
std::unique_ptr<memory::GuestRangeAllocator> heap;

}  // namespace

bool InitHeap(uint32_t size_mb, uint8_t* guest_base) {
  constexpr uint64_t kMaxSize = uint64_t(kHeapEnd) - kHeapStart;
  const uint64_t size = uint64_t(size_mb) << 20;
  std::lock_guard lock(heap_mutex);
  if (!guest_base || size == 0 || size > kMaxSize) {
    KIT_LOG_CORE(spdlog::level::err, "C runtime heap of {} MB does not fit its {} MB range", size_mb, kMaxSize >> 20);
    heap.reset();
    return false;
  }
  heap = std::make_unique<memory::GuestRangeAllocator>(kHeapStart, uint32_t(kHeapStart + size));
  return true;
}

memory::GuestRangeAllocator* Heap() {
  std::lock_guard lock(heap_mutex);
  return heap.get();
}

void ReleaseHeap() {
  std::lock_guard lock(heap_mutex);
  heap.reset();
}

}  // namespace kit::kernel::crt
