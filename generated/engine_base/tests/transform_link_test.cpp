// The transform link's switching of its body, its queries, and the positioned object's region
// query and linked drawing step.

#include <string>
#include <vector>

#include "engine_base/transform_link.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class TransformLinkTest : public kit::testing::GuestTest {
 protected:
  TransformLinkTest() {
    WriteVtable(0x82730000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x82720014});
    Fake(0x82720014, "Body::Activate");
    WriteU32(body, 0x82730000);
    WriteVtable(0x82730100, {0, 0x82720020});
    Fake(0x82720020, "Link::MayActivate", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = may_activate; });
    WriteU32(link, 0x82730100);
    WriteU32(link + 4, body);
  }
  uint32_t BodyFlags() const { return ReadU32(body + 208); }
  const uint32_t link = Allocate(16), body = Allocate(720);
  uint64_t may_activate = 0;
};

TEST_F(TransformLinkTest, ForcedSwitchOffSavesTheFlagAndSwitchOnRestoresIt) {
  WriteU32(body + 208, 0x40);
  Run(0x8234B088, link, 1u);
  EXPECT_EQ(BodyFlags(), 0u);
  EXPECT_EQ(kit::LoadU8(base, link + 12), 1u);
  EXPECT_EQ(call_log().back().r4, 0u);
  may_activate = 1;
  Run(0x8234B088, link, 0u);
  EXPECT_EQ(call_log().back().r4, 1u);
  EXPECT_EQ(BodyFlags(), 0x40u);
}

TEST_F(TransformLinkTest, ASecondForcedSwitchOffSavesTheClearedFlag) {
  WriteU32(body + 208, 0x40);
  Run(0x8234B088, link, 1u);
  Run(0x8234B088, link, 1u);
  may_activate = 1;
  Run(0x8234B088, link, 0u);
  EXPECT_EQ(BodyFlags(), 0u) << "the switch-on leaves the flag clear";
}

TEST_F(TransformLinkTest, WithoutATargetNothingIsSwitchedAndTheQueriesAnswerAlike) {
  WriteU32(link + 4, 0);
  Run(0x8234B088, link, 1u);
  EXPECT_TRUE(CallNames().empty());
  EXPECT_EQ(Run(0x8234B1F8, link), 0u);
  EXPECT_EQ(Run(0x8234B170, link), 1u);
  const uint32_t out = Allocate(32);
  WriteU32(out, 0x77);
  EXPECT_EQ(Run(0x8234B210, link, out), 0u);
  EXPECT_EQ(ReadU32(out), 0x77u);
}

TEST_F(TransformLinkTest, TheTargetsVectorsAndItsTest) {
  WriteFloats(body + 96, {1, 2, 3, 4});
  WriteFloats(body + 112, {5, 6, 7, 8});
  const uint32_t out = Allocate(32);
  EXPECT_EQ(Run(0x8234B210, link, out), 1u);
  EXPECT_EQ(ReadF32(out + 4), 2.0f);
  EXPECT_EQ(ReadF32(out + 28), 8.0f);
  EXPECT_EQ(Run(0x8234B1F8, link), 1u);
  WriteVtable(0x82730200, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x82720030});
  WriteU32(body + 224, 0x82730200);
  FakeReturning(0x82720030, "Services::Busy", 0);
  WriteU32(body + 208, 0x40);
  EXPECT_EQ(Run(0x8234B170, link), 1u);
  FakeReturning(0x82720030, "Services::Busy", 1);
  EXPECT_EQ(Run(0x8234B170, link), 0u);
}

TEST_F(TransformLinkTest, TheRegionQueryPrefersTheFinderAndReleasesWhatItGets) {
  WriteF32(0x8200134C, 0.5f);
  const uint32_t o = Allocate(512);
  WriteFloats(o + 304, {0, 2, 4, 0});
  WriteFloats(o + 320, {2, 2, 0, 0});
  const uint32_t region = Allocate(16);
  WriteVtable(0x82730300, {0, 0, 0x82720040});
  Fake(0x82720040, "Region::Release");
  WriteU32(region, 0x82730300);
  WriteU32(region + 4, 1);
  std::vector<float> centre;
  Fake(0x82402798, "AreaMap::Find", [&](kit::PPCContext& c, uint8_t*) {
    for (uint32_t i = 0; i < 4; ++i) centre.push_back(ReadF32(c.r4.u32 + 4 * i));
    WriteU32(c.r6.u32, region);
    WriteU32(region + 4, ReadU32(region + 4) + 1);
    c.r3.u64 = 1;
  });
  Fake(0x8208F770, "RefPtr::CopyAssign", [](kit::PPCContext& c, uint8_t* b) {
    const uint32_t object = kit::LoadU32(b, c.r4.u32);
    kit::StoreU32(b, object + 4, kit::LoadU32(b, object + 4) + 1);
    kit::StoreU32(b, c.r3.u32, object);
  });
  EXPECT_EQ(Run(0x82346A00, o), region);
  EXPECT_EQ(centre, (std::vector<float>{1, 2, 2, 0}));
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"AreaMap::Find", "RefPtr::CopyAssign"}));
  EXPECT_EQ(ReadU32(region + 4), 1u) << "both slots' references are let go";
  const uint32_t finder = Allocate(16);
  WriteU32(0x8265E3E4, finder);
  Fake(0x823D38B8, "RegionFinder::Find", [&](kit::PPCContext& c, uint8_t*) {
    WriteU32(c.r3.u32, region);
    WriteU32(region + 4, ReadU32(region + 4) + 1);
  });
  ClearCallLog();
  EXPECT_EQ(Run(0x82346A00, o), region);
  EXPECT_EQ(CallNames(), std::vector<std::string>{"RegionFinder::Find"});
  EXPECT_EQ(ReadU32(region + 4), 1u);
}

TEST_F(TransformLinkTest, TheLinkedDrawingStepCopiesTheMatrixAndDrawsOnlyWhenAsked) {
  const uint32_t o = Allocate(512), visual = Allocate(64);
  WriteFloats(o + 128, {1, 2, 3, 4});
  WriteU32(o + 28, visual);
  WriteVtable(0x82730400, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x82720050});
  WriteU32(visual, 0x82730400);
  uint32_t owner_while_drawing = 0;
  Fake(0x82720050, "Visual::DrawLinked", [&](kit::PPCContext&, uint8_t*) { owner_while_drawing = ReadU32(visual + 28); });
  kit::StoreU16(base, o + 416, 0x0030);
  Run(0x823459D0, o);
  EXPECT_EQ(ReadF32(0x8263FB00 + 12), 4.0f);
  EXPECT_TRUE(CallNames().empty());
  kit::StoreU16(base, o + 416, 0x0020);
  Run(0x823459D0, o);
  EXPECT_EQ(owner_while_drawing, o);
  EXPECT_EQ(ReadU32(visual + 28), 0u);
}

}  // namespace
}  // namespace veskara::guest
