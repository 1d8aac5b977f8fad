// The plane-set list, the axis-angle matrix, the word rotation and the object-heap step.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;
using PlaneSetsTest = kit::testing::GuestTest;

TEST_F(PlaneSetsTest, FreshListIsEmptyAndTestsCallNothing) {
  Spy(0x820913D0, "ConstructArrayElements");
  Fake(0x82249488, "EmptyCallback");
  Fake(0x823B19C8, "sphere test");
  Fake(0x823B1660, "box test");
  const uint32_t list = Allocate(16 + 8 * 160);
  WriteU32(list + 4, 7);
  for (uint32_t i = 0; i < 8; ++i) WriteU32(list + 16 + 160 * i + 148, 5);
  Run(0x82378DF0, list);
  EXPECT_EQ(ReadU32(list + 4), 0u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ReadU32(list + 16 + 160 * i + 148), 0u) << i;
  EXPECT_EQ(CallCount("ConstructArrayElements"), 8u);
  EXPECT_EQ(CallCount("EmptyCallback"), 64u);
  EXPECT_EQ(call_log()[0].r3, list + 16);
  EXPECT_EQ(call_log()[0].r4, 16u);
  EXPECT_EQ(call_log()[0].r5, 8u);
  ClearCallLog();
  EXPECT_EQ(Run(0x823783A8, list, 0x40000000u), 0u);
  EXPECT_EQ(Run(0x82378408, list, 0x40000000u), 0u);
  EXPECT_TRUE(CallNames().empty());
}

TEST_F(PlaneSetsTest, TestsStopAtTheFirstRecordThatAnswers) {
  const uint32_t list = Allocate(16 + 8 * 160);
  WriteU32(list + 4, 3);
  std::vector<uint32_t> records;
  for (const uint32_t test : {0x823B19C8u, 0x823B1660u}) {
    Fake(test, "test", [&, list](kit::PPCContext& c, uint8_t*) {
      records.push_back(c.r4.u32);
      c.r3.s64 = c.r4.u32 == list + 16 + 160 ? -1 : 0;
    });
  }
  EXPECT_EQ(static_cast<int32_t>(Run(0x823783A8, list, 0x40000000u)), -1);
  EXPECT_EQ(records, (std::vector<uint32_t>{list + 16, list + 176}));
  EXPECT_EQ(call_log()[0].r3, 0x40000000u);
  records.clear();
  EXPECT_EQ(static_cast<int32_t>(Run(0x82378408, list, 0x40000100u)), -1);
  EXPECT_EQ(records.size(), 2u);
}

TEST_F(PlaneSetsTest, AddFillsTheNextRecordAndRefusesANinth) {
  Fake(0x8232E3C0, "PlaneSet::Fill", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 + 1; });
  const uint32_t list = Allocate(16 + 8 * 160);
  WriteU32(list + 4, 2);
  EXPECT_EQ(Run(0x823791A8, list, 0x99u, 0x77u), 0x9Au);
  EXPECT_EQ(call_log()[0].r3, list + 16 + 320);
  EXPECT_EQ(call_log()[0].r5, 0x77u);
  EXPECT_EQ(ReadU32(list + 4), 3u);
  WriteU32(list + 4, 8);
  EXPECT_EQ(Run(0x823791A8, list, 0x99u), 0u);
  EXPECT_EQ(ReadU32(list + 4), 8u);
  EXPECT_EQ(CallCount("PlaneSet::Fill"), 1u);
}

TEST_F(PlaneSetsTest, AxisAngleMatrixFromTheQuaternion) {
  Fake(0x82344938, "QuatFromAxisAngle", [](kit::PPCContext& c, uint8_t* b) {
    const float a = kit::LoadF32(b, c.r4.u32 + 12) * 0.5f;
    for (uint32_t i = 0; i < 3; ++i) kit::StoreF32(b, c.r3.u32 + 4 * i, kit::LoadF32(b, c.r4.u32 + 4 * i) * std::sin(a));
    kit::StoreF32(b, c.r3.u32 + 12, std::cos(a));
  });
  const uint32_t input = Allocate(24) + 4;  // the input needs no alignment
  const uint32_t out = Allocate(64);
  WriteFloats(input, {0, 0, 1, 0});
  Run(0x82377960, input, out);
  const float identity[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadF32(out + 4 * i), identity[i]) << i;
  WriteFloats(input, {0, 0, 1, 3.14159265f / 2});  // a quarter turn about Z: x goes to y
  Run(0x82377960, input, out);
  EXPECT_NEAR(ReadF32(out + 4), 1.0f, 1e-6f);
  EXPECT_NEAR(ReadF32(out + 16), -1.0f, 1e-6f);
}

TEST_F(PlaneSetsTest, RotateWordsCases) {
  struct Case {
    uint32_t n, shift;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {6, 0, {0, 1, 2, 3, 4, 5}},
      {6, 6, {0, 1, 2, 3, 4, 5}},
      {6, 2, {2, 3, 4, 5, 0, 1}},
      {7, 3, {3, 4, 5, 6, 0, 1, 2}},
      {4, 1, {1, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << " by " << c.shift);
    const uint32_t first = Allocate(4 * c.n + 4);
    for (uint32_t i = 0; i < c.n; ++i) WriteU32(first + 4 * i, i);
    WriteU32(first + 4 * c.n, 0xEEEE);
    Run(0x82378468, first, first + 4 * c.shift, first + 4 * c.n);
    for (uint32_t i = 0; i < c.n; ++i) EXPECT_EQ(ReadU32(first + 4 * i), c.expected[i]) << i;
    EXPECT_EQ(ReadU32(first + 4 * c.n), 0xEEEEu);
  }
}

TEST_F(PlaneSetsTest, HeapStepMovesTheLargerChildUpAndTheRightOneOnTies) {
  std::vector<uint64_t> pushed;
  Fake(0x82336CB0, "PushHeapByDepth", [&](kit::PPCContext& c, uint8_t*) {
    pushed = {c.r3.u32, c.r4.u64, c.r5.u64, c.r6.u32, c.r7.u32};
  });
  const uint32_t first = Allocate(4 * 7);
  const float keys[] = {0, 5, 5, 1, 9, 2, 3};
  std::vector<uint32_t> objects;
  for (uint32_t i = 0; i < 7; ++i) {
    const uint32_t object = Allocate(96);
    WriteF32(object + 88, keys[i]);
    WriteU32(first + 4 * i, object);
    objects.push_back(object);
  }
  Run(0x82379420, first, 0u, 7u, 0x40009999u, 0x55u);
  // Root's children tie at 5: the right one (2) moves up; then 2's children 2 and 3: 3 (index 6).
  EXPECT_EQ(ReadU32(first), objects[2]);
  EXPECT_EQ(ReadU32(first + 8), objects[6]);
  EXPECT_EQ(pushed, (std::vector<uint64_t>{first, 6, 0, 0x40009999u, 0x55}));
  // With an even bottom the last element fills the hole when only a left child is left.
  const uint32_t small = Allocate(8);
  WriteU32(small, objects[0]);
  WriteU32(small + 4, objects[4]);
  Run(0x82379420, small, 0u, 2u, 0x40009999u, 0u);
  EXPECT_EQ(ReadU32(small), objects[4]);
  EXPECT_EQ(pushed[1], 1u);
}

}  // namespace
}  // namespace veskara::guest
