// The tree update: world transforms parent before child, valid bits and bounds.

#include "scene_test_support.h"

namespace veskara::guest::testing {
namespace {

class TransformUpdateTest : public SceneTest {
 protected:
  static constexpr uint32_t kBoundsSlot = 0x82710088;  // slot 34
  TransformUpdateTest() {
    WriteU32(kVtable + 34 * 4, kBoundsSlot);
    // Every object reports the unit box around its local position (in its parent's space).
    Fake(kBoundsSlot, "bounds", [this](kit::PPCContext& c, uint8_t*) {
      const uint32_t position = ReadU32(c.r3.u32 + 20) + 112;
      for (uint32_t k = 0; k < 3; ++k) {
        WriteF32(c.r4.u32 + 4 * k, ReadF32(position + 4 * k) - 1);
        WriteF32(c.r4.u32 + 16 + 4 * k, ReadF32(position + 4 * k) + 1);
      }
      WriteF32(c.r4.u32 + 12, 1);
      WriteF32(c.r4.u32 + 28, 1);
      c.r3.u64 = 1;
    });
    // The box transform moves the box by the matrix's position row (enough for translations).
    Fake(0x823B0E58, "Aabb::Transform", [this](kit::PPCContext& c, uint8_t*) {
      for (uint32_t corner = 0; corner < 2; ++corner) {
        for (uint32_t k = 0; k < 3; ++k) {
          const uint32_t at = c.r3.u32 + 16 * corner + 4 * k;
          WriteF32(at, ReadF32(at) + ReadF32(c.r4.u32 + 48 + 4 * k));
        }
      }
    });
    Fake(0x8240F758, "RenderRecord::Combine");
    Fake(0x82345DA8, "TransformBlock::~TransformBlock");
    WriteF32(0x8200134C, 0.5f);
    WriteF32(0x8200724C, 0.125f);
  }
  // A positioned object: a block whose local transform is a translation.
  uint32_t Positioned(const std::string& name, float x, float y, float z, bool relative) {
    const uint32_t o = Make(name);
    const uint32_t block = Allocate(352);
    WriteFloats(block + 64, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
    WriteU32(o + 20, block);
    WriteU32(o + 8, 0x1);
    if (relative) WriteU32(o + 36, State(o) | 0x8);
    return o;
  }
  std::vector<float> Position(uint32_t o) {
    const uint32_t b = ReadU32(o + 20);
    return {ReadF32(b + 48), ReadF32(b + 52), ReadF32(b + 56)};
  }
  uint32_t Stamp(uint32_t o) { return ReadU32(ReadU32(o + 20) + 344); }
};

TEST_F(TransformUpdateTest, ParentsAreComposedBeforeTheirChildren) {
  const uint32_t p = Positioned("p", 1, 0, 0, false);
  const uint32_t c = Positioned("c", 0, 2, 0, true);
  const uint32_t g = Positioned("g", 0, 0, 3, true);
  Append(p, c);
  Append(c, g);
  WriteU32(0x82642C78, 7);
  Run(0x82339A48, p);
  EXPECT_EQ(Position(p), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(Position(c), (std::vector<float>{1, 2, 0}));
  EXPECT_EQ(Position(g), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(Stamp(g), 7u);
  EXPECT_EQ(ReadU32(ReadU32(g + 20) + 328) & 0xD0000000u, 0xD0000000u);

  // The parent's subtree box holds the grandchild's box, moved into world space.
  const uint32_t pb = ReadU32(p + 20);
  EXPECT_EQ(ReadF32(pb + 128 + 8), -1.0f);
  EXPECT_EQ(ReadF32(pb + 144 + 8), 4.0f);
  EXPECT_EQ(ReadF32(pb + 144 + 4), 3.0f);

  // Nothing changed: no world transform is redone.
  WriteU32(0x82642C78, 8);
  Run(0x82339A48, p);
  EXPECT_EQ(Stamp(p), 7u);
  EXPECT_EQ(Stamp(g), 7u);

  // A new local transform of the parent (its valid bit cleared) is passed down to every child.
  WriteF32(ReadU32(p + 20) + 64 + 48, 5.0f);
  WriteU32(pb + 328, ReadU32(pb + 328) & ~0x10000000u);
  Run(0x82339A48, p);
  EXPECT_EQ(Position(g), (std::vector<float>{5, 2, 3}));
  EXPECT_EQ(Stamp(g), 8u);
}

TEST_F(TransformUpdateTest, AnObjectWithoutTheMaskBitIsSkippedWithItsSubtree) {
  const uint32_t p = Positioned("p", 1, 0, 0, false);
  const uint32_t c = Positioned("c", 0, 2, 0, true);
  const uint32_t g = Positioned("g", 0, 0, 3, true);
  Append(p, c);
  Append(c, g);
  WriteU32(c + 8, 0);
  Run(0x82339A48, p);
  EXPECT_EQ(Position(c), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(Position(g), (std::vector<float>{0, 0, 0}));
}

TEST_F(TransformUpdateTest, PointSizedBoundsGiveTheHalfSizeBoxAroundTheLocalPosition) {
  const uint32_t p = Positioned("p", 0, 0, 0, false);
  const uint32_t c = Positioned("c", 2, 0, 0, false);
  Append(p, c);
  const uint32_t cb = ReadU32(c + 20);
  WriteU32(cb + 328, 0x01000000);
  WriteFloats(cb + 176, {9, 9, 9, 9});
  const uint32_t result = static_cast<uint32_t>(Run(0x82339A48, p));
  EXPECT_EQ(result & 0x08000000, 0x08000000u);
  EXPECT_EQ(ReadF32(cb + 128), 1.875f);
  EXPECT_EQ(ReadF32(cb + 144), 2.125f);
  EXPECT_EQ(ReadF32(cb + 176), 9.0f) << "the own box is not rewritten";
  EXPECT_EQ(ReadU32(p + 8) & 0x08000000, 0x08000000u);
}

}  // namespace
}  // namespace veskara::guest::testing
