#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strings/string.h"
#include "strings/string_array.h"
#include "strings/tests/engine_test.h"

namespace veskara::guest {
namespace {

class StringArrayTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    InstallModelHeap();
    array = Allocate(16u, 4);
  }

  int32_t Field(uint32_t offset) const { return static_cast<int32_t>(ReadU32(array + offset)); }
  uint32_t Element(int32_t i) const { return ReadU32(Field(12u) + 4 * i); }
  std::string ElementText(int32_t i) const {
    const uint32_t t = Element(i);
    return t ? ReadBytes(t, kit::LoadU16(base, t - 4)) : std::string("<null>");
  }
  std::vector<std::string> Elements() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < Field(8u); ++i) out.push_back(ElementText(i));
    return out;
  }
  uint32_t Make(std::string_view value) {
    const uint32_t slot = Allocate(4, 4);
    Run(0x82309AD0, slot, CString(value));
    return slot;
  }
  void Append(std::string_view value) {
    const uint32_t slot = Make(value);
    Run(0x8230A918, array, slot);
    Run(0x82349A70, slot);
  }

  uint32_t array = 0;
};

TEST_F(StringArrayTest, InitStoresTheGrowthStepWithAMinimumOf8) {
  struct Case { int32_t step; int32_t stored; };
  for (const Case c : {Case{-1, 8}, Case{0, 8}, Case{7, 8}, Case{20, 20}}) {
    Run(0x8230ABC0, array, 0, c.step);
    EXPECT_EQ(Field(4u), c.stored) << c.step;
    EXPECT_EQ(Field(8u), 0);
    EXPECT_EQ(Field(12u), 0);
  }
  Run(0x8230ABC0, array, 3, -1);
  EXPECT_EQ(Elements(), (std::vector<std::string>{"<null>", "<null>", "<null>"}));
  EXPECT_EQ(kit::runtime::FunctionName(0x8230ABC0), "Array::Init");
}

TEST_F(StringArrayTest, GrowthIsExactFirstThenByTheStep) {
  Run(0x8230ABC0, array, 0, -1);
  std::vector<int32_t> capacities;
  for (int i = 0; i < 10; ++i) {
    Append(std::to_string(i));
    capacities.push_back(Field(0u));
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{1, 9, 9, 9, 9, 9, 9, 9, 9, 17}));
  EXPECT_EQ(Elements(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(static_cast<int32_t>(Run(0x8230A918, array, Make("x"))), 10);
}

TEST_F(StringArrayTest, AutomaticGrowthIsAnEighthWithinBounds) {
  struct Case { int32_t full; int32_t capacity; };
  for (const Case c : {Case{100, 112}, Case{10000, 11024}, Case{8, 12}}) {
    Run(0x8230ABC0, array, 0, -1);
    Run(0x8230A758, array, c.full, 0);
    EXPECT_EQ(Field(0u), c.full);
    Run(0x8230A758, array, c.full + 1, -1);
    EXPECT_EQ(Field(0u), c.capacity) << c.full;
    EXPECT_EQ(Field(4u), 0);
    Run(0x8230A6F8, array);
  }
}

TEST_F(StringArrayTest, ShrinkingReleasesAndRegrowingPresentsNullStrings) {
  Run(0x8230ABC0, array, 0, -1);
  const size_t blocks = LiveBlocks();
  for (const char* t : {"a", "b", "c", "d", "e"}) Append(t);
  EXPECT_EQ(LiveBlocks(), blocks + 6);  // five texts and the storage
  Run(0x8230A758, array, 2, -1);
  EXPECT_EQ(LiveBlocks(), blocks + 3);
  Run(0x8230A758, array, 5, -1);
  EXPECT_EQ(Elements(), (std::vector<std::string>{"a", "b", "<null>", "<null>", "<null>"}));
  Run(0x8230A6F8, array);
  EXPECT_EQ(LiveBlocks(), blocks);
  EXPECT_EQ(Field(0u), 0);
}

TEST_F(StringArrayTest, AppendedStringsShareTheirBlocks) {
  Run(0x8230ABC0, array, 0, -1);
  const uint32_t slot = Make("shared");
  Run(0x8230A918, array, slot);
  EXPECT_EQ(Element(0), ReadU32(slot));
  EXPECT_EQ(ReadU32(ReadU32(slot) - 8), 2u);
}

TEST_F(StringArrayTest, TokensAreAppendedWithOrWithoutEmptyOnes) {
  struct Case { bool keep_empty; std::vector<std::string> tokens; };
  const Case cases[] = {{false, {"a", "b", "c"}}, {true, {"a", "b", "<null>", "c"}}};
  for (const Case& c : cases) {
    Run(0x8230ABC0, array, 0, -1);
    const int32_t appended = static_cast<int32_t>(
        Run(0x8230A960, Make("a b  c"), array, Make(" "), static_cast<uint8_t>(c.keep_empty)));
    EXPECT_EQ(Elements(), c.tokens);
    EXPECT_EQ(appended, static_cast<int32_t>(c.tokens.size()));
    Run(0x8230A6F8, array);
  }
  Run(0x8230ABC0, array, 0, -1);
  Run(0x8230A960, Make(std::string(300, 'k') + " z"), array, Make(" "), 0u);
  EXPECT_EQ(Elements(), (std::vector<std::string>{std::string(255, 'k'), "z"}));
  EXPECT_EQ(Run(0x8230A960, Allocate(4, 4), array, Make(" "), 0u), 0u);
}

TEST_F(StringArrayTest, AFailedGrowthLeavesTheArrayAsItWas) {
  Run(0x8230ABC0, array, 0, -1);
  Append("kept");
  fail_allocations_ = true;
  EXPECT_EQ(static_cast<int32_t>(Run(0x8230A918, array, Make(""))), -1);
  Run(0x8230A758, array, 40, -1);
  EXPECT_EQ(Elements(), (std::vector<std::string>{"kept"}));
}

}  // namespace
}  // namespace veskara::guest
