#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;
class FacingTest : public kit::testing::GuestTest {
 protected:
  std::vector<float> Matrix(uint32_t at) {
    std::vector<float> m;
    for (uint32_t i = 0; i < 16; ++i) m.push_back(ReadF32(at + 4 * i));
    return m;
  }
};

constexpr float kPi = std::numbers::pi_v<float>;

void ExpectNear(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 2e-6f) << "element " << i;
}

uint64_t Pair(float a, float b) {
  uint32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  return (uint64_t{x} << 32) | y;
}

TEST_F(FacingTest, AnglesGiveTheirRotation) {
  struct Case {
    float pitch, yaw, roll;
    std::vector<float> rows;
  };
  const Case cases[] = {
      {0, 0, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {0, kPi / 2, 0, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},   // +X turns onto -Z
      {kPi / 2, 0, 0, {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}},   // about X
      {0, 0, kPi / 2, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},   // about Z
      {0, 2 * kPi + kPi / 2, 0, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},  // reduced first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pitch << " " << c.yaw << " " << c.roll);
    const uint32_t out = Allocate(64);
    Run(0x8208F3C8, out, kit::Arg128{Pair(c.pitch, c.yaw), Pair(c.roll, 123.0f)});
    ExpectNear(Matrix(out), c.rows);
  }
}

TEST_F(FacingTest, RollIsAppliedBeforePitchAndYaw) {
  // Rz(roll)·Rx(pitch)·Ry(yaw) with every angle a quarter turn.
  const uint32_t out = Allocate(64);
  Run(0x8208F3C8, out, kit::Arg128{Pair(kPi / 2, kPi / 2), Pair(kPi / 2, 0)});
  // The product of the three single-axis matrices, each from its own half-angle quaternion;
  // the other order, Ry·Rx·Rz, would give rows (-1, 0, 0), (0, 0, 1), (0, 1, 0).
  ExpectNear(Matrix(out), {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1});
}

TEST_F(FacingTest, SinCosWritesFourLanesEach) {
  const uint32_t s = Allocate(16), c = Allocate(16);
  ctx.v[1].f32[0] = 0;
  ctx.v[1].f32[1] = kPi / 2;
  ctx.v[1].f32[2] = -kPi;
  ctx.v[1].f32[3] = 7 * kPi / 2;
  Run(0x8208F580, s + 4, c + 8);  // the low address bits are ignored
  const float sines[] = {0, 1, 0, -1}, cosines[] = {1, 0, -1, 0};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(ReadF32(s + 4 * i), sines[i], 2e-6f) << i;
    EXPECT_NEAR(ReadF32(c + 4 * i), cosines[i], 2e-6f) << i;
  }
}

class SpatialSetterTest : public kit::testing::GuestTest {
 protected:
  void SetUp() override {
    Fake(0x82345048, "SpatialObject::SetTransform", [this](kit::PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 16; ++i) given.push_back(kit::LoadF32(b, c.r4.u32 + 4 * i));
      EXPECT_EQ(c.r3.u32, object);
    });
    Fake(0x82344630, "QuatFromMatrix", [](kit::PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 4; ++i) kit::StoreF32(b, c.r3.u32 + 4 * i, 0.5f + i);
    });
    object = Allocate(512);
    for (uint32_t i = 0; i < 16; ++i) WriteF32(object + 192 + 4 * i, 10.0f + i);
  }
  uint32_t Target(uint32_t count) {
    const uint32_t vtable = Allocate(16);
    WriteVtable(vtable, {0, 0, 0x82600000});
    Fake(0x82600000, "target released");
    const uint32_t target = Allocate(704);
    WriteWords(target, {vtable, count});
    WriteU8(target + 698, 1);
    WriteU32(object + 112, target);
    return target;
  }
  uint32_t object = 0;
  std::vector<float> given;
};

TEST_F(SpatialSetterTest, SetPositionKeepsTheRotationRowsAndForcesW) {
  const uint32_t target = Target(2);
  const uint32_t position = Allocate(16);
  WriteFloats(position, {1, 2, 3, 9});
  Run(0x82090F98, object, position);
  ASSERT_EQ(given.size(), 16u);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(given[i], 10.0f + i);
  EXPECT_EQ(std::vector<float>(given.begin() + 12, given.end()), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(ReadBytes(target + 256, 16), ReadBytes(position, 16));  // the target first, w as given
  EXPECT_EQ(ReadBytes(target + 698, 1), std::string(1, '\0'));
  EXPECT_EQ(ReadU32(target + 4), 2u);
  EXPECT_EQ(CallCount("target released"), 0u);
}

TEST_F(SpatialSetterTest, WithoutATargetOnlyTheTransformChanges) {
  const uint32_t angles = Allocate(16);
  Run(0x8208F290, object, angles);
  EXPECT_EQ(CallNames(), Names{"SpatialObject::SetTransform"});
  ExpectNear(given, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 22, 23, 24, 1});
}

TEST_F(SpatialSetterTest, RotationGoesToTheTargetAndTheTemporaryReferenceCanBeItsLast) {
  const uint32_t target = Target(0);  // only the setter's temporary reference keeps it
  const uint32_t angles = Allocate(16);
  WriteFloats(angles, {0, kPi / 2, 0, 0});
  Run(0x8208F290, object, angles);
  EXPECT_EQ(CallNames(), (Names{"SpatialObject::SetTransform", "QuatFromMatrix", "target released"}));
  ExpectNear(std::vector<float>(given.begin(), given.begin() + 4), {0, 0, -1, 0});
  EXPECT_EQ(ReadF32(target + 336), 0.5f);
  EXPECT_EQ(ReadF32(target + 348), 3.5f);
  EXPECT_EQ(ReadBytes(target + 698, 1), std::string(1, '\0'));
}

}  // namespace
}  // namespace veskara::guest
