// The per-frame update walks in both forms, the pass-light walk and the transform update.

#include <functional>

#include "kit/testing/log_capture.h"
#include "scene_test_support.h"

namespace veskara::guest::testing {
namespace {

class SceneWalksTest : public SceneTest {
 protected:
  // Lays the handle table out in pre-order from the root and gives every object its entry.
  void BuildHandles(uint32_t root) {
    std::vector<uint32_t> order;
    const std::function<void(uint32_t)> visit = [&](uint32_t o) {
      order.push_back(o);
      for (uint32_t c = ReadU32(o + 68); c != 0; c = ReadU32(c + 80)) visit(c);
    };
    visit(root);
    const uint32_t table = Allocate(16 * static_cast<uint32_t>(order.size() + 1));
    WriteU32(kHandleTableGlobal, table);
    for (uint32_t i = 0; i < order.size(); ++i) {
      const uint32_t o = order[i];
      WriteU32(o + 32, i + 1);
    }
    const std::function<uint32_t(uint32_t)> span = [&](uint32_t o) {
      uint32_t n = 1;
      for (uint32_t c = ReadU32(o + 68); c != 0; c = ReadU32(c + 80)) n += span(c);
      return n;
    };
    for (uint32_t i = 0; i < order.size(); ++i) {
      const uint32_t entry = table + 16 * (i + 1);
      WriteWords(entry, {span(order[i]) * 8, ReadU32(order[i] + 8), State(order[i]), order[i]});
    }
  }
  void SetFlags(uint32_t o, uint32_t flags) { WriteU32(o + 8, flags); }
  void SetState(uint32_t o, uint32_t state) { WriteU32(o + 36, state); }
};

TEST_F(SceneWalksTest, BothUpdateFormsVisitInTheSameOrder) {
  const uint32_t root = Make("root"), a = Make("a"), a1 = Make("a1"), a2 = Make("a2"), b = Make("b"),
                 b1 = Make("b1"), c = Make("c"), c1 = Make("c1");
  Append(root, a);
  Append(root, b);
  Append(root, c);
  Append(a, a1);
  Append(a, a2);
  Append(b, b1);
  Append(c, c1);
  for (const uint32_t o : {root, a, a1, a2, b, b1, c, c1}) SetFlags(o, 0x201);
  SetState(a, 0x40 | 0x10);   // descends, post-children update
  SetState(b, 0x10);          // does not descend
  SetFlags(c, 0x200);         // lacks the mask bit: skipped with its subtree
  SetState(root, 0x40);
  const std::vector<std::string> expected = {"update root", "update a", "update a1", "update a2", "post a", "update b",
                                             "post b"};
  Run(0x82336870, root, 1u);
  EXPECT_EQ(events, expected);
  events.clear();
  BuildHandles(root);
  Run(0x823366C0, root, 1u);
  EXPECT_EQ(events, expected);
}

TEST_F(SceneWalksTest, RateFactorsMultiplyDownTheTree) {
  const uint32_t root = Make("root"), a = Make("a"), a1 = Make("a1");
  Append(root, a);
  Append(a, a1);
  for (const uint32_t o : {root, a, a1}) {
    SetFlags(o, 0x1);
    SetState(o, 0x40);
  }
  WriteF32(root + 44, 2.0f);
  WriteF32(a + 40, 0.5f);
  WriteF32(a1 + 40, 3.0f);
  Run(0x82336870, root, 1u);
  EXPECT_EQ(ReadF32(a + 44), 1.0f);
  EXPECT_EQ(ReadF32(a1 + 44), 3.0f);
}

TEST_F(SceneWalksTest, AChainDeeperThanTheConsolesStackIsWalkedWhole) {
  kit::testing::LogCapture capture("core");
  std::vector<uint32_t> chain;
  for (int i = 0; i < 50; ++i) {
    chain.push_back(Make("n" + std::to_string(i)));
    SetFlags(chain.back(), 0x1);
    SetState(chain.back(), 0x40 | 0x10);
    if (i > 0) Append(chain[i - 1], chain[i]);
  }
  BuildHandles(chain[0]);
  Run(0x823366C0, chain[0], 1u);
  ASSERT_EQ(events.size(), 50u);
  EXPECT_EQ(events.front(), "post n49");
  EXPECT_EQ(events.back(), "post n0");
  EXPECT_TRUE(capture.Contains("[scene] More than 35 nested objects"));
}

TEST_F(SceneWalksTest, PassLightWalkSkipsInnerTestsAndRestoresTheInsideMask) {
  const uint32_t lights = Allocate(256 * 2);
  WriteU32(0x82643B40, 2);
  WriteU32(0x82643B44, lights);
  WriteU32(0x8267A14C, 0x100);
  const uint32_t p = Make("p"), c = Make("c");
  Append(p, c);
  for (const uint32_t o : {p, c}) {
    SetFlags(o, 0x101);
    SetState(o, 0x80);
    const uint32_t record = Allocate(352);
    WriteU32(record + 328, 0x04000000);
    WriteU16(record + 288, 0x20);
    WriteU32(o + 20, record);
  }
  std::vector<std::pair<std::string, uint32_t>> tests;
  Fake(0x823B1810, "ViewFrustum::TestBounds", [&](kit::PPCContext& ctx2, uint8_t*) {
    const uint32_t light = (ctx2.r4.u32 - lights) / 256;
    tests.emplace_back(ctx2.r3.u32 == ReadU32(p + 20) + 160 ? "p" : "c", light);
    ctx2.r3.u64 = light == 0 ? static_cast<uint64_t>(-1) : 1;  // wholly inside light 0
  });
  std::vector<uint32_t> reached;
  Fake(kDraw, "draw", [&](kit::PPCContext&, uint8_t*) { reached.push_back(ReadU32(0x8267A148)); });
  Run(0x82337988, p, 1u, 3u);
  EXPECT_EQ(tests, (std::vector<std::pair<std::string, uint32_t>>{{"p", 0}, {"p", 1}, {"c", 1}}));
  EXPECT_EQ(reached, (std::vector<uint32_t>{3, 3}));
  EXPECT_EQ(ReadU32(0x8267A14C), 0x100u);
}

TEST_F(SceneWalksTest, AnObjectOutsideEveryLightIsNeitherDrawnNorDescended) {
  WriteU32(0x82643B40, 1);
  WriteU32(0x82643B44, Allocate(256));
  const uint32_t p = Make("p"), c = Make("c");
  Append(p, c);
  SetFlags(p, 0x101);
  SetState(p, 0x80);
  const uint32_t record = Allocate(352);
  WriteU32(record + 328, 0x04000000);
  WriteU16(record + 288, 0x20);
  WriteU32(p + 20, record);
  FakeReturning(0x823B1810, "ViewFrustum::TestBounds", 0);
  Run(0x82337988, p, 1u, 1u);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace veskara::guest::testing
