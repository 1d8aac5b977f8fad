// The scene's queues: links, moves and detaches wait for the frame's pass and apply in that
// order, before the tree is walked.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine_sync/critical_section.h"
#include "scene_objects/tests/scene_test_support.h"

namespace veskara::guest::testing {
namespace {

constexpr uint32_t kQueueLink = 0x8232C790, kQueueLinkFlagged = 0x8232C5C0, kQueueMove = 0x8232CC78;
constexpr uint32_t kQueueRemove = 0x8232CDB0, kQueueDeactivate = 0x8232CE18, kFindPending = 0x82329EB8;
constexpr uint32_t kSceneUpdate = 0x8232C510, kProcess = 0x8232C3C0;
constexpr uint32_t kAcceptsChild = 0x82710044, kAcceptsParent = 0x82710048, kMoved = 0x8271005C;

class SceneQueueTest : public SceneTest {
 protected:
  SceneQueueTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(c.r3.u32 + 16); });
    Fake(0x82335C88, "Heap::Realloc", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t fresh = Allocate(c.r4.u32 + 16);
      if (c.r3.u32 != 0) std::memmove(b + fresh, b + c.r3.u32, c.r4.u32);  // test blocks are contiguous
      c.r3.u64 = fresh;
    });
    Fake(0x82335DC8, "Heap::Free");
    WriteU32(kVtable + 4 * 17, kAcceptsChild);
    WriteU32(kVtable + 4 * 18, kAcceptsParent);
    WriteU32(kVtable + 4 * 23, kMoved);
    Fake(kAcceptsChild, "accepts child", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = refuse_child ? 0 : 1; });
    Fake(kAcceptsParent, "accepts parent", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Fake(kMoved, "moved", [this](kit::PPCContext& c, uint8_t*) { events.push_back("moved " + Name(c.r3.u32)); });
    scene = Allocate(832, 16);
    InitializeCriticalSection(ctx, base, scene + 512);
    WriteU32(scene + 544, 0x8200F4F4);
    WriteU32(scene + 564, 0x8200F4F4);
    WriteU32(scene + 584, 0x8200F4F8);
    root = Make("root");
    WriteU32(root + 4, 1);
    WriteU32(root + 8, ReadU32(root + 8) | 0x1);  // walked by the per-frame update
    WriteU32(scene + 540, root);
  }
  uint32_t Slot(uint32_t object) {
    const uint32_t slot = Allocate(4);
    WriteU32(slot, object);
    return slot;
  }
  std::vector<std::string> Children(uint32_t parent) {
    std::vector<std::string> out;
    for (uint32_t c = ReadU32(parent + 68); c != 0; c = ReadU32(c + 80)) out.push_back(Name(c));
    return out;
  }
  uint32_t scene = 0, root = 0;
  bool refuse_child = false;
};

TEST_F(SceneQueueTest, LinksMovesAndDetachesWaitForTheFrameAndApplyBeforeTheTreeWalk) {
  const uint32_t a = Make("a"), b = Make("b");
  EXPECT_EQ(Run(kQueueLink, scene, Slot(0), Slot(a)), 1u) << "an empty parent slot means the root";
  EXPECT_EQ(Run(kQueueLinkFlagged, scene, Slot(root), Slot(b)), 1u);
  EXPECT_EQ(ReadU32(scene + 556), 2u);
  EXPECT_EQ(ReadU32(ReadU32(scene + 560)), root);
  EXPECT_EQ(Count(root), 3u) << "each record holds the root";
  EXPECT_EQ(Children(root), (std::vector<std::string>{})) << "nothing changes before the pass";
  EXPECT_EQ(Run(kFindPending, scene, Slot(a)), 1u) << "waiting in the link queue";
  events.clear();
  Run(kSceneUpdate, scene);
  EXPECT_EQ(Children(root), (std::vector<std::string>{"b", "a"})) << "the flagged link goes first";
  EXPECT_EQ(ReadU32(scene + 556), 0u);
  EXPECT_EQ(Count(root), 1u) << "the records' references are gone";
  auto at = [&](const std::string& event) { return std::find(events.begin(), events.end(), event) - events.begin(); };
  EXPECT_LT(at("placement a"), at("placement b"));
  EXPECT_LT(at("placement b"), at("update root")) << "then the tree walk";
  EXPECT_LT(at("update root"), static_cast<long>(events.size()));

  // A move: marked at once, applied in the next pass.
  EXPECT_EQ(Run(kQueueMove, scene, Slot(a), Slot(b)), 1u);
  EXPECT_EQ(State(b) & 0x2, 0x2u);
  EXPECT_EQ(Run(kFindPending, scene, Slot(b)), 0u) << "the move queue is not searched";
  events.clear();
  Run(kProcess, scene);
  EXPECT_EQ(Children(root), (std::vector<std::string>{"a"}));
  EXPECT_EQ(Children(a), (std::vector<std::string>{"b"}));
  EXPECT_EQ(State(b) & 0x2, 0u);
  EXPECT_NE(std::find(events.begin(), events.end(), "moved b"), events.end());

  // Two removals of b run slot 24 twice; a deactivation is queued once and marks at once.
  Run(kQueueRemove, scene, Slot(b));
  Run(kQueueRemove, scene, Slot(b));
  Run(kQueueDeactivate, scene, Slot(a));
  Run(kQueueDeactivate, scene, Slot(a));
  EXPECT_EQ(ReadU32(scene + 596), 3u);
  EXPECT_EQ(State(a) & 0x4, 0x4u);
  events.clear();
  Run(kProcess, scene);
  EXPECT_EQ(std::count(events.begin(), events.end(), "removed b"), 2);
  EXPECT_EQ(Children(root), (std::vector<std::string>{}));
  EXPECT_EQ(ReadU32(a + 64), 0u);
  EXPECT_EQ(ReadU32(scene + 596), 0u);
}

TEST_F(SceneQueueTest, ARefusingParentQueuesNothingAndTheChildIsNotAsked) {
  const uint32_t a = Make("a");
  refuse_child = true;
  EXPECT_EQ(Run(kQueueLink, scene, Slot(root), Slot(a)), 0u);
  EXPECT_EQ(CallCount("accepts parent"), 0u);
  EXPECT_EQ(ReadU32(scene + 556), 0u);
  EXPECT_EQ(Run(kQueueMove, scene, Slot(root), Slot(a)), 0u);
  EXPECT_EQ(State(a) & 0x2, 0u) << "a refused move marks nothing";
}

TEST_F(SceneQueueTest, ALinkQueuedDuringThePassWaitsForTheNextFrame) {
  const uint32_t a = Make("a"), b = Make("b");
  const uint32_t b_slot = Slot(b);
  bool queued = false;
  Fake(kPlacement, "placement", [&](kit::PPCContext& c, uint8_t*) {
    events.push_back("placement " + Name(c.r3.u32));
    if (!queued) {
      queued = true;
      EXPECT_EQ(kit::Call(c, base, kQueueLink, scene, Slot(a), b_slot), 1u);
    }
  });
  Run(kQueueLink, scene, Slot(root), Slot(a));
  Run(kProcess, scene);
  EXPECT_EQ(Children(root), (std::vector<std::string>{"a"}));
  EXPECT_EQ(Children(a), (std::vector<std::string>{}));
  EXPECT_EQ(ReadU32(scene + 556), 1u);
  EXPECT_EQ(ReadU32(ReadU32(scene + 560) + 4), b) << "the new record is now the first";
  Run(kProcess, scene);
  EXPECT_EQ(Children(a), (std::vector<std::string>{"b"}));
}

}  // namespace
}  // namespace veskara::guest::testing
