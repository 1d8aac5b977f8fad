// Links between two bodies: the side order, the combined values and the groups.

#include "engine_services/engine_services.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class BodyLinkTest : public kit::testing::GuestTest {
 protected:
  BodyLinkTest() {
    WriteF32(0x82001ED0, 1.0f);
    WriteF32(0x82000734, 0.0f);
    FakeReturning(0x823A8B48, "GroupLink::Create", link);
    Fake(0x82341F20, "EngineServices::MergeGroups");
    Fake(0x8241F9D0, "ActiveObject::RecordLink");
    Fake(0x8236F948, "Body::SetUp");
  }
  uint32_t Body(float a, float b, float c, uint32_t group) {
    const uint32_t body = Allocate(720);
    WriteF32(body + 640, a);
    WriteF32(body + 636, b);
    WriteF32(body + 632, c);
    WriteU32(body + 228, group);
    WriteU8(body + 217, 1);
    return body;
  }
  void Link(uint32_t a, uint32_t b, float y) {
    WriteFloats(vector, {0.5f, y, 0.25f, 0});
    WriteWords(record_a, {1, 1, 1, 1});
    WriteWords(record_b, {2, 2, 2, 2});
    kit::Call(ctx, base, CreateBodyLink_address, 0x82642A5Cu, a, b, record_a, record_b, vector, 0u, 3.0f, 0u);
  }
  const uint32_t link = Allocate(96);
  const uint32_t vector = Allocate(16), record_a = Allocate(16), record_b = Allocate(16);
};

TEST_F(BodyLinkTest, TwoBodiesShareOneGroupAndTheLinkTakesTheMinimaAndTheMaximum) {
  const uint32_t a = Body(0.5f, 2.0f, 4.0f, 0x51000000), b = Body(0.75f, 1.5f, 6.0f, 0x52000000);
  Link(a, b, 1.0f);
  EXPECT_EQ(ReadU32(link + 4), a + 224);
  EXPECT_EQ(ReadU32(link + 8), b + 224);
  EXPECT_EQ(ReadF32(link + 16), 3.0f);
  EXPECT_EQ(ReadF32(link + 84), 0.5f);
  EXPECT_EQ(ReadF32(link + 88), 1.5f);
  EXPECT_EQ(ReadF32(link + 80), 6.0f);
  EXPECT_EQ(ReadU32(link + 32), 1u);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"GroupLink::Create", "EngineServices::MergeGroups",
                                                   "ActiveObject::RecordLink"}));
  EXPECT_EQ(call_log()[2].r3, 0x51000000u);
}

TEST_F(BodyLinkTest, ADownwardVectorSwapsTheSides) {
  const uint32_t a = Body(1, 1, 0, 0x51000000), b = Body(1, 1, 0, 0x51000000);
  Link(a, b, -1.0f);
  EXPECT_EQ(ReadU32(link + 4), b + 224);
  EXPECT_EQ(ReadF32(link + 64 + 4), 1.0f);
  EXPECT_EQ(ReadF32(link + 64), -0.5f);
  EXPECT_EQ(ReadU32(link + 32), 2u) << "the records follow their sides";
  EXPECT_EQ(CallCount("EngineServices::MergeGroups"), 0u) << "one group already";
}

TEST_F(BodyLinkTest, ALoneBodyKeepsTheLinkInItsOwnArray) {
  const uint32_t b = Body(1, 1, 0, 0);
  Fake(0x820A7DE8, "PtrArray::Grow", [this](kit::PPCContext& c, uint8_t*) {
    WriteU32(c.r3.u32 + 12, Allocate(16));
    WriteU32(c.r3.u32, 4);
  });
  Link(0, b, 1.0f);
  EXPECT_EQ(ReadU32(link + 4), b + 224) << "only B given: B is the first side";
  EXPECT_EQ(ReadU32(b + 576 + 8), 1u);
  EXPECT_EQ(ReadU32(ReadU32(b + 576 + 12)), link);
  ClearCallLog();
  kit::Call(ctx, base, CreateBodyLink_address, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0.0f, 0u);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace
}  // namespace veskara::guest
