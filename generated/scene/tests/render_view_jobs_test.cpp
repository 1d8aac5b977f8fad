// A render view's frame jobs, render pass, targets and pending work; the scene's script members
// and the plain managed objects' pool.
#include <cstring>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class RenderViewJobTest : public kit::testing::GuestTest {
 protected:
  RenderViewJobTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) {
      c.r3.u64 = fail ? 0 : Allocate(c.r3.u32 + 16, 16);
    });
    Fake(0x82335DC8, "Heap::Free");
    view = Allocate(4000, 16);
    vtable = Allocate(128);
    WriteU32(view, vtable);
    WriteU32(view + 4, 1);
    WriteU32(vtable + 8, 0x82730000);
    Fake(0x82730000, "release view");
    for (const uint32_t slot : {18u, 19u, 20u}) {
      WriteU32(vtable + 4 * slot, 0x82730000 + 4 * slot);
      Fake(0x82730000 + 4 * slot, "slot " + std::to_string(slot));
    }
    Fake(0x82313F00, "SetCurrentView", [this](kit::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, 0x825BDC60u);
      current.push_back(ReadU32(c.r4.u32));
    });
  }
  uint32_t view = 0, vtable = 0;
  bool fail = false;
  std::vector<uint32_t> current;
};

TEST_F(RenderViewJobTest, QueueingHandsTheJobTheViewAndPushesIt) {
  const uint32_t job = Allocate(12);
  WriteU32(job + 4, 1);
  WriteU32(view + 3672, job);
  std::vector<uint32_t> pushed;
  Fake(0x823ED5E8, "JobQueue::Push", [&](kit::PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, 0x825BDCE4u);
    pushed.push_back(ReadU32(c.r4.u32));
  });
  Run(0x8232FF20, view);
  EXPECT_EQ(pushed, std::vector<uint32_t>{job});
  EXPECT_EQ(ReadU32(job + 8), view);
  EXPECT_EQ(ReadU32(view + 4), 2u) << "the job's reference; the local one was dropped";
}

TEST_F(RenderViewJobTest, TheUpdateBodyRunsWithTheViewCurrent) {
  Fake(0x823EE200, "ViewDependencyRegistry::Update");
  Fake(0x823BFF78, "ReleaseHeldObject");
  const uint32_t job = Allocate(12);
  WriteU32(job + 8, view);
  Run(0x8232FAD8, job);
  EXPECT_EQ(CallNames(), (Names{"SetCurrentView", "slot 18", "ViewDependencyRegistry::Update", "SetCurrentView",
                                "ReleaseHeldObject"}));
  EXPECT_EQ(current, (std::vector<uint32_t>{view, 0}));
  EXPECT_EQ(call_log()[2].r3, 0x8265F204u);
  EXPECT_EQ(ReadU32(view + 4), 1u);
}

TEST_F(RenderViewJobTest, TheRenderPassDrawsDependenciesThenTheView) {
  Fake(0x823F8250, "FrameMemory::Prepare");
  Fake(0x823EDEF8, "ViewDependencyRegistry::RenderDependencies");
  Fake(0x82413998, "DrawListWalker::DrawView");
  Fake(0x8232F948, "PassState::Reset");
  WriteU32(view + 3576, 0x40F00000);
  WriteU32(view + 3564, 16);
  WriteU32(view + 3572, 3);
  Run(0x823301D8, view);
  EXPECT_EQ(CallNames(), (Names{"FrameMemory::Prepare", "ViewDependencyRegistry::RenderDependencies", "slot 19",
                                "SetCurrentView", "DrawListWalker::DrawView", "slot 20", "SetCurrentView", "Heap::Free",
                                "PassState::Reset"}));
  EXPECT_EQ(call_log()[0].r3, 0x8265F738u);
  EXPECT_EQ(call_log()[0].r4, 10u);
  EXPECT_EQ(call_log()[4].r3, 0x8267A158u);
  EXPECT_EQ(call_log()[7].r3, 0x40F00000u);
  EXPECT_EQ(call_log()[8].r3, 0x825BE2F0u);
  EXPECT_EQ(current, (std::vector<uint32_t>{view, 0}));
  EXPECT_EQ(ReadU32(view + 3576) | ReadU32(view + 3564) | ReadU32(view + 3572), 0u);
  EXPECT_EQ(ReadU32(view + 4), 1u);
}

TEST_F(RenderViewJobTest, TargetsAreMadeClearedAndReleased) {
  std::vector<uint32_t> made;
  Fake(0x823FC280, "RenderTarget::RenderTarget", [&](kit::PPCContext& c, uint8_t*) {
    made.push_back(c.r3.u32);
    EXPECT_EQ(c.r4.u32, 9u);
    EXPECT_EQ(c.r9.u32, 4u);
    EXPECT_EQ(kit::LoadU64(base, c.r1.u32 + 0x58), 1u) << "the eighth value on the stack";
    WriteU32(c.r3.u32 + 4, 0);
    WriteU32(c.r3.u32, vtable);
  });
  Fake(0x823FAC28, "RenderTarget::Clear");
  const uint32_t job = Allocate(16);
  kit::StoreU8(base, job + 8, 1);
  WriteU32(job + 12, view);
  Run(0x82331450, job);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(ReadU32(view + 3628), made[0]);
  EXPECT_EQ(ReadU32(view + 3632), made[1]);
  EXPECT_EQ(CallCount("RenderTarget::Clear"), 2);
  EXPECT_EQ(call_log().back().r4, 0xFFFFFFFFu);
  Fake(0x823F4D30, "RenderStateCache::UnbindAll");
  Fake(0x8240FF70, "DrawListWalker::Reset");
  WriteU32(0x825BE2E8, 0x40E00000);
  kit::StoreU8(base, job + 8, 0);
  Run(0x82331450, job);
  EXPECT_EQ(ReadU32(view + 3628) | ReadU32(view + 3632), 0u);
  EXPECT_EQ(CallCount("release view"), 2) << "both targets dropped";
  for (const auto& call : call_log()) {
    if (call.name == "RenderStateCache::UnbindAll") {
      EXPECT_EQ(call.r3, 0x40E00000u);
    }
    if (call.name == "DrawListWalker::Reset") {
      EXPECT_EQ(call.r3, view + 3744);
    }
  }
}

TEST_F(RenderViewJobTest, PendingWorkIsAnyCountOfTheSlot) {
  EXPECT_EQ(Run(0x8232E158, view), 0u);
  for (const uint32_t count : {3232u, 3252u, 3272u, 3292u, 3308u, 3348u, 3368u, 3488u, 3508u}) {
    WriteU32(view + count, 1);
    EXPECT_EQ(Run(0x8232E158, view), 1u) << count;
    WriteU32(view + count, 0);
  }
  WriteU32(view + 3396 + 12, 1);
  EXPECT_EQ(Run(0x8232E158, view), 0u) << "a list it does not look at";
}

TEST_F(RenderViewJobTest, TheScenesScriptMembers) {
  const uint32_t table = Allocate(16);
  WriteU32(0x8263FCC8, table);
  std::vector<std::vector<uint64_t>> records;
  Fake(0x8237C4B0, "add record", [&](kit::PPCContext& c, uint8_t*) {
    records.push_back({c.r3.u64, c.r4.u64, c.r5.u64, c.r6.u64, c.r7.u64, c.r8.u64});
  });
  Run(0x8232DE98);
  const auto m = [](uint32_t f) { return uint64_t{f} << 32; };
  EXPECT_EQ(records, (std::vector<std::vector<uint64_t>>{
                         {table, 0x8200F774, m(0x82329F88), m(0x82329F48), 1, 0x8200F780},
                         {table, 0x8200F768, m(0x821423E8), m(0x8232D638), 0, 0},
                         {table, 0x8200F758, m(0x82329718), m(0x82329720), 0, 0}}));
}

TEST_F(RenderViewJobTest, PlainManagedObjectsComeFromTheirPool) {
  Fake(0x82307D08, "ChunkPool::Init");
  const uint32_t element = Allocate(48, 16);
  Fake(0x823555B0, "ChunkPool48::Alloc", [&](kit::PPCContext& c, uint8_t*) { c.r3.u64 = element; });
  Fake(0x82339378, "ManagedObject::ManagedObject");
  EXPECT_EQ(Run(0x82324A30, 0u), element);
  EXPECT_EQ(ReadU32(element), 0x8200E480u);
  EXPECT_EQ(ReadU32(0x8263F798) & 1, 1u);
  EXPECT_NE(ReadU32(0x8263F794), 0u);
}

}  // namespace
}  // namespace veskara::guest
