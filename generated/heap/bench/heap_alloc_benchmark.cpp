// The game heap's allocate and free against the host allocator on the same pattern: a window of
// live blocks of mixed sizes, the oldest released as each new one is taken.

#include <cstdlib>
#include <random>
#include <vector>

#include "../../../sdk/bench/ratio_main.h"
#include "heap/heap.h"
#include "heap/heap_arena.h"
#include "kit/memory.h"
#include "kit/memory_regions.h"
#include "kit/ppc/guest.h"
#include "kit/runtime.h"
#include "kit/thread.h"

namespace {

using veskara::guest::Heap;
using veskara::guest::HeapArena;

constexpr uint32_t kCodeBase = 0x82080000;
constexpr uint32_t kCodeSize = 0x004C0C54;
constexpr uint32_t kArenaSize = 64u << 20;
constexpr size_t kWindow = 512;
constexpr size_t kPatternLength = 1 << 14;

// The sizes asked for, the same for both allocators: mostly small, some medium, a few large.
const std::vector<uint32_t>& Pattern() {
  static const std::vector<uint32_t> sizes = [] {
    std::mt19937 random(42);
    std::vector<uint32_t> out(kPatternLength);
    for (uint32_t& size : out) {
      const uint32_t pick = random() % 16;
      size = pick < 10 ? 8 + random() % 120 : pick < 15 ? 128 + random() % 900 : 1024 + random() % 8000;
    }
    return out;
  }();
  return sizes;
}

// A guest space with the function table installed and one arena, as the game has at start.
struct GameHeap {
  kit::memory::GuestSpace space;
  uint8_t* base = space.base();
  kit::PPCContext ctx{};

  GameHeap() {
    kit::runtime::ResetFunctionTable();
    kit::PPCImageInfo info{};
    info.code_base = kCodeBase;
    info.code_size = kCodeSize;
    info.image_base = 0x82000000;
    info.image_size = 0x01020000;
    info.function_mappings = kit::runtime::RegisteredFunctionTable().data();
    kit::runtime::InstallFunctionTable(base, info);
    const uint32_t stack = kit::memory::SystemRegion().Allocate(base, 0x10000, 0x1000);
    ctx.r1.u64 = stack + 0x10000 - 0x100;
    ctx.r13.u64 = kit::memory::SystemRegion().Allocate(base, 0x1000, 0x1000);
    kit::SetStackLimit(stack);
    kit::thread::SetCurrentContext(&ctx);
    const uint32_t arena = kit::memory::SystemRegion().Allocate(base, HeapArena::kSize, 16);
    const uint32_t region = kit::memory::SystemRegion().Allocate(base, kArenaSize, 0x1000);
    const uint32_t name = kit::memory::SystemRegion().Allocate(base, 16, 16);
    kit::Call(ctx, base, HeapArena::Init_address, arena, region, kArenaSize, 0u, name);
  }
  ~GameHeap() {
    kit::thread::SetCurrentContext(nullptr);
    kit::SetStackLimit(0);
    kit::runtime::ResetFunctionTable();
  }
};

void GameHeapAllocFree(benchmark::State& state) {
  GameHeap heap;
  const std::vector<uint32_t>& sizes = Pattern();
  std::vector<uint32_t> live(kWindow, 0);
  size_t i = 0;
  for (auto _ : state) {
    const size_t slot = i % kWindow;
    kit::Call(heap.ctx, heap.base, Heap::Free_address, live[slot]);
    // The result goes through a local: GCC 12 dropped the store of a call's result into the
    // vector when DoNotOptimize took the element itself, so every block leaked, the arena
    // filled up and the loop timed failing allocations.
    const uint32_t pointer = kit::CallU32(heap.ctx, heap.base, Heap::Alloc_address, sizes[i % kPatternLength], 0u);
    benchmark::DoNotOptimize(pointer);
    live[slot] = pointer;
    ++i;
  }
  for (const uint32_t p : live) kit::Call(heap.ctx, heap.base, Heap::Free_address, p);
}

void HostAllocFree(benchmark::State& state) {
  const std::vector<uint32_t>& sizes = Pattern();
  std::vector<void*> live(kWindow, nullptr);
  size_t i = 0;
  for (auto _ : state) {
    const size_t slot = i % kWindow;
    std::free(live[slot]);
    void* const pointer = std::malloc(sizes[i % kPatternLength]);
    benchmark::DoNotOptimize(pointer);
    live[slot] = pointer;
    ++i;
  }
  for (void* p : live) std::free(p);
}

BENCHMARK(GameHeapAllocFree);
BENCHMARK(HostAllocFree);

}  // namespace

int main(int argc, char** argv) {
  return kit::bench::RunAndPrintRatios(argc, argv, {{"GameHeapAllocFree", "HostAllocFree"}});
}
