// The heap lock: threads that allocate, resize and release at once leave a whole arena and
// every block's contents intact.

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "heap_test_support.h"
#include "kit/runtime.h"
#include "xlib/crt/crt.h"

namespace veskara::guest::testing {
namespace {

using HeapThreadsTest = HeapTest;

TEST_F(HeapThreadsTest, ConcurrentUseKeepsTheArenaWhole) {
  const uint32_t arena = MakeArena(0x100000);
  // The fixture's watchers keep a call log that is not for several threads: the routines
  // themselves stand at their addresses for this test.
  kit::runtime::SetFunction(0x822A60D8, &Crt::Memcpy);
  kit::runtime::SetFunction(0x824941F0, &Crt::Memmove);
  constexpr int kThreads = 4;
  constexpr int kSteps = 1500;
  std::vector<uint32_t> stacks;
  for (int t = 0; t < kThreads; ++t) stacks.push_back(Allocate(0x4000) + 0x4000 - 0x100);
  std::vector<bool> intact(kThreads, true);
  auto work = [&](int t) {
    kit::PPCContext thread_ctx{};
    thread_ctx.r1.u64 = stacks[t];
    std::mt19937 random(t + 1);
    struct Block {
      uint32_t pointer;
      uint32_t size;
      uint8_t fill;
    };
    std::vector<Block> mine;
    auto fill = [&](const Block& b) { std::memset(kit::HostAddress(base, b.pointer), b.fill, b.size); };
    auto check = [&](const Block& b) {
      for (uint32_t i = 0; i < b.size; ++i) {
        if (kit::LoadU8(base, b.pointer + i) != b.fill) return false;
      }
      return true;
    };
    for (int step = 0; step < kSteps; ++step) {
      const uint32_t op = random() % 3;
      if (op == 0 || mine.empty()) {
        const uint32_t size = random() % 600;
        const uint32_t p = static_cast<uint32_t>(
            kit::Call(thread_ctx, base, 0x82335C38, size, random() % 2 ? 0x8u : 0u));
        if (p == 0) continue;
        mine.push_back({p, size, static_cast<uint8_t>(random())});
        fill(mine.back());
      } else {
        const size_t i = random() % mine.size();
        if (!check(mine[i])) intact[t] = false;
        if (op == 1) {
          kit::Call(thread_ctx, base, 0x82335DC8, mine[i].pointer);
          mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          const uint32_t size = random() % 600;
          const uint32_t q = static_cast<uint32_t>(kit::Call(thread_ctx, base, 0x82335C88, mine[i].pointer, size));
          if (q == 0) continue;
          mine[i] = {q, size, static_cast<uint8_t>(random())};
          fill(mine[i]);
        }
      }
    }
    for (const Block& b : mine) {
      if (!check(b)) intact[t] = false;
      kit::Call(thread_ctx, base, 0x82335DC8, b.pointer);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(intact[t]) << "thread " << t;
  ExpectConsistent(arena);
}

}  // namespace
}  // namespace veskara::guest::testing
