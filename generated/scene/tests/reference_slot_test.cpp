// Counted reference slots and the render view's held references.
#include <string>
#include <vector>

#include "strings/tests/engine_test.h"

namespace veskara::testing {
namespace {

constexpr uint32_t kAssign = 0x8232EAC0, kAssignWidgets = 0x822D8EE8;
constexpr uint32_t kAppendHeld = 0x82333218, kGetHeld = 0x82330198;
constexpr uint32_t kDestroy = 0x82120008;  // slot 2 of the test objects' vtable

class ReferenceSlotTest : public EngineTest {
 protected:
  void SetUp() override {
    InstallModelHeap();
    vtable_ = FakeVtable(0x82120000);
    Fake(kDestroy, "destroy", [this](kit::PPCContext& c, uint8_t*) {
      destroyed.push_back({c.r3.u32, c.r4.s32, ReadU32(slot_)});
    });
  }
  uint32_t Object(int32_t count) {
    const uint32_t object = Allocate(16, 16);
    WriteU32(object, vtable_);
    WriteU32(object + 4, static_cast<uint32_t>(count));
    return object;
  }
  struct Destroyed {
    uint32_t object;
    int32_t count;
    uint32_t slot_then;  // what the slot named while the object died
    bool operator==(const Destroyed&) const = default;
  };
  std::vector<Destroyed> destroyed;
  uint32_t slot_ = 0;
  uint32_t vtable_ = 0;
};

TEST_F(ReferenceSlotTest, AssignReleasesTheOldObjectFirstAndNeverKillsTheOneItKeeps) {
  for (const uint32_t routine : {kAssign, kAssignWidgets}) {
    const uint32_t x = Object(0), y = Object(0);
    struct Case {
      const char* what;
      uint32_t held;
      int32_t held_count;
      uint32_t assigned;
      int32_t assigned_count;
      int32_t held_after;
      int32_t assigned_after;
      bool held_dies;
    };
    const Case cases[] = {
        {"empty slot takes X", 0, 0, x, 0, 0, 1, false},
        {"shared X dropped", x, 2, 0, 0, 1, 0, false},
        {"last reference to X dropped", x, 1, 0, 0, 0, 0, true},
        {"X replaced by Y", x, 1, y, 0, 0, 1, true},
        {"X assigned onto itself", x, 1, x, 1, 1, 1, false},
        {"empty slot stays empty", 0, 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      destroyed.clear();
      slot_ = Allocate(4);
      WriteU32(slot_, c.held);
      WriteU32(x + 4, 0);
      WriteU32(y + 4, 0);
      if (c.held) WriteU32(c.held + 4, static_cast<uint32_t>(c.held_count));
      if (c.assigned) WriteU32(c.assigned + 4, static_cast<uint32_t>(c.assigned_count));
      Run(routine, slot_, c.assigned);
      EXPECT_EQ(ReadU32(slot_), c.assigned);
      if (c.held) {
        EXPECT_EQ(static_cast<int32_t>(ReadU32(c.held + 4)), c.held_after);
      }
      if (c.assigned) {
        EXPECT_EQ(static_cast<int32_t>(ReadU32(c.assigned + 4)), c.assigned_after);
      }
      const std::vector<Destroyed> expected =
          c.held_dies ? std::vector<Destroyed>{{c.held, 0, c.held}} : std::vector<Destroyed>{};
      EXPECT_EQ(destroyed, expected);
    }
  }
}

class HeldReferenceTest : public ReferenceSlotTest {
 protected:
  void SetUp() override {
    ReferenceSlotTest::SetUp();
    view_ = Allocate(4000, 16);
    // The view's held list: a reference vector at +3596 {vtable, capacity, step, count, data}.
    Fake(0x8231D3A8, "RefPtrVector::Resize", [this](kit::PPCContext& c, uint8_t*) {
      const uint32_t list = c.r3.u32, count = c.r4.u32;
      if (fail_resize) return;
      const uint32_t data = Allocate(4 * count);
      for (uint32_t i = 0; i < ReadU32(list + 12); ++i) WriteU32(data + 4 * i, ReadU32(ReadU32(list + 16) + 4 * i));
      WriteU32(list + 4, count);
      WriteU32(list + 12, count);
      WriteU32(list + 16, data);
    });
  }
  uint32_t view_ = 0;
  bool fail_resize = false;
};

TEST_F(HeldReferenceTest, AppendCopiesTheSourceSlotAndAnEmptySourceAppendsAnEmptyElement) {
  const uint32_t x = Object(1);
  const uint32_t source = Allocate(4);
  WriteU32(source, x);
  Run(kAppendHeld, view_, source);
  EXPECT_EQ(ReadU32(view_ + 3608), 1u);
  EXPECT_EQ(ReadU32(ReadU32(view_ + 3612)), x);
  EXPECT_EQ(ReadU32(x + 4), 2u);
  EXPECT_EQ(ReadU32(source), x);
  WriteU32(source, 0);
  Run(kAppendHeld, view_, source);
  EXPECT_EQ(ReadU32(view_ + 3608), 2u);
  EXPECT_EQ(ReadU32(ReadU32(view_ + 3612) + 4), 0u);
  EXPECT_EQ(ReadU32(ReadU32(view_ + 3612)), x);
}

TEST_F(HeldReferenceTest, AppendWithoutMemoryLeavesTheListAndTheCountsAlone) {
  fail_resize = true;
  const uint32_t x = Object(1);
  const uint32_t source = Allocate(4);
  WriteU32(source, x);
  Run(kAppendHeld, view_, source);
  EXPECT_EQ(ReadU32(view_ + 3608), 0u);
  EXPECT_EQ(ReadU32(x + 4), 1u);
}

TEST_F(HeldReferenceTest, GetFillsAFreshSlotAndAddsAReference) {
  const uint32_t x = Object(1);
  const uint32_t data = Allocate(8);
  WriteWords(data, {x, 0});
  WriteWords(view_ + 3596, {0, 2, 0, 2, data});
  const uint32_t out = Allocate(4);
  for (const auto& [index, expected, count] :
       std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{{0, x, 2}, {1, 0, 2}, {2, 0, 2}, {0xFFFFFFFF, 0, 2}}) {
    WriteU32(out, 0xDEAD0000);
    EXPECT_EQ(Run(kGetHeld, out, view_, index), out);
    EXPECT_EQ(ReadU32(out), expected) << index;
    if (expected == x) {
      EXPECT_EQ(ReadU32(x + 4), count);
    }
  }
  EXPECT_EQ(ReadU32(x + 4), 2u) << "only the one element that names X adds to its count";
}

}  // namespace
}  // namespace veskara::testing
