#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kit/memory.h"
#include "kit/ppc/guest.h"

namespace {

TEST(GuestAtomics, SixteenThreadsCountWithoutLosingUpdates) {
  kit::memory::GuestSpace space;
  uint8_t* base = space.base();
  constexpr uint32_t kCounter = 0x40000004;
  constexpr uint32_t kBits = 0x40000008;
  constexpr int kThreads = 16;
  constexpr int kIterations = 20000;
  kit::StoreU32(base, kCounter, 1000);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([=] {
      for (int i = 0; i < kIterations; ++i) {
        kit::AtomicFetchAdd32(base, kCounter, 2);
        kit::AtomicFetchAdd32(base, kCounter, -1);
      }
      kit::AtomicFetchOr32(base, kBits, 1u << t);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(kit::LoadU32(base, kCounter), 1000u + kThreads * kIterations);
  EXPECT_EQ(kit::LoadU32(base, kBits), 0xFFFFu);
}

TEST(GuestAtomics, CompareExchangeAndExchangeWorkOnBigEndianWords) {
  kit::memory::GuestSpace space;
  uint8_t* base = space.base();
  kit::StoreU32(base, 0x40000000, 0x01020304);
  EXPECT_FALSE(kit::AtomicCompareExchange32(base, 0x40000000, 0x04030201, 7));
  EXPECT_TRUE(kit::AtomicCompareExchange32(base, 0x40000000, 0x01020304, 7));
  EXPECT_EQ(kit::LoadU32(base, 0x40000000), 7u);
  EXPECT_EQ(kit::AtomicExchange32(base, 0x40000000, 0xAABBCCDD), 7u);
  EXPECT_EQ(kit::AtomicFetchAnd32(base, 0x40000000, 0x0000FFFF), 0xAABBCCDDu);
  EXPECT_EQ(kit::LoadU32(base, 0x40000000), 0x0000CCDDu);
  // Decrement below zero wraps as the guest's 32-bit word does.
  kit::StoreU32(base, 0x40000000, 0);
  EXPECT_EQ(kit::AtomicFetchAdd32(base, 0x40000000, -1), 0u);
  EXPECT_EQ(kit::LoadU32(base, 0x40000000), 0xFFFFFFFFu);
}

}  // namespace
