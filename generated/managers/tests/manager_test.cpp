#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "lists/intrusive_list.h"
#include "managers/manager.h"
#include "strings/tests/engine_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;
constexpr uint32_t kReleaseFake = 0x82120000;

class ManagerTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    InstallModelHeap();
    entry_vtable = FakeVtable(kReleaseFake);
    Fake(kReleaseFake + 8, "Release", [this](kit::PPCContext& c, uint8_t*) { released.push_back(c.r3.u32); });
    Fake(kReleaseFake + 4 * 10, "FlagsChanged");
  }

  uint32_t NewManager(bool late = false) {
    const uint32_t manager = Allocate(128u, 16);
    Run(0x823274C0, manager, static_cast<uint8_t>(late));
    return manager;
  }
  // An entry with the given key, holding one reference of its creator unless told otherwise.
  uint32_t NewEntry(uint32_t key, uint32_t count = 1) {
    const uint32_t entry = Allocate(64, 16);
    Run(0x82339378, entry);
    WriteU32(entry, entry_vtable);
    WriteU32(entry + 4, count);
    WriteU32(entry + 16, key);
    return entry;
  }
  uint32_t Table(uint32_t manager) const { return manager + 56u; }
  uint32_t NodeCount(uint32_t manager) const { return ReadU32(Table(manager) + 4u); }
  uint32_t Chained(uint32_t manager) const { return ReadU32(Table(manager) + 8u); }
  uint32_t Vacant(uint32_t manager) const { return ReadU32(Table(manager) + 12u); }
  std::vector<uint32_t> ArrayKeys(uint32_t manager) const {
    std::vector<uint32_t> keys;
    const uint32_t nodes = ReadU32(Table(manager));
    for (uint32_t i = 0; i < NodeCount(manager); ++i) keys.push_back(ReadU32(nodes + 12 * i));
    return keys;
  }
  uint32_t Find(uint32_t manager, uint32_t key) {
    const uint32_t slot = Allocate(4, 4);
    EXPECT_EQ(Run(0x82327868, slot, manager, key), slot);
    return ReadU32(slot);
  }
  void Rebuild(uint32_t manager) { Run(0x82327F00, manager); }
  std::vector<uint32_t> EntryList(uint32_t manager) const {
    std::vector<uint32_t> out;
    for (uint32_t e = ReadU32(manager + 32u); e; e = ReadU32(e + 20)) out.push_back(e);
    return out;
  }

  uint32_t entry_vtable = 0;
  std::vector<uint32_t> released;
};

TEST_F(ManagerTest, ANewManagerHasAVacantSentinelAndFindsNothing) {
  const uint32_t manager = NewManager();
  EXPECT_EQ(ReadU32(manager), 0x8200EFA0u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(manager + 28u)), -600);
  EXPECT_EQ(ReadU32(manager + 8) & 0x180, 0u);
  EXPECT_EQ(ArrayKeys(manager), (std::vector<uint32_t>{0}));
  EXPECT_EQ(ReadU32(ReadU32(Table(manager)) + 4), 0u);
  EXPECT_EQ(BlockSize(ReadU32(Table(manager))), 12u);
  for (uint32_t key : {0u, 1u, 0x80000000u, 0xFFFFFFFFu}) EXPECT_EQ(Find(manager, key), 0u) << key;
  EXPECT_EQ(static_cast<int32_t>(ReadU32(NewManager(true) + 28u)), -200);
  // Both joined the global manager list in construction order.
  EXPECT_EQ(ReadU32(0x826433C8u), manager + 20u);
}

TEST_F(ManagerTest, InsertionsChainUntilTheRebuildMergesThemInOrder) {
  const uint32_t manager = NewManager();
  std::map<uint32_t, uint32_t> entries;
  for (uint32_t key : {5u, 3u, 9u}) {
    entries[key] = NewEntry(key);
    Run(0x82327BB8, manager, entries[key]);
  }
  EXPECT_EQ(Chained(manager), 3u);
  EXPECT_EQ(ArrayKeys(manager), (std::vector<uint32_t>{0}));
  for (const auto& [key, entry] : entries) EXPECT_EQ(Find(manager, key), entry);  // found in chains
  Rebuild(manager);
  EXPECT_EQ(ArrayKeys(manager), (std::vector<uint32_t>{0, 3, 5, 9}));
  EXPECT_EQ(Chained(manager), 0u);
  EXPECT_EQ(Find(manager, 4), 0u);
  for (const auto& [key, entry] : entries) {
    EXPECT_EQ(Find(manager, key), entry);
    EXPECT_EQ(ReadU32(entry + 8) & 0x10, 0x10u);
  }
  EXPECT_EQ(ReadU32(entries[5] + 4), 4u);  // creator, manager, one lookup before and one after
  EXPECT_EQ(EntryList(manager), (std::vector<uint32_t>{entries[5], entries[3], entries[9]}));
  EXPECT_EQ(ReadU32(manager + 48u), 3u);
}

TEST_F(ManagerTest, RemovalVacatesAndTheSameKeyReusesTheNode) {
  const uint32_t manager = NewManager();
  const uint32_t a = NewEntry(7);
  const uint32_t b = NewEntry(8);
  Run(0x82327BB8, manager, a);
  Run(0x82327BB8, manager, b);
  Rebuild(manager);
  Run(0x82327780, manager, a);
  EXPECT_EQ(Vacant(manager), 1u);
  EXPECT_EQ(ReadU32(a + 8) & 0x10, 0u);
  EXPECT_EQ(ReadU32(a + 4), 1u);
  EXPECT_EQ(ReadU32(a + 20), 0u);
  EXPECT_EQ(EntryList(manager), (std::vector<uint32_t>{b}));
  EXPECT_EQ(ReadU32(manager + 40u), b);
  EXPECT_EQ(Find(manager, 7), 0u);
  const uint32_t c = NewEntry(7);
  Run(0x82327B50, manager, c);
  EXPECT_EQ(Vacant(manager), 0u);
  EXPECT_EQ(Chained(manager), 0u);
  EXPECT_EQ(Find(manager, 7), c);
  EXPECT_EQ(EntryList(manager), (std::vector<uint32_t>{c, b}));
}

TEST_F(ManagerTest, ADuplicateKeyIsRefusedButTheEntryIsStillListed) {
  const uint32_t manager = NewManager();
  Fake(0x82249488, "Report");
  const uint32_t first = NewEntry(42);
  const uint32_t second = NewEntry(42);
  Run(0x823361F0, second, 42u, CString("dup"), 0u);
  Run(0x82327BB8, manager, first);
  Run(0x82327BB8, manager, second);
  EXPECT_EQ(CallCount("Report"), 1u);
  // The report: level 4, the image's text, the key and the refused object's name.
  EXPECT_EQ(call_log().back().r3, 4u);
  EXPECT_EQ(call_log().back().r4, 0x8200EFF8u);
  EXPECT_EQ(call_log().back().r5, 42u);
  EXPECT_EQ(ReadCString(static_cast<uint32_t>(call_log().back().r6)), "dup");
  EXPECT_EQ(Find(manager, 42), first);
  EXPECT_EQ(ReadU32(manager + 48u), 2u);
  EXPECT_EQ(ReadU32(second + 8) & 0x10, 0x10u);
  EXPECT_EQ(ReadU32(second + 4), 2u);
  EXPECT_EQ(EntryList(manager), (std::vector<uint32_t>{first, second}));
}

TEST_F(ManagerTest, TheRefusedDuplicateLeavesTheIndexedObjectFindable) {
  Fake(0x82249488, "Report");
  struct Case { const char* name; bool rename; };
  for (const Case c : {Case{"removed", false}, Case{"renamed", true}}) {
    const uint32_t manager = NewManager();
    const uint32_t indexed = NewEntry(42);
    const uint32_t refused = NewEntry(42);
    Run(0x82327BB8, manager, indexed);
    Run(0x82327BB8, manager, refused);
    if (c.rename) {
      Run(0x823361F0, refused, 43u, 0u, 0u);
      Run(0x823279E8, Table(manager), refused, 42u);
      EXPECT_EQ(Find(manager, 43), refused) << c.name;
    } else {
      Run(0x82327780, manager, refused);
    }
    EXPECT_EQ(Vacant(manager), 0u) << c.name;
    EXPECT_EQ(Find(manager, 42), indexed) << c.name;
    Rebuild(manager);
    EXPECT_EQ(Find(manager, 42), indexed) << c.name;
  }
}

TEST_F(ManagerTest, KeyZeroAndDoubleRemovalsNeverMiscountTheRebuild) {
  const uint32_t manager = NewManager();
  const uint32_t zero = NewEntry(0);
  const uint32_t one = NewEntry(1);
  Run(0x82327BB8, manager, zero);  // takes the sentinel's node
  Run(0x82327BB8, manager, one);
  EXPECT_EQ(Find(manager, 0), zero);
  Run(0x82327428, Table(manager), one);
  Run(0x82327428, Table(manager), one);  // already vacant: counted once
  Rebuild(manager);
  EXPECT_EQ(ArrayKeys(manager), (std::vector<uint32_t>{0}));
  EXPECT_EQ(BlockSize(ReadU32(Table(manager))), 12u);
  EXPECT_EQ(Find(manager, 0), zero);
}

TEST_F(ManagerTest, ReleaseAllLeavesAnEmptyManagerThatTakesNewEntries) {
  const uint32_t manager = NewManager();
  const uint32_t a = NewEntry(1, 0);
  const uint32_t kept = NewEntry(2, 1);  // somebody else still holds this one
  Run(0x82327BB8, manager, a);
  Run(0x82327BB8, manager, kept);
  Run(0x82327E68, manager);
  EXPECT_EQ(released, (std::vector<uint32_t>{a}));
  EXPECT_EQ(ReadU32(kept + 4), 1u);
  EXPECT_EQ(ReadU32(manager + 32u), 0u);
  EXPECT_EQ(ReadU32(manager + 40u), 0u);
  EXPECT_EQ(ReadU32(manager + 48u), 0u);
  EXPECT_EQ(Find(manager, 1), 0u);
  EXPECT_EQ(Find(manager, 2), 0u);
  EXPECT_EQ(ReadU32(kept + 8) & 0x10, 0u);
  EXPECT_EQ(ReadU32(kept + 20), 0u);
  EXPECT_EQ(ReadU32(kept + 24), 0u);
  const uint32_t fresh = NewEntry(2);
  Run(0x82327BB8, manager, fresh);
  EXPECT_EQ(EntryList(manager), (std::vector<uint32_t>{fresh}));
  EXPECT_EQ(ReadU32(kept + 20), 0u);
  Rebuild(manager);
  EXPECT_EQ(ArrayKeys(manager), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(Find(manager, 2), fresh);
}

TEST_F(ManagerTest, MembersAreListedUncountedAndFoundByHash) {
  const uint32_t manager = NewManager();
  const uint32_t a = NewEntry(11);
  const uint32_t b = NewEntry(22);
  const uint32_t c = NewEntry(22);
  Run(0x82327668, manager, a);
  Run(0x82327668, manager, b);
  Run(0x823275F0, manager, c);
  EXPECT_EQ(ReadU32(manager + 52u), 3u);
  EXPECT_EQ(ReadU32(a + 4), 1u);
  EXPECT_EQ(ReadU32(c + 8) & 0x10, 0x10u);
  const uint32_t slot = Allocate(4);
  Run(0x82327C20, slot, manager, 22u);
  EXPECT_EQ(ReadU32(slot), c);  // the first in list order
  EXPECT_EQ(ReadU32(c + 4), 2u);
  Run(0x823276E0, manager, c);
  Run(0x82327C20, slot, manager, 22u);
  EXPECT_EQ(ReadU32(slot), b);
  EXPECT_EQ(ReadU32(c + 8) & 0x10, 0u);
  EXPECT_EQ(ReadU32(c + 56), 0u);
  Run(0x823276E0, manager, b);
  Run(0x823276E0, manager, a);
  EXPECT_EQ(ReadU32(manager + 36u), 0u);
  EXPECT_EQ(ReadU32(manager + 44u), 0u);
  Run(0x82327C20, slot, manager, 11u);
  EXPECT_EQ(ReadU32(slot), 0u);
}

TEST_F(ManagerTest, DestroyFreesTheNodeArrayAndTheManagerWhenAsked) {
  const size_t blocks = LiveBlocks();
  const uint32_t manager = static_cast<uint32_t>(Run(0x82335C38, 128u, 0u));
  Run(0x823274C0, manager, 0u);
  EXPECT_EQ(Run(0x82327A70, manager, 1u), manager);
  EXPECT_EQ(LiveBlocks(), blocks);
  EXPECT_EQ(kit::runtime::FunctionName(0x823274C0), "Manager::Manager");
}

// Random insertions, removals, re-keyings and rebuilds against a map of the keys.
TEST_F(ManagerTest, RandomKeyTableOperationsAgreeWithAModel) {
  const uint32_t manager = NewManager();
  std::mt19937 random(99);
  std::map<uint32_t, uint32_t> model;  // key -> entry
  for (int step = 0; step < 1500; ++step) {
    const uint32_t key = 1 + random() % 200;
    switch (random() % 5) {
      case 0:
      case 1:
        if (!model.count(key)) {
          model[key] = NewEntry(key);
          Run(0x82327BB8, manager, model[key]);
        }
        break;
      case 2:
        if (model.count(key)) {
          Run(0x82327780, manager, model[key]);
          model.erase(key);
        }
        break;
      case 3:
        if (model.count(key)) {
          const uint32_t moved = 1 + random() % 200;
          if (!model.count(moved)) {
            const uint32_t entry = model[key];
            WriteU32(entry + 16, moved);
            Run(0x823279E8, Table(manager), entry, key);
            model.erase(key);
            model[moved] = entry;
          }
        }
        break;
      case 4:
        Rebuild(manager);
        break;
    }
    if (step % 50 == 0) {
      for (uint32_t k = 0; k <= 201; ++k) {
        const uint32_t found = Find(manager, k);
        ASSERT_EQ(found, model.count(k) ? model[k] : 0u) << "step " << step << " key " << k;
      }
    }
  }
  Rebuild(manager);
  std::vector<uint32_t> expected{0};
  for (const auto& [key, entry] : model) expected.push_back(key);
  EXPECT_EQ(ArrayKeys(manager), expected);
}

}  // namespace
}  // namespace veskara::guest

namespace veskara::guest {
namespace {

TEST_F(ManagerTest, ADestroyedManagerLeavesTheGlobalListItsNeighboursStayLinked) {
  const uint32_t first = NewManager();
  const uint32_t middle = NewManager();
  const uint32_t last = NewManager();
  Run(0x823275A8, middle);
  EXPECT_EQ(ReadU32(first + 24), last + 20) << "the neighbours link to each other";
  EXPECT_EQ(ReadU32(last + 20), first + 20);
  std::vector<uint32_t> listed;
  for (uint32_t node = ReadU32(0x826433C8u); node != 0; node = ReadU32(node + 4)) listed.push_back(node - 20);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), middle), 0);
  EXPECT_EQ(ReadU32(0x826433CCu), last + 20);
}

TEST_F(ManagerTest, TheBaseRegistersItsFlagsWordAsAMember) {
  const uint32_t table = Allocate(16);
  WriteU32(0x8263FCC8, table);
  std::vector<uint32_t> args;
  Fake(0x82380E90, "AddRecord", [&](kit::PPCContext& c, uint8_t*) {
    args = {c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32, c.r8.u32, c.r9.u32};
  });
  Run(0x82327F50);
  EXPECT_EQ(CallCount("AddRecord"), 1u);
  EXPECT_EQ(args, (std::vector<uint32_t>{table, 0x8200F040, 0x823F33E8, 0x82336000, 1, 0x8200F04C, 0}));
}

}  // namespace
}  // namespace veskara::guest
