// The scene object's record, its child lists, state setter and searches.

#include "scene_test_support.h"

namespace veskara::guest::testing {
namespace {

using SceneObjectTest = SceneTest;

TEST_F(SceneObjectTest, ANewObjectStartsOutsideTheTree) {
  WriteF32(0x82001ED0, 1.5f);
  WriteF32(0x82000734, 0.25f);
  const uint32_t o = Make("o");
  EXPECT_EQ(State(o), 0xC1u);
  EXPECT_EQ(ReadU32(o + 8), 0xF000DB89u);
  EXPECT_EQ(ReadU32(o + 16), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(o + 96), 4u);
  EXPECT_EQ(ReadF32(o + 40), 1.5f);
  EXPECT_EQ(ReadF32(o + 44), 0.25f);
  EXPECT_EQ(ReadF32(o + 88), 0.25f);
  for (const uint32_t offset : {20u, 28u, 32u, 64u, 68u, 72u, 76u, 80u, 84u, 104u}) EXPECT_EQ(ReadU32(o + offset), 0u) << offset;
}

TEST_F(SceneObjectTest, AppendAndDetachKeepTheSiblingChainAndTheReferences) {
  const uint32_t p = Make("p"), a = Make("a"), b = Make("b"), c = Make("c");
  WriteU32(p + 36, ReadU32(p + 36) | 0x400 | 0x800);
  for (const uint32_t child : {a, b, c}) Append(p, child);
  EXPECT_EQ(ReadU32(p + 68), a);
  EXPECT_EQ(ReadU32(p + 72), c);
  EXPECT_EQ(ReadU32(a + 80), b);
  EXPECT_EQ(ReadU32(b + 76), a);
  EXPECT_EQ(ReadU32(c + 80), 0u);
  EXPECT_EQ(Count(b), 1u);
  EXPECT_EQ(State(b) & 0x20000, 0x20000u);
  EXPECT_EQ(events, (std::vector<std::string>{"added p", "added p", "added p"}));

  uint32_t parent_during_call = 0;
  Fake(kChildGone, "child removed", [&](kit::PPCContext& ctx2, uint8_t*) { parent_during_call = ReadU32(ctx2.r4.u32 + 64); });
  WriteU32(b + 4, 2);  // the caller's own reference and the parent's
  Run(0x823376E8, b);
  EXPECT_EQ(parent_during_call, p);
  EXPECT_EQ(ReadU32(a + 80), c);
  EXPECT_EQ(ReadU32(c + 76), a);
  EXPECT_EQ(Count(b), 1u);
  EXPECT_EQ(State(b) & 0x20000, 0u);
  for (const uint32_t offset : {64u, 76u, 80u}) EXPECT_EQ(ReadU32(b + offset), 0u);
  WriteU32(a + 4, 2);
  Run(0x823376E8, a);
  EXPECT_EQ(ReadU32(p + 68), c);
  EXPECT_EQ(ReadU32(p + 72), c);
  EXPECT_EQ(CallCount("child removed"), 2u);
}

TEST_F(SceneObjectTest, InsertAfterPlacesTheChild) {
  struct Case {
    const char* after;  // "parent", "x" (first child), "stranger"
    std::vector<std::string> order;
  };
  const Case cases[] = {{"parent", {"n", "x", "y"}}, {"x", {"x", "n", "y"}}, {"stranger", {"x", "y", "n"}}};
  for (const Case& k : cases) {
    names.clear();
    const uint32_t p = Make("p"), x = Make("x"), y = Make("y"), n = Make("n"), s = Make("stranger");
    Append(p, x);
    Append(p, y);
    const std::string after = k.after;
    Run(0x823375D8, p, n, after == "parent" ? p : after == "x" ? x : s);
    std::vector<std::string> order;
    uint32_t last = 0;
    for (uint32_t o = ReadU32(p + 68); o != 0; o = ReadU32(o + 80)) {
      EXPECT_EQ(ReadU32(o + 76), last);
      order.push_back(Name(o));
      last = o;
    }
    EXPECT_EQ(order, k.order) << k.after;
    EXPECT_EQ(ReadU32(p + 72), last) << k.after;
    EXPECT_EQ(ReadU32(n + 64), p);
  }
}

TEST_F(SceneObjectTest, StateSetterTakesOnlyTheReflectedBits) {
  const uint32_t o = Make("o");
  WriteU32(o + 36, 0x1 | 0x2 | 0x4 | 0x10 | 0x40 | 0x80 | 0x10000 | 0x20000);
  Run(0x82336608, o, 0x8u | 0x200u);
  EXPECT_EQ(State(o), 0x1u | 0x2u | 0x4u | 0x8u | 0x20000u);
}

TEST_F(SceneObjectTest, SearchByHashIsDepthFirstAndSkipsDeactivatedSubtrees) {
  const uint32_t root = Make("root"), a = Make("a"), a1 = Make("a1"), b = Make("b"), b1 = Make("b1");
  Append(root, a);
  Append(root, b);
  Append(a, a1);
  Append(b, b1);
  WriteU32(a1 + 16, 77);
  WriteU32(b1 + 16, 77);
  WriteU32(root + 16, 77);
  const uint32_t slot = Allocate(4);
  Run(0x8233A5F0, slot, root, 77u);
  EXPECT_EQ(ReadU32(slot), a1);
  EXPECT_EQ(Count(a1), 2u) << "the slot holds a reference";
  WriteU32(a + 36, State(a) | 0x4);
  Run(0x8233A5F0, slot, root, 77u);
  EXPECT_EQ(ReadU32(slot), b1);
  Run(0x8233A5F0, slot, root, 5u);
  EXPECT_EQ(ReadU32(slot), 0u);
  Run(0x8233A5F0, slot, b1, 77u);
  EXPECT_EQ(ReadU32(slot), 0u) << "the object itself is no candidate";
}

TEST_F(SceneObjectTest, StateChangesReachTheHandleTableMirror) {
  const uint32_t table = Allocate(16 * 4);
  WriteU32(kHandleTableGlobal, table);
  const uint32_t p = Make("p"), c = Make("c");
  WriteU32(c + 32, 2);
  Append(p, c);
  EXPECT_EQ(ReadU32(table + 32 + 8), State(c));
  Run(0x82337100, c);
  EXPECT_EQ(ReadU32(table + 32 + 8) & 0x4, 0x4u);
}

}  // namespace
}  // namespace veskara::guest::testing
