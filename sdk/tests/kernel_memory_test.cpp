#include "kit/kernel/memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kit/memory.h"
#include "kit/ppc/guest.h"
#include "kit/testing/guest_test.h"
#include "kit/testing/log_capture.h"

namespace {

using namespace kit::kernel;

class KernelMemory : public kit::testing::GuestTest {
 protected:
  KernelMemory() {
    base_word = Allocate(4);
    size_word = Allocate(4);
  }

  // NtAllocateVirtualMemory through its guest entry; the words keep the results.
  Status AllocVirtual(uint32_t address, uint32_t size, uint32_t type) {
    WriteU32(base_word, address);
    WriteU32(size_word, size);
    return static_cast<Status>(
        kit::CallHost(ctx, base, &NtAllocateVirtualMemory, base_word, size_word, type, kPageReadWrite, 0u));
  }
  Status FreeVirtual(uint32_t address, uint32_t size, uint32_t type) {
    WriteU32(base_word, address);
    WriteU32(size_word, size);
    return static_cast<Status>(kit::CallHost(ctx, base, &NtFreeVirtualMemory, base_word, size_word, type, 0u));
  }
  uint32_t AllocPhysical(uint32_t size, uint32_t protect, uint32_t alignment, uint32_t lowest = 0,
                         uint32_t highest = 0xFFFFFFFF) {
    return static_cast<uint32_t>(kit::CallHost(ctx, base, &MmAllocatePhysicalMemoryEx, 0u, size, protect,
                                               lowest, highest, alignment));
  }
  void FreePhysical(uint32_t address) { kit::CallHost(ctx, base, &MmFreePhysicalMemory, 0u, address); }

  bool IsZero(uint32_t address, uint32_t size) const {
    const uint8_t* bytes = kit::memory::HostAddress(base, address);
    for (uint32_t i = 0; i < size; ++i) {
      if (bytes[i] != 0) return false;
    }
    return true;
  }
  void Fill(uint32_t address, uint32_t size, uint8_t value) {
    std::memset(kit::memory::HostAddress(base, address), value, size);
  }

  uint32_t base_word = 0;
  uint32_t size_word = 0;
};

TEST_F(KernelMemory, VirtualRegionsAreRoundedToPagesAndZeroFilled) {
  struct Case {
    uint32_t size;
    uint32_t type;
    uint32_t rounded;
  };
  const Case cases[] = {
      {1, kMemCommit | kMemReserve, 0x1000},
      {0x1000, kMemReserve, 0x1000},
      {0x1001, kMemCommit, 0x2000},
      {0x10001, kMemCommit | kMemLargePages, 0x20000},
      {0x2100000, kMemCommit | kMemNoZero | kMemLargePages, 0x2100000},  // the game's ordinary arena
  };
  uint32_t previous_end = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ASSERT_EQ(AllocVirtual(0, c.size, c.type), kStatusSuccess);
    const uint32_t address = ReadU32(base_word);
    EXPECT_EQ(ReadU32(size_word), c.rounded);
    EXPECT_GE(address, kVirtualMemoryRange.start);
    EXPECT_LE(uint64_t(address) + c.rounded, kVirtualMemoryRange.end);
    EXPECT_EQ(address % 0x10000, 0u);
    EXPECT_GE(address, previous_end) << "regions overlap";
    EXPECT_TRUE(IsZero(address, c.rounded));
    Fill(address, c.rounded, 0xAB);  // the whole region is usable
    previous_end = address + c.rounded;
  }
}

TEST_F(KernelMemory, ReleasedRegionIsGivenOutAgainZeroedUnlessAskedNotTo) {
  ASSERT_EQ(AllocVirtual(0, 0x3000, kMemCommit), kStatusSuccess);
  const uint32_t first = ReadU32(base_word);
  Fill(first, 0x3000, 0x5F);
  ASSERT_EQ(FreeVirtual(first, 0, kMemRelease), kStatusSuccess);
  EXPECT_EQ(ReadU32(size_word), 0x3000u);

  ASSERT_EQ(AllocVirtual(0, 0x3000, kMemCommit), kStatusSuccess);
  EXPECT_EQ(ReadU32(base_word), first);
  EXPECT_TRUE(IsZero(first, 0x3000));
  Fill(first, 0x3000, 0x5F);
  ASSERT_EQ(FreeVirtual(first, 0, kMemRelease), kStatusSuccess);

  ASSERT_EQ(AllocVirtual(0, 0x3000, kMemCommit | kMemNoZero), kStatusSuccess);
  EXPECT_EQ(ReadU32(base_word), first);
  EXPECT_EQ(kit::LoadU8(base, first + 0x2FFF), 0x5F);
}

TEST_F(KernelMemory, CommittingAndDecommittingInsideARegion) {
  ASSERT_EQ(AllocVirtual(0, 0x10000, kMemReserve), kStatusSuccess);
  const uint32_t region = ReadU32(base_word);

  ASSERT_EQ(AllocVirtual(region + 0x1234, 0x100, kMemCommit), kStatusSuccess);
  EXPECT_EQ(ReadU32(base_word), region + 0x1000);
  EXPECT_EQ(ReadU32(size_word), 0x1000u);

  ASSERT_EQ(FreeVirtual(region + 0x2010, 0x1000, kMemDecommit), kStatusSuccess);
  EXPECT_EQ(ReadU32(base_word), region + 0x2000);
  EXPECT_EQ(ReadU32(size_word), 0x2000u);

  ASSERT_EQ(FreeVirtual(region, 0, kMemDecommit), kStatusSuccess);
  EXPECT_EQ(ReadU32(size_word), 0x10000u);
  // Decommitting keeps the region: it can still be released once.
  EXPECT_EQ(FreeVirtual(region, 0, kMemRelease), kStatusSuccess);
  EXPECT_EQ(FreeVirtual(region, 0, kMemRelease), kStatusMemoryNotAllocated);
}

TEST_F(KernelMemory, VirtualRequestsThatCannotBeServedLeaveTheWordsAlone) {
  ASSERT_EQ(AllocVirtual(0, 0x10000, kMemCommit), kStatusSuccess);
  const uint32_t region = ReadU32(base_word);
  struct Case {
    const char* what;
    bool allocate;
    uint32_t address;
    uint32_t size;
    uint32_t type;
    Status status;
  };
  const Case cases[] = {
      {"no size", true, 0, 0, kMemCommit, kStatusInvalidParameter},
      {"neither commit nor reserve", true, 0, 0x1000, kMemNoZero, kStatusInvalidParameter},
      {"more than the range holds", true, 0, 0xFFFFF000, kMemCommit, kStatusNoMemory},
      {"reserve at a chosen address", true, region, 0x1000, kMemReserve | kMemCommit,
       kStatusConflictingAddresses},
      {"commit outside any region", true, 0x60000000, 0x1000, kMemCommit, kStatusConflictingAddresses},
      {"commit past the region's end", true, region + 0xF000, 0x2000, kMemCommit, kStatusConflictingAddresses},
      {"release with a size", false, region, 0x10000, kMemRelease, kStatusInvalidParameter},
      {"release inside a region", false, region + 0x1000, 0, kMemRelease, kStatusMemoryNotAllocated},
      {"release of nothing", false, 0x60000000, 0, kMemRelease, kStatusMemoryNotAllocated},
      {"decommit outside", false, 0x60000000, 0x1000, kMemDecommit, kStatusMemoryNotAllocated},
      {"unknown free type", false, region, 0, 0x1000, kStatusInvalidParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Status status = c.allocate ? AllocVirtual(c.address, c.size, c.type) : FreeVirtual(c.address, c.size, c.type);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(ReadU32(base_word), c.address);
    EXPECT_EQ(ReadU32(size_word), c.size);
  }
  EXPECT_EQ(FreeVirtual(region, 0, kMemRelease), kStatusSuccess);
}

TEST_F(KernelMemory, PhysicalMemoryComesFromTheRangeOfItsPageSize) {
  struct Case {
    uint32_t size;
    uint32_t protect;
    uint32_t alignment;
    GuestMemoryRange range;
    uint32_t aligned_to;
  };
  const Case cases[] = {
      {0x200000, kPageReadWrite | kPageWriteCombine, 32, kPhysical4KbRange, 0x1000},
      {0x100, kPageReadWrite, 0x20000, kPhysical4KbRange, 0x20000},
      {0x1F00000, kPageReadWrite | kMemLargePages, 4096, kPhysical64KbRange, 0x10000},
      {0x1000, kPageReadWrite | kMem16MbPages, 0, kPhysical16MbRange, 0x1000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const uint32_t address = AllocPhysical(c.size, c.protect, c.alignment);
    ASSERT_NE(address, 0u);
    EXPECT_GE(address, c.range.start);
    EXPECT_LE(uint64_t(address) + c.size, c.range.end);
    EXPECT_EQ(address % c.aligned_to, 0u);
    EXPECT_EQ(kit::LoadU32(base, address), 0u);
    EXPECT_EQ(kit::LoadU32(base, address + c.size - 4), 0u);
    kit::StoreU32(base, address + c.size - 4, 0x12345678);  // the last word is there to use
  }
}

TEST_F(KernelMemory, PhysicalRequestsThatCannotBeServedGiveZero) {
  EXPECT_EQ(AllocPhysical(0, kPageReadWrite, 0), 0u);
  EXPECT_EQ(AllocPhysical(0x1000, kPageReadWrite, 48), 0u);  // not a power of two
  EXPECT_EQ(AllocPhysical(0x40000000, kPageReadWrite | kMemLargePages, 0), 0u);
  // A window of physical addresses that the first free place does not meet.
  EXPECT_EQ(AllocPhysical(0x1000, kPageReadWrite, 0, 0, 0xFFF - 1), 0u);
  EXPECT_EQ(AllocPhysical(0x1000, kPageReadWrite, 0, 0x1000), 0u);
  // Nothing was kept by the refusals: the first request takes the range's start.
  EXPECT_EQ(AllocPhysical(0x1000, kPageReadWrite, 0, 0, 0xFFF), kPhysical4KbRange.start);
}

TEST_F(KernelMemory, FreedPhysicalMemoryIsReusedAndStrayFreesAreReported) {
  const uint32_t first = AllocPhysical(0x3000, kPageReadWrite | kMemLargePages, 0);
  const uint32_t second = AllocPhysical(0x3000, kPageReadWrite | kMemLargePages, 0);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(second, first + 0x10000);
  kit::StoreU32(base, first, 0xDEADBEEF);
  FreePhysical(first);
  EXPECT_EQ(AllocPhysical(0x1000, kPageReadWrite | kMemLargePages, 0), first);
  EXPECT_EQ(kit::LoadU32(base, first), 0u);

  kit::testing::LogCapture capture("kernel");
  FreePhysical(second + 0x1000);
  FreePhysical(0x50000000);
  EXPECT_TRUE(capture.Contains("Physical memory at A0011000 was not allocated"));
  EXPECT_TRUE(capture.Contains("Physical memory at 50000000 was not allocated"));
  EXPECT_TRUE(FreePhysicalMemory(base, second));
  EXPECT_FALSE(FreePhysicalMemory(base, second));
}

// A guest space mapped where an earlier one was starts with every range free.
TEST(KernelMemorySpaces, EachNewSpaceStartsEmpty) {
  for (int round = 0; round < 2; ++round) {
    kit::memory::GuestSpace space;
    uint32_t address = 0;
    uint32_t size = 0x10000;
    ASSERT_EQ(AllocateVirtualMemory(space.base(), address, size, kMemCommit, kPageReadWrite), kStatusSuccess);
    EXPECT_EQ(address, kVirtualMemoryRange.start);
    EXPECT_EQ(AllocatePhysicalMemory(space.base(), 0x1000, kPageReadWrite, 0, 0xFFFFFFFF, 0),
              kPhysical4KbRange.start);
  }
}

}  // namespace
