#include <gtest/gtest.h>

#include <cstring>

#include "kit/memory.h"
#include "kit/memory_regions.h"
#include "kit/ppc/guest.h"
#include "kit/thread.h"

namespace {

using kit::memory::GuestSpace;

TEST(GuestMemory, ValuesAreStoredBigEndianAndReadBack) {
  GuestSpace space;
  uint8_t* base = space.base();
  kit::StoreU32(base, 0x40000000, 0x11223344);
  kit::StoreU16(base, 0x40000004, 0xA1B2);
  kit::StoreU64(base, 0x40000008, 0x0102030405060708ull);
  kit::StoreF32(base, 0x40000011, 1.5f);  // unaligned on purpose
  kit::StoreF64(base, 0x40000018, -2.25);

  const uint8_t expected_u32[] = {0x11, 0x22, 0x33, 0x44, 0xA1, 0xB2};
  EXPECT_EQ(std::memcmp(base + 0x40000000, expected_u32, sizeof(expected_u32)), 0);
  const uint8_t expected_u64[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(base + 0x40000008, expected_u64, 8), 0);
  const uint8_t expected_f32[] = {0x3F, 0xC0, 0x00, 0x00};  // 1.5f
  EXPECT_EQ(std::memcmp(base + 0x40000011, expected_f32, 4), 0);

  EXPECT_EQ(kit::LoadU32(base, 0x40000000), 0x11223344u);
  EXPECT_EQ(kit::LoadU16(base, 0x40000004), 0xA1B2u);
  EXPECT_EQ(kit::LoadS16(base, 0x40000004), static_cast<int16_t>(0xA1B2));
  EXPECT_EQ(kit::LoadU64(base, 0x40000008), 0x0102030405060708ull);
  EXPECT_EQ(kit::LoadF32(base, 0x40000011), 1.5f);
  EXPECT_EQ(kit::LoadF64(base, 0x40000018), -2.25);
}

TEST(GuestMemory, PhysicalViewIsOneHostPageFurtherOn) {
  GuestSpace space;
  uint8_t* base = space.base();
  EXPECT_EQ(kit::memory::HostAddress(base, 0xDFFFFFFC), base + 0xDFFFFFFCull);
  EXPECT_EQ(kit::memory::HostAddress(base, 0xE0000000), base + 0xE0001000ull);
  kit::StoreU32(base, 0xE0000010, 0xCAFEF00D);
  EXPECT_EQ(kit::LoadU32(base, 0xE0000010), 0xCAFEF00Du);
  uint32_t raw;
  std::memcpy(&raw, base + 0xE0001010ull, 4);
  EXPECT_EQ(raw, __builtin_bswap32(0xCAFEF00D));
  // The very last guest byte is reachable.
  kit::StoreU8(base, 0xFFFFFFFF, 0x5A);
  EXPECT_EQ(kit::LoadU8(base, 0xFFFFFFFF), 0x5A);
}

TEST(GuestMemory, NewSpaceIsZeroAndCurrent) {
  GuestSpace space;
  EXPECT_EQ(kit::memory::Base(), space.base());
  EXPECT_EQ(kit::LoadU64(space.base(), 0x82000000), 0u);
}

TEST(GuestMemoryDeathTest, AFaultInGuestMemoryEndsTheProgramNamingTheAddress) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        GuestSpace space;
        kit::StoreU32(space.base(), 0x0000000C, 1);
      },
      "Guest memory fault: write to guest address 0000000C, which is not mapped, in ");
  EXPECT_DEATH(
      {
        GuestSpace space;
        kit::PPCContext context{};
        context.lr = 0x82001234;
        context.r1.u64 = 0x7FFF0000;
        kit::thread::SetCurrentContext(&context);
        volatile uint32_t value = kit::LoadU32(space.base(), 0x0000FFFC);
        (void)value;
      },
      "Guest memory fault: read of guest address 0000FFFC, which is not mapped, in .*guest thread [0-9A-F]{8}, "
      "link register 82001234, stack 7FFF0000");
}

TEST(GuestMemoryDeathTest, FaultsOutsideGuestMemoryStayOrdinaryCrashes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        GuestSpace space;
        volatile int* nowhere = reinterpret_cast<volatile int*>(uintptr_t{16});  // no guest address
        *nowhere = 1;
      },
      "SEGV");
}

TEST(GuestRangeAllocator, AllocatesAlignedZeroedBlocksAndReusesFreedRanges) {
  GuestSpace space;
  kit::memory::GuestRangeAllocator range(0x70000000, 0x70010000);
  const uint32_t a = range.Allocate(space.base(), 0x100, 0x1000);
  const uint32_t b = range.Allocate(space.base(), 0x100, 0x1000);
  EXPECT_EQ(a, 0x70000000u);
  EXPECT_EQ(b, 0x70001000u);
  kit::StoreU32(space.base(), a, 0xFFFFFFFF);
  range.Free(a);
  EXPECT_EQ(range.Allocate(space.base(), 0x80, 0x10), 0x70000000u);
  EXPECT_EQ(kit::LoadU32(space.base(), 0x70000000), 0u) << "handed-out memory is zeroed";
  EXPECT_EQ(range.Allocate(space.base(), 0x20000, 0x10), 0u) << "too large for the range";
}

}  // namespace
