// Scores from event counts and rank texts; the section progress table and its fractions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class ScoreTest : public kit::testing::GuestTest {
 protected:
  void SetUp() override {
    for (uint32_t i = 0; i < 29; ++i) WriteWords(0x82565800 + 8 * i, {0, 0});
    WriteWords(0x82565800, {0xF3A00001, 10});
    WriteWords(0x82565808, {0xF3A00002, 0xFFFFFFFB});  // -5
    WriteWords(0x82565810, {0xF3A0003F, 1000});
    WriteWords(0x82565818, {0xF3A00001, 77});  // a second entry of one id is never used
    WriteWords(0x82565820, {0xF3A00045, 1});
    // Rank table: section thresholds 100, 200, 300 ...
    for (uint32_t i = 0; i < 7; ++i) WriteWords(0x825658E8 + 12 * i, {1000 * i, 100 * (i + 1), 0xDCC00010 + i});
  }
};

TEST_F(ScoreTest, WeightedSumsCountEveryEventOrTheListedOnes) {
  const uint32_t record = Allocate(256);
  EXPECT_EQ(Run(0x820972E8, record, 0u, 0u), 0u);
  WriteWords(record, {999, 3, 2});  // word 0 is not a counter
  WriteU32(record + 4 * 63, 2);
  WriteU32(record + 4 * 17, 50);     // an event without a value
  EXPECT_EQ(static_cast<int32_t>(Run(0x820972E8, record, 0u, 0u)), 30 - 10 + 2000);
  const uint32_t ids = Allocate(16);
  WriteWords(ids, {0xF3A00002, 0xF3A00002, 0xF3A00045});  // index 0x45 reads counter 63
  EXPECT_EQ(static_cast<int32_t>(Run(0x820972E8, record, ids, 3u)), -10 - 10 + 2);
  EXPECT_EQ(Run(0x820972E8, record, ids, 0u), 0u);
  EXPECT_EQ(Run(0x820972E8, record, ids, 0xFFFFFFFFu), 0u);
}

TEST_F(ScoreTest, BookTotalsSkipRecordZeroAndRowsFollowTheSection) {
  const uint32_t book = Allocate(8192);
  WriteU32(book + 4, 100);              // record 0
  WriteU32(book + 256 * 1 + 4, 1);
  WriteU32(book + 256 * 31 + 4, 2);
  EXPECT_EQ(Run(0x820973D0, book, 0u, 0u), 30u);
  EXPECT_EQ(Run(0x82090CB8, book, 0xF3400005u), book + 256 * 5);
  EXPECT_EQ(Run(0x82090CB8, book, 0xF3400020u), book + 256 * 31);
  EXPECT_EQ(Run(0x82090CB8, book, 0xFFFFFFFFu), book + 256 * 31);
}

TEST_F(ScoreTest, RankTextsNeedAScoreBelowTheThreshold) {
  struct Case {
    int32_t score;
    uint32_t text;
  };
  const Case cases[] = {{-5, 0xDCC00010}, {99, 0xDCC00010}, {100, 0xDCC00011}, {699, 0xDCC00016}, {700, 0xDCC00087}};
  for (const Case& c : cases) EXPECT_EQ(Run(0x820967F8, static_cast<uint32_t>(c.score)), c.text) << c.score;

  FakeReturning(0x8208CF10, "GetCurrentScreenId", 0xFFFFFFFF);
  EXPECT_EQ(Run(0x82096850), 0xDCC00080u);
  FakeReturning(0x8208CF10, "GetCurrentScreenId", 0xF3400002);
  WriteU32(0x826AD9A4 + 256 * 2 + 4, 25);  // 250 points
  EXPECT_EQ(Run(0x82096850), 0xDCC00012u);
}

TEST_F(ScoreTest, ScriptsRetuneThresholdsAndValues) {
  WriteU32(0x825658E8 + 12 * 4 + 8, 0xDCC00011);  // two entries share a text
  Run(0x82096920, 5u, 6u, 0xDCC00011u);
  EXPECT_EQ(ReadU32(0x825658E8 + 12 * 1), 5u);
  EXPECT_EQ(ReadU32(0x825658E8 + 12 * 1 + 4), 6u);
  EXPECT_EQ(ReadU32(0x825658E8 + 12 * 4 + 4), 6u);
  EXPECT_EQ(ReadU32(0x825658E8 + 12 * 2 + 4), 300u);
  Run(0x82096958, 0xF3A00001u, 3u);
  EXPECT_EQ(ReadU32(0x82565804), 3u);
  EXPECT_EQ(ReadU32(0x8256581C), 77u);
  Run(0x82096958, 0xF3A00030u, 3u);  // absent: nothing
  EXPECT_EQ(ReadU32(0x82565804 + 8 * 28), 0u);
}

class SectionProgressTest : public kit::testing::GuestTest {
 protected:
  void SetUp() override {
    for (uint32_t i = 0; i < 11; ++i) {
      WriteU32(0x82031458 + 44 * i, 0xF2100100 + i);
      for (uint32_t k = 0; k < 8; ++k) WriteU32(0x82031458 + 44 * i + 8 + 4 * k, 4);
    }
    WriteF32(0x8202EA68, 0.0f);
    WriteF32(0x8202ECAC, 1.0f);
    WriteF32(0x82059EA4, 0.25f);
    WriteF32(0x8202ECC4, 0.5f);
    table = Allocate(1544);
    Run(0x82096518, table);
  }
  float Fraction(uint32_t slot, uint32_t kind) { return static_cast<float>(RunF(0x82096170, slot, kind)); }
  uint32_t table = 0;
};

TEST_F(SectionProgressTest, FindCurrentMatchesADescriptor) {
  const uint32_t out_descriptor = Allocate(4), out_slot = Allocate(4);
  WriteU32(out_descriptor, 0x1234);
  WriteU32(table + 0x600, 0xF2100999);
  EXPECT_EQ(Run(0x82096498, table, out_descriptor, out_slot), 0u);
  EXPECT_EQ(ReadU32(out_descriptor), 0x1234u);
  WriteU32(table + 0x600, 0xF2100103);
  EXPECT_EQ(Run(0x82096498, table, out_descriptor, out_slot), 1u);
  EXPECT_EQ(ReadU32(out_descriptor), 0x82031458u + 44 * 3);
  EXPECT_EQ(ReadU32(out_slot), table + 48 * 3);
}

TEST_F(SectionProgressTest, FractionsByKind) {
  const uint32_t slot = table + 48 * 2;
  WriteWords(slot + 12, {1, 9, 2, 0, 0, 0, 7, 3});
  WriteU32(0x82031458 + 44 * 2 + 8 + 4 * 4, 0);  // kind 4 has nothing to get
  struct Case {
    uint32_t kind, flags;
    float value;
  };
  const Case cases[] = {
      {0, 0, 0.25f}, {1, 0, 1.0f}, {2, 0, 0.5f}, {4, 0, 0.0f}, {6, 0, 7.0f}, {7, 0, 0.75f},
      {8, 0x10, 1.0f}, {8, 0x11, 0.0f}, {9, 0x11, 1.0f}, {9, 0x2, 0.0f}, {10, 0x4, 1.0f}, {10, 0x10, 0.0f},
      {11, 0x10, 0.25f}, {11, 0, 0.0f}, {15, 0, 0.5f},
  };
  for (const Case& c : cases) {
    WriteU32(slot + 8, c.flags);
    EXPECT_EQ(Fraction(slot, c.kind), c.value) << c.kind << " " << c.flags;
  }
  // Kind 12: weights 2 x kind 0 and 4 x kind 2, each times the factor 0.5.
  WriteWords(0x82579B4C, {0, 2, 2, 4, 16, 0});
  WriteU32(slot + 8, 0);
  EXPECT_EQ(Fraction(slot, 12), 0.25f + 1.0f);
  WriteWords(0x82579AEC, {16, 0});
  EXPECT_EQ(Fraction(slot, 13), 0.0f);
}

TEST_F(SectionProgressTest, AveragesOverCompletedSectionsAndTheOverallSum) {
  EXPECT_TRUE(std::isnan(RunF(0x820960F0, table, 2u)));
  for (uint32_t i : {1u, 4u}) WriteU32(table + 48 * i + 8, 0x10);
  WriteU32(table + 48 * 1 + 12 + 8, 4);
  WriteU32(table + 48 * 4 + 12 + 8, 2);
  EXPECT_EQ(RunF(0x820960F0, table, 2u), 0.75);
  WriteU32(table + 48 * 12 + 8, 0x10);  // beyond the described slots: never visited
  WriteU32(table + 48 * 12 + 12 + 8, 4);
  EXPECT_EQ(RunF(0x820960F0, table, 2u), 0.75);
  WriteU32(table + 48 * 0 + 12 + 24, 3);
  WriteU32(table + 48 * 10 + 12 + 24, 4);
  WriteU32(table + 48 * 11 + 12 + 24, 100);
  EXPECT_EQ(RunF(0x82096388, table, 5u), 7.0);
  WriteWords(0x82579B1C, {2, 1, 16, 0});  // kind 16: kind 2 times the factor
  EXPECT_EQ(RunF(0x82096388, table, 4u), 0.375);
}

TEST_F(SectionProgressTest, ResetPreparesAllSlotsAndKeepsTheCurrentSection) {
  WriteU32(table + 0x600, 0xF2100104);
  WriteU32(table + 48 * 20 + 8, 0x10);
  WriteU32(table + 48 * 20 + 12, 9);
  Run(0x82096518, table);
  EXPECT_EQ(ReadU32(table + 48 * 10), 0xF210010Au);
  EXPECT_EQ(ReadU32(table + 48 * 10 + 4), 10u);
  EXPECT_EQ(ReadU32(table + 48 * 20), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(table + 48 * 20 + 4), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(table + 48 * 20 + 8), 0u);
  EXPECT_EQ(ReadU32(table + 48 * 20 + 12), 0u);
  EXPECT_EQ(ReadU32(table + 0x600), 0xF2100104u);
}

}  // namespace
}  // namespace veskara::guest
