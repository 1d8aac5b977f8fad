#include <gtest/gtest.h>

#include "kit/kernel/memory.h"
#include "kit/testing/guest_test.h"
#include "xlib/xapi/xapi.h"

namespace {

using veskara::guest::Xapi;
namespace kernel = kit::kernel;

constexpr uint32_t kCommitLargeNoZero = kernel::kMemCommit | kernel::kMemNoZero | kernel::kMemLargePages;

class XapiMemoryTest : public kit::testing::GuestTest {
 protected:
  uint32_t VirtualAlloc(uint32_t address, uint32_t size, uint32_t type) {
    return static_cast<uint32_t>(Run(0x824A9928, address, size, type, kernel::kPageReadWrite));
  }
  uint32_t VirtualFree(uint32_t address, uint32_t size, uint32_t type) {
    return static_cast<uint32_t>(Run(0x824A9978, address, size, type));
  }
  uint32_t PhysicalAlloc(uint32_t size, uint32_t alignment, uint32_t protect) {
    return static_cast<uint32_t>(Run(0x824A98A0, size, 0u, 0xFFFFFFFFu, alignment, protect));
  }
};

TEST_F(XapiMemoryTest, VirtualMemoryIsReservedCommittedAndReleasedOnce) {
  const uint32_t stack = ctx.r1.u32;
  const uint32_t region = VirtualAlloc(0, 0x2100000, kCommitLargeNoZero);
  ASSERT_NE(region, 0u);
  EXPECT_GE(region, kernel::kVirtualMemoryRange.start);
  EXPECT_LT(region, kernel::kVirtualMemoryRange.end);
  EXPECT_EQ(ctx.r1.u32, stack);
  kit::StoreU32(base, region + 0x20FFFFC, 0x01020304);

  // Committing pages of the region gives the page's address.
  EXPECT_EQ(VirtualAlloc(region + 0x10010, 0x10, kernel::kMemCommit), region + 0x10000);

  EXPECT_EQ(VirtualFree(region, 0x1000, kernel::kMemRelease), 0u);  // a release takes no size
  EXPECT_EQ(VirtualFree(region, 0, kernel::kMemRelease), 1u);
  EXPECT_EQ(VirtualFree(region, 0, kernel::kMemRelease), 0u);
  EXPECT_EQ(ctx.r1.u32, stack);
}

TEST_F(XapiMemoryTest, VirtualAllocThatFailsGivesZero) {
  EXPECT_EQ(VirtualAlloc(0, 0, kernel::kMemCommit), 0u);
  EXPECT_EQ(VirtualAlloc(0, 0xF0000000, kernel::kMemCommit), 0u);
  EXPECT_EQ(VirtualAlloc(0x60000000, 0x1000, kernel::kMemCommit), 0u);
}

TEST_F(XapiMemoryTest, PhysicalMemoryFollowsProtectionAndAlignment) {
  const uint32_t combined = PhysicalAlloc(0x200000, 32, kernel::kPageReadWrite | kernel::kPageWriteCombine);
  EXPECT_GE(combined, kernel::kPhysical4KbRange.start);
  const uint32_t large = PhysicalAlloc(0x10000, 0x40000, kernel::kPageReadWrite | kernel::kMemLargePages);
  EXPECT_GE(large, kernel::kPhysical64KbRange.start);
  EXPECT_LT(large, kernel::kPhysical64KbRange.end);
  EXPECT_EQ(large % 0x40000, 0u);

  Run(0x824A9910, combined);
  EXPECT_EQ(PhysicalAlloc(0x200000, 32, kernel::kPageReadWrite), combined);
  EXPECT_EQ(PhysicalAlloc(0x1000, 3, kernel::kPageReadWrite), 0u);  // not a power of two
}

}  // namespace
