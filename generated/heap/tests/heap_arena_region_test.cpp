// The memory under the arenas: obtained by kind at creation, given back once at destruction,
// and the whole round trip of the heap's set-up and shutdown over the kernel's memory.

#include <array>
#include <vector>

#include "app_shell/heap_size_callback.h"
#include "heap/heap_manager.h"
#include "heap_test_support.h"
#include "kit/kernel/memory.h"
#include "managers/manager.h"
#include "render_passes/owned_pair_table.h"
#include "xlib/xapi/xapi.h"

namespace veskara::guest::testing {
namespace {

namespace kernel = kit::kernel;

constexpr uint32_t kRegionSize = 0x10000;

class ArenaRegionTest : public HeapTest {
 protected:
  ArenaRegionTest() {
    Spy(0x824A9928, "VirtualAlloc");
    Spy(0x824A9978, "VirtualFree");
    Spy(0x824A98A0, "XPhysicalAllocEx");
    Spy(0x824A9910, "XPhysicalFree");
    Fake(0x82249488, "Report", [this](kit::PPCContext& c, uint8_t*) {
      report = {c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32, c.r8.u32, c.r9.u32};
    });
    WriteU32(HeapArena::kPhysicalKindAddresses[0], 1);
    WriteU32(HeapArena::kPhysicalKindAddresses[1], 2);
    name = Allocate(16);
    WriteCString(name, "Test");
  }

  uint32_t Create(uint32_t kind, uint32_t size = kRegionSize) {
    const uint32_t arena = Allocate(3368u);
    Run(0x82413EE8, arena, kind, size, name);
    return arena;
  }
  uint32_t Current() const { return ReadU32(0x8263FE04u); }
  uint32_t Slot(uint32_t i) const { return ReadU32(0x8263FDF0u + 4 * i); }
  // The arguments of the last logged call of that name.
  const kit::testing::LoggedCall& Last(const std::string& call_name) const {
    const kit::testing::LoggedCall* found = nullptr;
    for (const auto& call : call_log()) {
      if (call.name == call_name) found = &call;
    }
    EXPECT_NE(found, nullptr) << call_name;
    return *found;
  }

  uint32_t name = 0;
  std::array<uint32_t, 7> report{};
};

TEST_F(ArenaRegionTest, CreateObtainsTheMemoryOfItsKindAndSetsTheArenaUpOverIt) {
  struct Case {
    uint32_t kind;
    const char* service;
    kernel::GuestMemoryRange range;
    uint32_t kind_text;
  };
  const Case cases[] = {
      {0, "VirtualAlloc", kernel::kVirtualMemoryRange, HeapArena::kKindTextAddresses[0]},
      {1, "XPhysicalAllocEx", kernel::kPhysical64KbRange, HeapArena::kKindTextAddresses[1]},
      {2, "XPhysicalAllocEx", kernel::kPhysical4KbRange, HeapArena::kKindTextAddresses[2]},
      {3, "VirtualAlloc", kernel::kVirtualMemoryRange, HeapArena::kKindTextAddresses[0]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ClearCallLog();
    const uint32_t arena = Create(c.kind);
    EXPECT_EQ(CallCount("VirtualAlloc") + CallCount("XPhysicalAllocEx"), 1u);
    const auto& call = Last(c.service);
    const uint32_t region = ReadU32(arena + 0u);
    EXPECT_GE(region, c.range.start);
    EXPECT_LT(region, c.range.end);
    EXPECT_EQ(Slot(c.kind), arena);
    EXPECT_EQ(ReadU32(arena + 20u), kRegionSize);
    EXPECT_EQ(ReadCString(arena + 28u), "Arena" + std::to_string(c.kind) + " Test");
    EXPECT_EQ(FirstBlock(arena), region);
    EXPECT_EQ(ReadU32(arena + 8u) - region - 16, (kRegionSize - 113u) & ~15u);
    ExpectConsistent(arena);
    EXPECT_EQ(report, (std::array<uint32_t, 7>{0, 0x82019F04u, region, c.kind,
                                                kRegionSize, name, c.kind_text}));
    if (c.kind == 1 || c.kind == 2) {
      EXPECT_EQ(call.r3, kRegionSize);
      EXPECT_EQ(call.r4, 0u);
      EXPECT_EQ(call.r5, 0xFFFFFFFFu);
      EXPECT_EQ(call.r6, c.kind == 1 ? 4096u : 32u);
    } else {
      EXPECT_EQ(call.r3, 0u);
      EXPECT_EQ(call.r4, kRegionSize);
      EXPECT_EQ(call.r5, 0x20801000u);
      EXPECT_EQ(call.r6, kernel::kPageReadWrite);
    }
  }
  EXPECT_EQ(Current(), Slot(0));  // the first arena set up became current
}

TEST_F(ArenaRegionTest, CreateStopsWhenTheMemoryCannotBeObtained) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(Create(1, 0x30000000), "arena 1 could not obtain its 805306368 bytes");
  EXPECT_DEATH(Create(0, 0x30000000), "arena 0 could not obtain");
}

TEST_F(ArenaRegionTest, DestroyPassesCurrentOnAndGivesTheRegionBackOnce) {
  const uint32_t arenas[3] = {Create(0), Create(1), Create(2)};
  uint32_t regions[3];
  for (int i = 0; i < 3; ++i) regions[i] = ReadU32(arenas[i] + 0u);
  ASSERT_EQ(Current(), arenas[0]);

  struct Step {
    int destroy;
    uint32_t current_after;
    const char* service;
  };
  const Step steps[] = {
      {1, arenas[0], "XPhysicalFree"},  // not current: current stays
      {0, arenas[2], "VirtualFree"},    // current: the lowest remaining slot takes over
      {2, 0, "XPhysicalFree"},          // the last one: no current arena
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.destroy);
    ClearCallLog();
    Run(0x82413FD0, arenas[step.destroy]);
    EXPECT_EQ(Slot(static_cast<uint32_t>(step.destroy)), 0u);
    EXPECT_EQ(Current(), step.current_after);
    EXPECT_EQ(CallNames(), std::vector<std::string>{step.service});
    EXPECT_EQ(Last(step.service).r3, regions[step.destroy]);
  }
  // Every region is free again: the same kinds get the same memory.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ReadU32(Create(static_cast<uint32_t>(i)) + 0u), regions[i]) << i;
  }
}

TEST_F(ArenaRegionTest, DestroyTakesThePhysicalKindsFromTheImage) {
  const uint32_t arena = Create(3);
  Fake(0x824A9910, "XPhysicalFree");
  Fake(0x824A9978, "VirtualFree");
  WriteU32(HeapArena::kPhysicalKindAddresses[1], 3);
  ClearCallLog();
  Run(0x82413FD0, arena);
  EXPECT_EQ(CallNames(), std::vector<std::string>{"XPhysicalFree"});
}

// The heap's set-up and shutdown over the real arena creation, release and kernel memory.
TEST_F(ArenaRegionTest, SetUpAndShutdownReturnEveryRegion) {
  Fake(0x82080000, "HeapSizeCallback", [](kit::PPCContext& c, uint8_t* b) {
    kit::StoreU32(b, c.r3.u32 + 4, 0x21000);
    kit::StoreU32(b, c.r3.u32 + 8, 0x17F00);
    kit::StoreU32(b, c.r3.u32 + 12, 0x2000);
  });
  Fake(0x823C8970, "OwnedPairTable::Destroy");
  for (const uint32_t text : HeapSetUpRecord::kArenaNameAddresses) WriteCString(text, "Main");

  std::vector<uint32_t> first_regions;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Run(0x8233E518);
    std::vector<uint32_t> regions;
    for (const uint32_t arena : HeapSetUpRecord::kArenaAddresses) {
      ExpectConsistent(arena);
      regions.push_back(ReadU32(arena + 0u));
    }
    EXPECT_GE(regions[0], kernel::kVirtualMemoryRange.start);
    EXPECT_GE(regions[1], kernel::kPhysical64KbRange.start);
    EXPECT_GE(regions[2], kernel::kPhysical4KbRange.start);
    const uint32_t block = static_cast<uint32_t>(Run(0x82335C38, 100u, 0u));
    EXPECT_EQ(Run(0x82335BE8, block), HeapSetUpRecord::kArenaAddresses[0]);

    Run(0x8233E150);
    for (uint32_t i = 0; i < 4u; ++i) EXPECT_EQ(Slot(i), 0u);
    EXPECT_EQ(Current(), 0u);
    // The regions went back: the next set-up is given the same ones.
    if (round == 0) first_regions = regions;
    else EXPECT_EQ(regions, first_regions);
  }
}

}  // namespace
}  // namespace veskara::guest::testing
