// The render view's construction, class, keyed parameters, binding, jobs and pass state.
#include <cstring>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class RenderViewObjectTest : public kit::testing::GuestTest {
 protected:
  RenderViewObjectTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) {
      sizes.push_back(c.r3.u32);
      c.r3.u64 = fail ? 0 : Allocate(c.r3.u32 + 16, 16);
    });
    Fake(0x82335DC8, "Heap::Free");
    Fake(0x82336158, "EngineObject::EngineObject");
    Fake(0x82294DE0, "ViewParams::ViewParams");
    Fake(0x8232F9F8, "RefPtrPair::Construct");
    Fake(0x82410960, "DrawSubmission::DrawSubmission");
    Fake(0x823290F0, "ProjectionView::ProjectionView");
    Fake(0x823ED2D8, "Job::Job", [this](kit::PPCContext& c, uint8_t*) { WriteU32(c.r3.u32 + 4, 0); });
    Fake(0x823ED5E8, "JobQueue::Push", [this](kit::PPCContext& c, uint8_t*) {
      pushed.push_back(ReadU32(c.r4.u32));
      WriteU32(ReadU32(c.r4.u32) + 4, ReadU32(ReadU32(c.r4.u32) + 4) + 1);
    });
  }
  std::vector<uint32_t> sizes, pushed;
  bool fail = false;
};

TEST_F(RenderViewObjectTest, ANewViewHasEmptyListsAProjectionViewAndItsJobs) {
  WriteF32(0x82000734, 0.125f);
  WriteF32(0x82001ED0, 1.0f);
  WriteU32(0x825BDF44, 1280);
  WriteF32(0x825BDF48, 720.0f);
  WriteF32(0x82059C04, 3.0f);
  const uint32_t view = Allocate(4000, 16);
  for (uint32_t i = 0; i < 4000; i += 4) WriteU32(view + i, 0xDDDDDDDD);
  EXPECT_EQ(Run(0x82332B80, view), view);
  EXPECT_EQ(ReadU32(view), 0x8200F818u);
  for (const uint32_t list : {3220u, 3240u, 3280u}) EXPECT_EQ(ReadU32(view + list), 0x8200F7BCu);
  for (const uint32_t list : {3260u, 3336u, 3356u, 3376u, 3396u, 3416u, 3436u}) EXPECT_EQ(ReadU32(view + list), 0x8200AFF0u);
  for (const uint32_t list : {3220u, 3260u, 3456u, 3596u}) EXPECT_EQ(ReadU32(view + list + 12), 0u) << list;
  EXPECT_EQ(ReadU32(view + 3456 + 8), 4u);
  EXPECT_EQ(ReadU32(view + 3516), 32u);
  EXPECT_EQ(ReadU32(view + 3540 + 8), 4u);
  EXPECT_EQ(ReadU32(view + 3564 + 4), 16u);
  EXPECT_EQ(ReadU32(view + 3584), 0u) << "no camera";
  EXPECT_NE(ReadU32(view + 3588), 0u);
  EXPECT_EQ(ReadU32(ReadU32(view + 3588) + 4), 1u);
  EXPECT_EQ(ReadU32(view + 3596), 0x82017AACu);
  EXPECT_EQ(ReadU32(view + 2272), 0x4003u);
  EXPECT_EQ(ReadU32(view + 2276), 2u);
  EXPECT_EQ(ReadF32(view + 2280), 0.125f);
  EXPECT_EQ(ReadU32(view + 2288), 1280u);
  EXPECT_EQ(ReadF32(view + 2292), 720.0f);
  EXPECT_EQ(ReadU32(view + 2296), 0x80000000u);
  EXPECT_EQ(ReadF32(view + 2304), 3.0f);
  EXPECT_EQ(ReadF32(view + 2332), 1.0f);
  EXPECT_EQ(ReadU32(view + 3640), 0x9801u);
  EXPECT_EQ(ReadU32(view + 3644), 0xB001u);
  EXPECT_EQ(ReadF32(view + 3652), 0.125f);
  EXPECT_EQ(ReadU32(view + 3216) >> 24, 0u);
  EXPECT_EQ(ReadU32(view + 32), 0xDDDDDDDDu) << "the matrices are not initialised";
  const uint32_t first = ReadU32(view + 3668), second = ReadU32(view + 3672);
  EXPECT_EQ(ReadU32(first), 0x8200F7E0u);
  EXPECT_EQ(ReadU32(second), 0x8200F7FCu);
  EXPECT_EQ(ReadU32(first + 4), 1u);
  ASSERT_EQ(pushed.size(), 1u) << "exactly the start job";
  EXPECT_EQ(ReadU32(pushed[0]), 0x8200F7C4u);
  EXPECT_EQ(ReadU32(pushed[0] + 8) >> 24, 1u);
  EXPECT_EQ(ReadU32(pushed[0] + 12), view);
  EXPECT_EQ(ReadU32(pushed[0] + 4), 1u) << "the queue's reference; the local one was dropped";
  EXPECT_EQ(CallCount("ViewParams::ViewParams"), 3);
  EXPECT_EQ(sizes, (std::vector<uint32_t>{816, 12, 12, 16}));
}

TEST_F(RenderViewObjectTest, WithoutMemoryTheSlotsStayEmpty) {
  fail = true;
  const uint32_t view = Allocate(4000, 16);
  Run(0x82332B80, view);
  EXPECT_EQ(ReadU32(view + 3588) | ReadU32(view + 3668) | ReadU32(view + 3672), 0u);
  EXPECT_TRUE(pushed.empty());
  EXPECT_EQ(Run(0x82333EE0), 0u);
}

TEST_F(RenderViewObjectTest, KeyedParametersUpdateTheFirstMatchOrAppend) {
  Fake(0x8240A628, "ParamRecordVector::Grow", [this](kit::PPCContext& c, uint8_t* b) {
    uint32_t capacity = ReadU32(c.r3.u32);
    while (capacity < c.r4.u32) capacity += ReadU32(c.r3.u32 + 4);
    const uint32_t data = Allocate(32 * capacity, 16);
    if (const uint32_t old = ReadU32(c.r3.u32 + 12)) std::memmove(b + data, b + old, 32 * ReadU32(c.r3.u32 + 8));
    WriteU32(c.r3.u32 + 12, data);
    WriteU32(c.r3.u32, capacity);
  });
  const uint32_t view = Allocate(4000, 16);
  WriteU32(view + 3564 + 4, 16);
  const uint32_t value = Allocate(16, 16);
  for (uint32_t key = 0; key < 17; ++key) {
    WriteFloats(value, {static_cast<float>(key), 0, 0, 0});
    Run(0x82330478, view, key, value);
  }
  EXPECT_EQ(ReadU32(view + 3564 + 8), 17u);
  EXPECT_EQ(ReadU32(view + 3564), 32u) << "grown twice by 16";
  const uint32_t data = ReadU32(view + 3564 + 12);
  kit::StoreU8(base, data + 32 * 3 + 1, 7);
  WriteFloats(value, {9, 9, 9, 9});
  Run(0x82330478, view, 3u, value);
  EXPECT_EQ(ReadU32(view + 3564 + 8), 17u);
  EXPECT_EQ(ReadF32(data + 32 * 3 + 16 + 12), 9.0f);
  EXPECT_EQ(kit::LoadU8(base, data + 32 * 3 + 1), 0u) << "setting clears the flag";
}

TEST_F(RenderViewObjectTest, PassStateResetDropsItsReference) {
  WriteF32(0x82000734, 0.5f);
  const uint32_t state = Allocate(32), held = Allocate(16), vtable = Allocate(16);
  WriteU32(held, vtable);
  WriteU32(held + 4, 1);
  WriteU32(vtable + 8, 0x82730000);
  Fake(0x82730000, "release");
  WriteU32(state + 20, held);
  Run(0x8232F948, state);
  EXPECT_EQ(CallCount("release"), 1);
  EXPECT_EQ(ReadU32(state + 20), 0u);
  EXPECT_EQ(ReadU32(state), 5u);
  EXPECT_EQ(ReadU32(state + 4), 17u);
  EXPECT_EQ(ReadU32(state + 8), 0xFFFFFFFFu);
  EXPECT_EQ(ReadF32(state + 28), 0.5f);
}

TEST_F(RenderViewObjectTest, TheViewJobRendersThroughTheViewOrItsDefault) {
  Fake(0x82313700, "UpdateViewStates");
  Fake(0x823301D8, "RenderView::RenderPass");
  Fake(0x823BFF78, "ReleaseHeldObject");
  const uint32_t view = Allocate(4000, 16), vtable = Allocate(128), job = Allocate(12);
  WriteU32(view, vtable);
  WriteU32(vtable + 84, 0x82730010);
  Fake(0x82730010, "slot 21");
  WriteU32(job + 8, view);
  Run(0x82331468, job);
  kit::StoreU8(base, view + 3216, 1);
  Run(0x82331468, job);
  EXPECT_EQ(CallNames(), (Names{"UpdateViewStates", "RenderView::RenderPass", "ReleaseHeldObject", "UpdateViewStates",
                                "slot 21", "ReleaseHeldObject"}));
  EXPECT_EQ(call_log()[0].r3, 0x825BDC60u);
}

TEST_F(RenderViewObjectTest, ClassAccessorsAndTheBinding) {
  WriteU32(0x8263FCB8, 44);
  WriteU32(0x82559A68, 55);
  EXPECT_EQ(Run(0x82331F68), 0x8200F7A4u);
  EXPECT_EQ(Run(0x82331F78), 0x82559A68u);
  EXPECT_EQ(Run(0x82331F88), 44u);
  EXPECT_EQ(Run(0x82331F98), 55u);
  const uint32_t table = Allocate(16);
  WriteU32(0x8263FCC8, table);
  std::vector<uint32_t> words;
  Fake(0x82380E90, "add record", [&](kit::PPCContext& c, uint8_t*) {
    words = {c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32, c.r8.u32, c.r9.u32};
  });
  Run(0x823320C8);
  EXPECT_EQ(words, (std::vector<uint32_t>{table, 0x8200F870, 1, 0x8200F880, 0x82299FB0, 0x8232DFB8, 0}));
}

TEST_F(RenderViewObjectTest, TheCameraSlotCopiesAndTheCameraWalks) {
  Fake(0x82336870, "SceneObject::UpdateRecursive", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = 3; });
  const uint32_t view = Allocate(4000, 16);
  EXPECT_EQ(Run(0x82330450, view), 0u);
  const uint32_t camera = Allocate(16), slot = Allocate(4);
  WriteU32(camera + 4, 1);
  WriteU32(slot, camera);
  Run(0x8232EB70, view, slot);
  EXPECT_EQ(ReadU32(view + 3584), camera);
  EXPECT_EQ(ReadU32(camera + 4), 2u);
  EXPECT_EQ(Run(0x82330450, view), 3u);
  EXPECT_EQ(call_log().back().r4, 1u);
}

}  // namespace
}  // namespace veskara::guest
