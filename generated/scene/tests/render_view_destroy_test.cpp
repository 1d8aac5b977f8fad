// The render view's destruction: targets released on the worker, members in reverse order.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class RenderViewDestroyTest : public kit::testing::GuestTest {
 protected:
  RenderViewDestroyTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(c.r3.u32 + 16, 16); });
    Fake(0x82335DC8, "Heap::Free");
    for (const auto& [address, name] : std::vector<std::pair<uint32_t, std::string>>{
             {0x8232FDA0, "RenderView::ReleaseTargets"}, {0x82410AE8, "DrawListWalker::~DrawListWalker"},
             {0x823B80B8, "RefPtrPair::Reset"}, {0x8237C758, "RefPtrVector::~RefPtrVector"},
             {0x8232ED50, "LightPassPool::Clear"}, {0x823B3690, "DrawEntryPool::Clear"},
             {0x822FB4E0, "DrawEntryVector::~DrawEntryVector"}, {0x82331540, "DrawRecordVector::~DrawRecordVector"},
             {0x82289CB0, "RefListEntry::ReleaseRef"}, {0x82336190, "EngineObject::~EngineObject"},
             {0x823ED968, "JobQueue::Flush"}, {0x823ED2D8, "Job::Job"}}) {
      Fake(address, name);
    }
    Fake(0x823ED198, "JobQueue::IsWorkerThread", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = on_worker ? 1 : 0; });
    Fake(0x823ED5E8, "JobQueue::Push", [this](kit::PPCContext& c, uint8_t*) {
      const uint32_t job = ReadU32(c.r4.u32);
      pushed.push_back(job);
      WriteU32(job + 4, ReadU32(job + 4) + 1);  // the queue's own reference
    });
    view = Allocate(4000, 16);
    const uint32_t vtable = Allocate(16);
    WriteU32(vtable + 8, 0x82730000);
    Fake(0x82730000, "release");
    for (const uint32_t slot : {3588u, 3628u, 3584u}) {
      const uint32_t o = Allocate(16);
      WriteU32(o, vtable);
      WriteU32(o + 4, 1);
      WriteU32(view + slot, o);
    }
  }
  uint32_t view = 0;
  bool on_worker = true;
  std::vector<uint32_t> pushed;
};

TEST_F(RenderViewDestroyTest, OnTheWorkerTheTargetsGoAtOnce) {
  Run(0x82331880, view);
  const Names names = CallNames();
  EXPECT_EQ(names.front(), "release") << "the projection view first";
  EXPECT_EQ(names[2], "RenderView::ReleaseTargets");
  EXPECT_TRUE(pushed.empty());
  EXPECT_EQ(std::count(names.begin(), names.end(), "DrawEntryVector::~DrawEntryVector"), 7);
  EXPECT_EQ(std::count(names.begin(), names.end(), "DrawRecordVector::~DrawRecordVector"), 3);
  EXPECT_EQ(std::count(names.begin(), names.end(), "EngineObject::~EngineObject"), 4);
  EXPECT_EQ(names.back(), "EngineObject::~EngineObject");
  EXPECT_EQ(call_log().back().r3, view);
  for (const uint32_t slot : {3588u, 3628u, 3584u}) EXPECT_EQ(ReadU32(view + slot), 0u);
  EXPECT_EQ(ReadU32(view), 0x8200F818u);
}

TEST_F(RenderViewDestroyTest, ElsewhereAReleaseJobIsQueuedAndAwaited) {
  on_worker = false;
  Run(0x82331880, view);
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(ReadU32(pushed[0]), 0x8200F7C4u);
  EXPECT_EQ(ReadU32(pushed[0] + 8) >> 24, 0u) << "a release, not a creation";
  EXPECT_EQ(ReadU32(pushed[0] + 12), view);
  EXPECT_EQ(CallCount("JobQueue::Flush"), 1);
  EXPECT_EQ(CallCount("RenderView::ReleaseTargets"), 0);
}

}  // namespace
}  // namespace veskara::guest
