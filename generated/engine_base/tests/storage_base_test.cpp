// The storage base of the save storage, the eight-reference manager and the heap record.

#include <string>
#include <vector>

#include "engine_base/storage_base.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class StorageBaseTest : public kit::testing::GuestTest {
 protected:
  StorageBaseTest() {
    Fake(0x823274C0, "Manager::Manager");
    Fake(0x823275A8, "Manager::~Manager");
    Fake(0x823361F0, "EngineObject::SetName");
    Fake(0x82335DC8, "Heap::Free");
    WriteVtable(0x82740000, {0, 0x82740100, 0x82740104});
    Fake(0x82740100, "Held::Destroy");
    Fake(0x82740104, "Counted::Release", [this](kit::PPCContext& c, uint8_t*) { released.push_back(c.r3.u32); });
  }
  uint32_t Counted() {
    const uint32_t o = Allocate(16);
    WriteU32(o, 0x82740000);
    WriteU32(o + 4, 1);
    return o;
  }
  std::vector<uint32_t> released;
};

TEST_F(StorageBaseTest, ConstructionAndDestruction) {
  const uint32_t o = Allocate(200);
  WriteU32(o + 8, 0xFF);
  WriteU32(0x82559E3C, 0x82001234);
  Run(0x8234BB50, o);
  EXPECT_EQ(ReadU32(o), 0x82010D88u);
  EXPECT_EQ(ReadU32(o + 132), 1u);
  EXPECT_EQ(kit::LoadU8(base, o + 196), 1u);
  EXPECT_EQ(ReadU32(o + 8), 0x7Fu);
  EXPECT_EQ(call_log()[1].r5, 0x82001234u) << "named by the word at 0x82559E3C";
  const uint32_t counted = Counted();
  WriteU32(o + 128, counted);
  WriteU8(o + 160, 1);
  ClearCallLog();
  Run(0x8234BC90, o, 1u);
  EXPECT_EQ(released, std::vector<uint32_t>{counted});
  EXPECT_EQ(ReadU32(o + 128), 0u);
  EXPECT_EQ(kit::LoadU8(base, o + 160), 0u);
  EXPECT_EQ(CallNames().back(), "Heap::Free");
}

TEST_F(StorageBaseTest, ReplacingTheHeldObjectDestroysTheOldOne) {
  const uint32_t o = Allocate(200), old = Counted(), fresh = Counted();
  Run(0x8234BA80, o, 0u);
  EXPECT_TRUE(CallNames().empty()) << "nothing held, nothing destroyed";
  WriteU32(o + 144, old);
  Run(0x8234BA80, o, fresh);
  EXPECT_EQ(CallNames(), std::vector<std::string>{"Held::Destroy"});
  EXPECT_EQ(call_log()[0].r3, old);
  EXPECT_EQ(call_log()[0].r4, 1u);
  EXPECT_EQ(Run(0x8234BAD8, o), fresh);
}

TEST_F(StorageBaseTest, TheEightReferenceManagerReleasesFromTheLastSlot) {
  const uint32_t o = Allocate(160);
  std::vector<uint32_t> held;
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t c = i == 3 ? 0 : Counted();
    WriteU32(o + 128 + 4 * i, c);
    if (c) held.insert(held.begin(), c);
  }
  Run(0x8234BCF8, o);
  EXPECT_EQ(released, held);
  EXPECT_EQ(ReadU32(o), 0x82010E18u);
}

TEST_F(StorageBaseTest, TheHeapRecordIsSetUpAndTornDown) {
  const uint32_t heap = 0x82643380;
  WriteU32(heap + 80, 7);
  WriteU32(heap + 92, 3);
  WriteU32(0x8263FE04, 0);
  Fake(0x8233E518, "Heap::SetUpArenas");
  Fake(0x82080028, "HeapConfig::SetNames");
  Run(0x82349028, heap);
  EXPECT_EQ(ReadU32(heap + 80), 0u);
  EXPECT_EQ(ReadU32(heap + 92), 0u);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Heap::SetUpArenas", "HeapConfig::SetNames"}));
  WriteU32(0x8263FE04, 0x50000000);
  ClearCallLog();
  Run(0x82349028, heap);
  EXPECT_EQ(CallNames(), std::vector<std::string>{"HeapConfig::SetNames"}) << "arenas that exist are kept";
  Fake(0x82149C98, "NodeList::FreeAll");
  Fake(0x8233E150, "Heap::ReleasePools");
  ClearCallLog();
  Run(0x823490B0, heap);
  std::vector<uint64_t> lists;
  for (const auto& call : call_log()) {
    if (call.name == "NodeList::FreeAll") lists.push_back(call.r3 - heap);
  }
  EXPECT_EQ(lists, (std::vector<uint64_t>{84, 96, 108, 108, 96, 84}));
  EXPECT_EQ(call_log()[3].name, "Heap::ReleasePools");
}

}  // namespace
}  // namespace veskara::guest
