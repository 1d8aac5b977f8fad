// Index data routines: scans, splits, reset rewrites, 24-bit copies and primitive conversions.

#include <gtest/gtest.h>

#include "kit/graphics/index_conversion.h"

namespace kit::graphics {
namespace {

constexpr uint16_t R = 0x1234;  // a reset value

TEST(IndexConversion, CountRules) {
  const struct {
    IndexConversion conversion;
    uint32_t k, host;
  } cases[] = {
      {IndexConversion::kTriangleFan, 2, 0}, {IndexConversion::kTriangleFan, 3, 3},
      {IndexConversion::kTriangleFan, 65535, 3 * 65533}, {IndexConversion::kLineLoop, 1, 0},
      {IndexConversion::kLineLoop, 2, 3}, {IndexConversion::kQuadList, 3, 0},
      {IndexConversion::kQuadList, 7, 6}, {IndexConversion::kQuadList, 8, 12},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertedIndexCount(c.conversion, c.k), c.host) << c.k;
}

TEST(IndexConversion, SplitsAtResetValues) {
  std::vector<PrimitiveRange> ranges = {{9, 9, 9}};  // emptied first
  const uint16_t fan[] = {0, 1, 2, R, 3, 4, 5, 6};
  EXPECT_EQ(SplitAtResetIndex16(fan, R, IndexConversion::kTriangleFan, ranges), 9u);
  EXPECT_EQ(ranges, (std::vector<PrimitiveRange>{{0, 3, 3}, {4, 4, 6}}));

  const uint16_t edges[] = {R, R, 0, 1, 2, R};
  EXPECT_EQ(SplitAtResetIndex16(edges, R, IndexConversion::kTriangleFan, ranges), 3u);
  EXPECT_EQ(ranges, (std::vector<PrimitiveRange>{{2, 3, 3}}));

  const uint16_t loops[] = {7, R, 1, 2};
  EXPECT_EQ(SplitAtResetIndex16(loops, R, IndexConversion::kLineLoop, ranges), 3u);
  EXPECT_EQ(ranges, (std::vector<PrimitiveRange>{{2, 2, 3}}));

  // 32-bit under the mask of mode 2: the low byte does not count.
  const uint32_t words[] = {0x00000001, 0x34120000, 0x341200FF, 0x00000002, 0x00000003, 0x00000004, 0x00000005};
  EXPECT_EQ(SplitAtResetIndex32(words, 0x34120000, ResetIndexMask32(2), IndexConversion::kQuadList, ranges), 6u);
  EXPECT_EQ(ranges, (std::vector<PrimitiveRange>{{3, 4, 6}}));
}

TEST(IndexConversion, Scans) {
  const uint16_t with_ffff[] = {1, 0xFFFF, 2};
  EXPECT_FALSE(FindResetIndex16(with_ffff, R));
  const ResetScan16 scan = ScanResetIndexAndFFFF16(with_ffff, R);
  EXPECT_FALSE(scan.reset_found);
  EXPECT_TRUE(scan.ffff_found);
  const uint16_t both[] = {R, 3, 0xFFFF};
  EXPECT_TRUE(ScanResetIndexAndFFFF16(both, R).reset_found);
  EXPECT_TRUE(ScanResetIndexAndFFFF16(both, R).ffff_found);
  EXPECT_TRUE(ScanResetIndexAndFFFF16(both, 0xFFFF).reset_found);
  EXPECT_FALSE(ScanResetIndexAndFFFF16(both, 0xFFFF).ffff_found);
  const uint32_t words[] = {0xAB000001, 0x00000002};
  EXPECT_TRUE(FindResetIndex32(words, 0x000001, ResetIndexMask32(0)));
  EXPECT_FALSE(FindResetIndex32(words, 0xAB000001, ResetIndexMask32(0)));
  EXPECT_FALSE(FindResetIndex16({}, R));
}

TEST(IndexConversion, ResetRewrites) {
  const uint16_t source16[] = {1, R, 0xFFFF};
  uint16_t out16[3];
  ASSERT_TRUE(ReplaceResetIndex16To16(source16, out16, R));
  EXPECT_EQ(out16[0], 1);
  EXPECT_EQ(out16[1], 0xFFFF);
  uint32_t out32[3];
  ASSERT_TRUE(ReplaceResetIndex16To32(source16, out32, R));
  EXPECT_EQ(out32[1], 0xFFFFFFFFu);
  EXPECT_EQ(out32[2], 0xFFFFu);  // a genuine 0xFFFF index stays an index
  uint16_t short16[2];
  EXPECT_FALSE(ReplaceResetIndex16To16(source16, short16, R));

  // Mode 2 with reset 0xFFFFFF00: both raw words that match under the mask become the cut.
  const uint32_t source32[] = {0xFFFFFF00, 0xFFFFFF7F, 0x01020300};
  ASSERT_TRUE(ReplaceResetIndex32(source32, out32, 0xFFFFFF00, 2, true));
  EXPECT_EQ(out32[0], 0xFFFFFFFFu);
  EXPECT_EQ(out32[1], 0xFFFFFFFFu);
  EXPECT_EQ(out32[2], 0x00030201u);
  const uint32_t modes[] = {0x11223344};
  const struct {
    uint32_t endian;
    bool swap;
    uint32_t expected;
  } cases[] = {
      {0, true, 0x00223344}, {1, true, 0x00114433}, {2, true, 0x00332211},
      {3, true, 0x00441122}, {3, false, 0x11220044},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ReplaceResetIndex32(modes, out32, 0, c.endian, c.swap));
    EXPECT_EQ(out32[0], c.expected) << c.endian;
  }
}

TEST(IndexConversion, Copies24) {
  // Raw bytes 0x44, 0x33, 0x22, 0x11 (lowest first) are the host word 0x11223344.
  const uint32_t raw[] = {0x11223344};
  const uint32_t expected[] = {0x223344, 0x114433, 0x332211, 0x441122};
  for (uint32_t endian = 0; endian < 4; ++endian) {
    uint32_t out[1];
    ASSERT_TRUE(CopyIndices24(raw, out, endian));
    EXPECT_EQ(out[0], expected[endian]) << endian;
  }
  EXPECT_FALSE(CopyIndices24(raw, std::span<uint32_t>(), 0));
}

TEST(IndexConversion, PrimitiveConversions) {
  std::vector<PrimitiveRange> ranges;
  const uint16_t fan[] = {0, 1, 2, R, 3, 4, 5, 6};
  const uint32_t total = SplitAtResetIndex16(fan, R, IndexConversion::kTriangleFan, ranges);
  std::vector<uint16_t> out(total);
  ASSERT_TRUE(ConvertPrimitives16(IndexConversion::kTriangleFan, fan, ranges, out));
  EXPECT_EQ(out, (std::vector<uint16_t>{1, 2, 0, 4, 5, 3, 5, 6, 3}));

  const uint16_t quads[] = {0, 1, 2, 3, 4, 5, 6};
  SplitAtResetIndex16(quads, R, IndexConversion::kQuadList, ranges);
  out.assign(6, 0);
  ASSERT_TRUE(ConvertPrimitives16(IndexConversion::kQuadList, quads, ranges, out));
  EXPECT_EQ(out, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

  const uint32_t loops[] = {5, 6, 7, 0xFFFFFFFF, 8, 9};
  const uint32_t loop_total =
      SplitAtResetIndex32(loops, 0x00FFFFFF, ResetIndexMask32(0), IndexConversion::kLineLoop, ranges);
  std::vector<uint32_t> out32(loop_total);
  ASSERT_TRUE(ConvertPrimitives32(IndexConversion::kLineLoop, loops, ranges, out32));
  EXPECT_EQ(out32, (std::vector<uint32_t>{5, 6, 7, 5, 8, 9, 8}));

  // Big-endian words (mode 2) become host-order 24-bit indices.
  const uint32_t big[] = {0x01000000, 0x02000000, 0x03000000};
  const PrimitiveRange one[] = {{0, 3, 3}};
  out32.assign(3, 0);
  ASSERT_TRUE(ConvertPrimitives32To24(IndexConversion::kTriangleFan, big, one, 2, out32));
  EXPECT_EQ(out32, (std::vector<uint32_t>{2, 3, 1}));
}

TEST(IndexConversion, RangesOutsideTheirSpansAreRefused) {
  const uint16_t source[] = {0, 1, 2, 3};
  uint16_t destination[6] = {};
  const PrimitiveRange past_the_source[] = {{2, 4, 6}};
  EXPECT_FALSE(ConvertPrimitives16(IndexConversion::kQuadList, source, past_the_source, destination));
  const PrimitiveRange too_much_output[] = {{0, 4, 6}, {0, 4, 6}};
  EXPECT_FALSE(ConvertPrimitives16(IndexConversion::kQuadList, source, too_much_output, destination));
  // A range that claims more host indices than its primitive makes writes only its own.
  const PrimitiveRange generous[] = {{0, 3, 5}};
  uint16_t filled[5] = {9, 9, 9, 9, 9};
  EXPECT_TRUE(ConvertPrimitives16(IndexConversion::kTriangleFan, std::span<const uint16_t>(source, 3), generous,
                                  filled));
  EXPECT_EQ(filled[3], 9);
}

TEST(IndexConversion, SingleLineLoops) {
  const uint16_t loop[] = {4, 5, 6};
  uint16_t out[4];
  ASSERT_TRUE(CopyLineLoop16(loop, out));
  EXPECT_EQ(out[3], 4);
  uint16_t small[3];
  EXPECT_FALSE(CopyLineLoop16(loop, small));
  const uint32_t one[] = {9};
  uint32_t out32[1] = {0};
  EXPECT_TRUE(CopyLineLoop32(one, out32));
  EXPECT_EQ(out32[0], 0u);  // a single index is no loop: nothing written
}

}  // namespace
}  // namespace kit::graphics
