#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "object_model/tests/fake_heap.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class StateMachineTest : public testing::HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    WriteVtable(kHandlerVtable, {0x82500000, 0, 0, 0, 0x82500010});
    Fake(0x82500000, "handler destroy", [this](kit::PPCContext& c, uint8_t*) { destroyed.push_back(c.r4.u32); });
    Fake(0x82500010, "handler phase", [this](kit::PPCContext& c, uint8_t* b) {
      phases.push_back({c.r3.u32, c.r4.u32, kit::LoadU32(b, machine + 4)});
    });
    WriteVtable(kListVtable, {0, 0, 0x82500020});
    Fake(0x82500020, "list release");
  }

  // A machine as the constructor leaves it, its list in the slot +20 holding `nodes`.
  void MakeMachine(std::initializer_list<std::pair<uint32_t, uint32_t>> nodes) {
    machine = Allocate(24);
    list = Allocate(16);
    WriteWords(list, {kListVtable, 1, 0, 4});
    uint32_t* link = &first;
    first = 0;
    uint32_t previous = 0;
    for (auto [id, handler] : nodes) {
      const uint32_t node = Allocate(16);
      WriteWords(node, {0, id, handler, 0});
      if (previous) WriteU32(previous, node);
      else *link = node;
      previous = node;
    }
    WriteU32(list + 8, first);
    WriteWords(machine, {0x82032610, 0, 0xFFFFFFFF, 0, 0, list});
  }
  uint32_t Handler() {
    const uint32_t handler = Allocate(8);
    WriteU32(handler, kHandlerVtable);
    return handler;
  }

  struct Phase {
    uint32_t handler, code, flags_during;
    bool operator==(const Phase&) const = default;
  };
  static constexpr uint32_t kHandlerVtable = 0x82600000;
  static constexpr uint32_t kListVtable = 0x82600100;
  uint32_t machine = 0, list = 0, first = 0;
  std::vector<Phase> phases;
  std::vector<uint32_t> destroyed;
};

TEST_F(StateMachineTest, ConstructorMakesAnEmptyListAndKeepsOneReferenceToIt) {
  const uint32_t m = Allocate(24);
  WriteWords(m, {0, 7, 7, 7, 7, 0});
  Run(0x820909F8, m);
  EXPECT_EQ(ReadU32(m), 0x82032610u);
  EXPECT_EQ(ReadU32(m + 4), 0u);
  EXPECT_EQ(ReadU32(m + 8), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(m + 12), 0u);
  EXPECT_EQ(ReadU32(m + 16), 0u);
  const uint32_t l = ReadU32(m + 20);
  ASSERT_NE(l, 0u);
  EXPECT_EQ(alloc_sizes, std::vector<uint32_t>{16});
  EXPECT_EQ(ReadU32(l), 0x82032628u);
  EXPECT_EQ(ReadU32(l + 4), 1u);
  EXPECT_EQ(ReadU32(l + 8), 0u);
  EXPECT_EQ(ReadU32(l + 12), 4u);
}

TEST_F(StateMachineTest, ConstructorWithoutMemoryLeavesNoList) {
  fail_allocations = true;
  const uint32_t m = Allocate(24);
  Run(0x820909F8, m);
  EXPECT_EQ(ReadU32(m + 20), 0u);
  WriteU32(m + 8, 2);
  Run(0x82090840, m);  // a switch finds no state
  EXPECT_EQ(ReadU32(m + 12), 0u);
  EXPECT_EQ(ReadU32(m + 8), 0xFFFFFFFFu);
}

TEST_F(StateMachineTest, RunsEnterOnceThenUpdateOnEveryRun) {
  const uint32_t a = Handler();
  const uint32_t b = Handler();
  MakeMachine({{1, a}, {3, b}});
  WriteU32(machine + 8, 3);
  Run(0x82090840, machine);  // switch
  EXPECT_EQ(ReadU32(machine + 12), ReadU32(first));  // the second node
  EXPECT_EQ(ReadU32(machine + 8), 0xFFFFFFFFu);
  EXPECT_TRUE(phases.empty());
  for (int i = 0; i < 3; ++i) Run(0x82090940, machine);
  EXPECT_EQ(phases, (std::vector<Phase>{{b, 1, 0x08}, {b, 2, 0x11}, {b, 2, 0x13}}));
  EXPECT_EQ(ReadU32(machine + 4), 0x03u);
  // Switching away exits the running state, then the new one enters with clean flags.
  phases.clear();
  WriteU32(machine + 8, 1);
  Run(0x82090840, machine);
  EXPECT_EQ(phases, (std::vector<Phase>{{b, 3, 0x23}}));
  EXPECT_EQ(ReadU32(machine + 16), ReadU32(first));  // previous: the old node
  EXPECT_EQ(ReadU32(machine + 12), first);
  EXPECT_EQ(ReadU32(machine + 4), 0u);
  Run(0x82090940, machine);
  EXPECT_EQ(phases.back(), (Phase{a, 1, 0x08}));
}

TEST_F(StateMachineTest, AnExitedStateRunsNoMore) {
  const uint32_t a = Handler();
  MakeMachine({{5, a}});
  WriteU32(machine + 8, 5);
  Run(0x82090840, machine);
  Run(0x82090940, machine);
  Run(0x820908D0, machine);  // exit
  Run(0x820908D0, machine);  // the exit phase runs again when asked
  EXPECT_EQ(ReadU32(machine + 4), 0x05u);
  phases.clear();
  Run(0x82090940, machine);
  EXPECT_TRUE(phases.empty());
}

TEST_F(StateMachineTest, SwitchWithoutAPendingIdOrToAnUnknownId) {
  const uint32_t a = Handler();
  MakeMachine({{5, a}});
  Run(0x82090840, machine);  // nothing pending
  EXPECT_TRUE(phases.empty());
  WriteU32(machine + 8, 5);
  Run(0x82090840, machine);
  Run(0x82090940, machine);
  phases.clear();
  WriteU32(machine + 8, 9);  // no node carries it
  Run(0x82090840, machine);
  EXPECT_EQ(phases, (std::vector<Phase>{{a, 3, 0x21}}));
  EXPECT_EQ(ReadU32(machine + 12), 0u);
  EXPECT_EQ(ReadU32(machine + 4), 0x05u);  // the flags stay
  phases.clear();
  Run(0x82090940, machine);
  EXPECT_TRUE(phases.empty());
}

TEST_F(StateMachineTest, TakeStateListSwapsListsKeepingCounts) {
  MakeMachine({});
  const uint32_t other = Allocate(16);
  WriteWords(other, {kListVtable, 1, 0, 4});
  const uint32_t slot = Allocate(4);
  WriteU32(slot, other);
  WriteU32(list + 4, 2);  // someone else holds the old list too
  Run(0x820901A0, machine, slot);
  EXPECT_EQ(ReadU32(machine + 20), other);
  EXPECT_EQ(ReadU32(other + 4), 1u);
  EXPECT_EQ(ReadU32(slot), 0u);
  EXPECT_EQ(ReadU32(list + 4), 1u);
  EXPECT_EQ(CallCount("list release"), 0u);
  Run(0x820901A0, machine, slot);  // an empty slot releases the last reference
  EXPECT_EQ(ReadU32(machine + 20), 0u);
  EXPECT_EQ(CallNames(), Names{"list release"});
}

TEST_F(StateMachineTest, RemoveUnlinksAndDestroysOwnedNodes) {
  const uint32_t a = Handler();
  const uint32_t b = Handler();
  MakeMachine({{1, a}, {2, b}, {3, 0}});
  const uint32_t second = ReadU32(first);
  const uint32_t third = ReadU32(second);
  WriteU32(second + 12, 1);  // owned
  Run(0x82090B58, list, second);
  EXPECT_EQ(ReadU32(first), third);
  EXPECT_EQ(ReadU32(second), 0u);
  EXPECT_EQ(destroyed, std::vector<uint32_t>{1});
  EXPECT_EQ(call_log()[0].r3, b);
  EXPECT_EQ(ReadU32(second + 8), 0u);
  EXPECT_EQ(ReadU32(second + 12), 0u);
  EXPECT_EQ(freed, std::vector<uint32_t>{second});
  Run(0x82090B58, list, first);  // not owned: only unlinked
  EXPECT_EQ(ReadU32(list + 8), third);
  EXPECT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(freed.size(), 1u);
  WriteU32(third + 12, 1);  // owned without a handler
  Run(0x82090B58, list, third);
  EXPECT_EQ(ReadU32(list + 8), 0u);
  EXPECT_EQ(freed, (std::vector<uint32_t>{second, third}));
  Run(0x82090B58, list, second);  // no longer in the list: nothing happens
  EXPECT_EQ(freed.size(), 2u);
}

TEST_F(StateMachineTest, DestructorsReleaseTheListAndFreeOnlyWithBitZero) {
  struct Case {
    uint32_t routine;
    uint32_t flags;
    uint32_t machine_flags;
    bool freed;
  };
  for (const Case c : {Case{0x82090C38, 1, 0, true}, Case{0x82090C38, 0, 0, false}, Case{0x82090150, 1, 0x80, true},
                       Case{0x82090098, 0, 0x81, false}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.routine << " " << c.flags);
    MakeMachine({});
    WriteU32(machine + 4, c.machine_flags);
    freed.clear();
    ClearCallLog();
    Run(c.routine, machine, c.flags);
    EXPECT_EQ(ReadU32(machine), 0x82032620u);
    EXPECT_EQ(ReadU32(machine + 20), 0u);
    EXPECT_EQ(ReadU32(machine + 4) & 0x80, 0u);
    EXPECT_EQ(CallCount("list release"), 1u);
    EXPECT_EQ(freed, c.freed ? std::vector<uint32_t>{machine} : std::vector<uint32_t>{});
  }
}

TEST_F(StateMachineTest, ListDestructorRemovesEveryNode) {
  const uint32_t a = Handler();
  MakeMachine({{1, a}, {2, 0}});
  WriteU32(first + 12, 1);
  Run(0x82090AD0, list, 1u);
  EXPECT_EQ(ReadU32(list + 8), 0u);
  EXPECT_EQ(ReadU32(list), 0x820323A4u);
  EXPECT_EQ(destroyed, std::vector<uint32_t>{1});
  EXPECT_EQ(freed, (std::vector<uint32_t>{first, list}));
}

TEST_F(StateMachineTest, GetTypeEntries) {
  EXPECT_EQ(Run(0x82090CA8), 0x820317E4u);
  EXPECT_EQ(Run(0x82090088), 0x8202E670u);
}

}  // namespace
}  // namespace veskara::guest
