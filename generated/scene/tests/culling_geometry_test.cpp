// The scene view's culling geometry: sphere relations, plane sets from view volumes, and zone
// records found or created by key.
#include <cstring>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class CullingGeometryTest : public kit::testing::GuestTest {
 protected:
  CullingGeometryTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) {
      sizes.push_back(c.r3.u32);
      c.r3.u64 = Allocate(c.r3.u32 + 16, 16);
    });
    Fake(0x82335C88, "Heap::Realloc", [this](kit::PPCContext& c, uint8_t* b) {
      sizes.push_back(c.r4.u32);
      const uint32_t fresh = Allocate(c.r4.u32 + 16, 16);
      if (c.r3.u32 != 0) std::memmove(b + fresh, b + c.r3.u32, c.r4.u32);
      c.r3.u64 = fresh;
    });
    Fake(0x82335DC8, "Heap::Free");
  }
  uint32_t Sphere(float x, float y, float z, float r) {
    const uint32_t s = Allocate(16, 16);
    WriteFloats(s, {x, y, z, r});
    return s;
  }
  std::vector<uint32_t> sizes;
};

TEST_F(CullingGeometryTest, SpheresAreApartOverlappingOrInside) {
  struct Case {
    float ax, ar, bx, br;
    int32_t want;
  };
  const Case cases[] = {{0, 1, 3, 1, 0}, {0, 1, 2, 1, 1}, {0, 3, 2, 1, 1}, {0, 3, 0.5f, 1, -1},
                        {0, 2, 0, 1, -1}, {0, 1, 0, 1, 1}, {0, 1, 1.5f, 1, 1}};
  for (const Case& c : cases) {
    const uint64_t r = Run(0x8232EA08, Sphere(c.ax, 0, 0, c.ar), Sphere(c.bx, 0, 0, c.br));
    EXPECT_EQ(static_cast<int32_t>(r), c.want) << c.ax << " " << c.ar << " " << c.bx << " " << c.br;
  }
}

TEST_F(CullingGeometryTest, APlaneSetTakesAtMostEightPlanesOfAVolume) {
  const uint32_t volume = Allocate(256, 16);
  for (uint32_t i = 0; i < 56; ++i) WriteF32(volume + 4 * i, static_cast<float>(i));
  WriteFloats(volume + 224, {7, 8, 9, 10});
  const uint32_t set = Allocate(160, 16);
  for (uint32_t i = 0; i < 160; i += 4) WriteU32(set + i, 0xEEEEEEEE);
  WriteU32(volume + 240, 6);
  Run(0x8232DFC0, set, volume);
  EXPECT_EQ(ReadU32(set + 148), 6u);
  EXPECT_EQ(ReadF32(set + 16 * 5 + 12), 23.0f);
  EXPECT_EQ(ReadU32(set + 16 * 6), 0xEEEEEEEEu) << "planes past the count are not copied";
  EXPECT_EQ(ReadF32(set + 128 + 12), 10.0f);
  EXPECT_EQ(ReadU32(set + 144) >> 24, 0u);
  WriteU32(volume + 240, 14);
  Run(0x8232DFC0, set, volume);
  EXPECT_EQ(ReadU32(set + 148), 8u);
  EXPECT_EQ(ReadF32(set + 16 * 7), 28.0f);
  EXPECT_EQ(ReadF32(set + 128), 7.0f) << "the vector, not a ninth plane";
  const uint32_t copy = Allocate(160, 16);
  Run(0x8232E3C0, copy, set);
  EXPECT_EQ(std::memcmp(base + copy, base + set, 145), 0);
  EXPECT_EQ(ReadU32(copy + 148), 8u);
}

TEST_F(CullingGeometryTest, ZoneRecordsAreFoundOrCreatedByKey) {
  const uint32_t zones = Allocate(40, 16);
  const uint32_t table = Allocate(64);
  for (uint32_t i = 0; i < 16; ++i) WriteU32(table + 4 * i, 0xFFFFFFFF);
  WriteU32(zones + 16, table);
  WriteU32(zones + 28, 16);  // the list vector's step
  const uint32_t first = static_cast<uint32_t>(Run(0x823317E8, zones, 5u));
  EXPECT_EQ(ReadU32(first), 5u);
  EXPECT_EQ(ReadU32(first + 4), 0u);
  EXPECT_EQ(ReadU32(first + 164), 0u) << "an empty plane set";
  EXPECT_EQ(ReadU32(table + 20), 0u);
  EXPECT_EQ(sizes, std::vector<uint32_t>{16 * 1296}) << "room for the step";
  EXPECT_EQ(Run(0x823317E8, zones, 5u), first);
  const uint32_t second = static_cast<uint32_t>(Run(0x823317E8, zones, 2u));
  EXPECT_EQ(second, first + 1296);
  EXPECT_EQ(ReadU32(table + 8), 1u);
  EXPECT_EQ(ReadU32(zones + 32), 2u);
}

TEST_F(CullingGeometryTest, ZoneVectorsGrowByAnEighthWithoutAStep) {
  const uint32_t vector = Allocate(20, 16);
  Run(0x8232EE70, vector, 40u, 0u);
  sizes.clear();
  Run(0x8232EE70, vector, 41u, 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(vector + 4), 45u);
  EXPECT_EQ(sizes, std::vector<uint32_t>{45 * 1296});
  Run(0x8232EE70, vector, 0u, 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(vector + 16), 0u);
}

}  // namespace
}  // namespace veskara::guest
