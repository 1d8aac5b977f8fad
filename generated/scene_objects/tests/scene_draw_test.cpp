// The scene's draw walks: region tests, the inside marker, small objects, depth order, group
// records, and the flat forms over the handle table.

#include <functional>

#include "scene_test_support.h"

namespace veskara::guest::testing {
namespace {

class SceneDrawTest : public SceneTest {
 protected:
  static constexpr uint32_t kDrawSlot = 0x82710090;  // slot 11
  static constexpr uint32_t kLateSlot = 0x82710094;  // slot 14
  SceneDrawTest() {
    WriteU32(kVtable + 11 * 4, kDrawSlot);
    WriteU32(kVtable + 14 * 4, kLateSlot);
    Fake(kDrawSlot, "draw11", [this](kit::PPCContext& c, uint8_t*) {
      events.push_back("draw " + Name(c.r3.u32));
      ++records;
    });
    Fake(kLateSlot, "late", [this](kit::PPCContext& c, uint8_t*) { events.push_back("late " + Name(c.r3.u32)); });
    Fake(0x8232E038, "RenderView::GetDrawRecordCount", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = records; });
    Fake(0x8232E060, "RenderView::GetDrawRecord", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = draw_records + 64 * c.r4.u32; });
    WriteU32(0x8267A150, 0x51000000);
    // The camera looks along z: depth is the z of the centre.
    const uint32_t context = Allocate(4096), camera = Allocate(512);
    WriteU32(0x825BDF50, context);
    WriteU32(context + 3588, camera);
    WriteFloats(camera + 368, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  }
  // A positioned object whose block has valid spheres that accept boxes, at depth z.
  uint32_t Positioned(const std::string& name, float z, float radius = 1) {
    const uint32_t o = Make(name);
    const uint32_t block = Allocate(352);
    WriteU32(block + 328, 0x0C000000);
    WriteFloats(block + 208, {0, 0, z, radius});
    WriteFloats(block + 160, {0, 0, z, radius});
    WriteU32(o + 20, block);
    WriteU32(o + 8, 0x101);
    WriteU32(o + 36, 0x80);
    return o;
  }
  void Regions(std::function<int32_t(uint32_t)> answer) {
    Fake(0x823783A8, "PlaneSetList::TestSphere", [this, answer](kit::PPCContext& c, uint8_t*) {
      for (const auto& [o, n] : names) {
        if (ReadU32(o + 20) + 160 == c.r4.u32) c.r3.s64 = answer(o);
      }
    });
  }
  uint32_t records = 0;
  const uint32_t draw_records = Allocate(64 * 16);
};

TEST_F(SceneDrawTest, RegionResultsSkipOrStopTestingASubtree) {
  const uint32_t p = Positioned("p", 5), a = Positioned("a", 5), a1 = Positioned("a1", 5), b = Positioned("b", 5);
  Append(p, a);
  Append(p, b);
  Append(a, a1);
  std::vector<std::string> tested;
  Regions([&](uint32_t o) {
    tested.push_back(Name(o));
    return o == a ? -1 : o == b ? 0 : 1;
  });
  Run(0x82337DB8, p, 1u);
  EXPECT_EQ(events, (std::vector<std::string>{"draw p", "draw a", "draw a1"}));
  EXPECT_EQ(tested, (std::vector<std::string>{"p", "a", "b"})) << "a wholly inside subtree is not tested again";
  EXPECT_EQ(kit::LoadU8(base, 0x8267A13D), 0u);
  // The group record of the root: its first record gets the subtree sphere and the end count.
  EXPECT_EQ(ReadU32(draw_records + 48), 3u);
  EXPECT_EQ(ReadF32(draw_records + 32 + 8), 5.0f);
}

TEST_F(SceneDrawTest, SmallObjectsAreNotDrawnButTheirChildrenAre) {
  WriteU8(0x825BE05C, 1);
  WriteF32(0x825BE060, 0.5f);
  WriteF32(0x82000734, 1.0f);
  WriteF32(0x82002530, 1.0f);
  Regions([](uint32_t) { return 1; });
  const uint32_t far = Positioned("far", 10, 1), child = Positioned("child", 1, 1);
  Append(far, child);
  Run(0x82337DB8, far, 1u);
  EXPECT_EQ(events, std::vector<std::string>{"draw child"}) << "size 0.1 at depth 10; none at the near depth";
}

TEST_F(SceneDrawTest, ChildrenAreDrawnNearestFirstWhenOrdered) {
  WriteU8(0x825BE05B, 1);
  Regions([](uint32_t) { return -1; });
  const uint32_t p = Positioned("p", 0), a = Positioned("a", 9), b = Positioned("b", 3), c = Positioned("c", 6);
  for (const uint32_t o : {a, b, c}) Append(p, o);
  WriteU32(a + 96, 2);  // growth step of the first child's buffer
  Fake(0x82335C88, "Heap::Realloc", [this](kit::PPCContext& ctx2, uint8_t*) {
    const uint32_t fresh = Allocate(ctx2.r4.u32);
    if (ctx2.r3.u32 != 0) WriteBytes(fresh, ReadBytes(ctx2.r3.u32, ctx2.r4.u32 / 2));
    ctx2.r3.u64 = fresh;
  });
  Run(0x82337DB8, p, 1u);
  EXPECT_EQ(events, (std::vector<std::string>{"draw p", "draw b", "draw c", "draw a"}));
  EXPECT_EQ(ReadU32(a + 92), 4u) << "grown by whole steps";
}

TEST_F(SceneDrawTest, TheFlatWalkDrawsInPreOrderAndSkipsMaskedSubtrees) {
  const uint32_t p = Positioned("p", 1), a = Positioned("a", 1), a1 = Positioned("a1", 1), b = Positioned("b", 1);
  Append(p, a);
  Append(p, b);
  Append(a, a1);
  WriteU32(a + 8, 0x100);  // lacks the mask bit
  const uint32_t table = Allocate(16 * 6);
  WriteU32(kHandleTableGlobal, table);
  const std::vector<std::pair<uint32_t, uint32_t>> order = {{p, 4}, {a, 2}, {a1, 1}, {b, 1}};
  for (uint32_t i = 0; i < order.size(); ++i) {
    const auto [o, count] = order[i];
    WriteU32(o + 32, i + 1);
    WriteWords(table + 16 * (i + 1), {count * 8, ReadU32(o + 8), ReadU32(o + 36), o});
  }
  Run(0x82338068, p, 1u);
  EXPECT_EQ(events, (std::vector<std::string>{"draw p", "draw b"}));
  EXPECT_EQ(ReadU32(0x8267A150), 0x51000000u);
  events.clear();
  const uint32_t orphan = Make("orphan");
  Run(0x82338068, orphan, 1u);
  Run(0x82337B48, orphan, 1u, 1u);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace veskara::guest::testing
