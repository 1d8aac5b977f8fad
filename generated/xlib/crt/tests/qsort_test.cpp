#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "xlib/crt/tests/crt_test.h"

namespace veskara::guest::testing {
namespace {

constexpr uint32_t kAscending = 0x82316EF0;
constexpr uint32_t kDescending = 0x82466A60;
constexpr uint32_t kElementSize = 12;  // key word, then a payload that must travel with it

class QsortTest : public CrtTest {
 protected:
  QsortTest() {
    Fake(kAscending, "CompareAscending", [this](kit::PPCContext& c, uint8_t*) {
      c.r3.s64 = Order(c.r3.u32, c.r4.u32);
    });
    Fake(kDescending, "CompareDescending", [this](kit::PPCContext& c, uint8_t*) {
      c.r3.s64 = -Order(c.r3.u32, c.r4.u32);
    });
  }

  int Order(uint32_t a, uint32_t b) {
    EXPECT_TRUE(InArray(a) && InArray(b)) << std::hex << a << " " << b;
    const uint32_t ka = ReadU32(a);
    const uint32_t kb = ReadU32(b);
    return ka < kb ? -1 : ka > kb ? 1 : 0;
  }
  bool InArray(uint32_t element) const {
    return element >= array_ && element < array_ + count_ * kElementSize && (element - array_) % kElementSize == 0;
  }

  // Writes elements {key, key * 3 + 1, ~key}.
  void WriteArray(const std::vector<uint32_t>& keys) {
    count_ = static_cast<uint32_t>(keys.size());
    array_ = Allocate(count_ * kElementSize + 16);
    for (uint32_t i = 0; i < count_; ++i) WriteWords(array_ + i * kElementSize, {keys[i], keys[i] * 3 + 1, ~keys[i]});
    WriteU32(array_ + count_ * kElementSize, 0xC0FFEE);  // guard word after the array
  }
  std::vector<uint32_t> Keys() {
    std::vector<uint32_t> keys;
    for (uint32_t i = 0; i < count_; ++i) {
      const uint32_t element = array_ + i * kElementSize;
      EXPECT_EQ(ReadU32(element + 4), ReadU32(element) * 3 + 1) << "payload of element " << i;
      EXPECT_EQ(ReadU32(element + 8), ~ReadU32(element)) << "payload of element " << i;
      keys.push_back(ReadU32(element));
    }
    EXPECT_EQ(ReadU32(array_ + count_ * kElementSize), 0xC0FFEEu) << "guard word";
    return keys;
  }

  uint32_t array_ = 0;
  uint32_t count_ = 0;
};

std::vector<uint32_t> RandomKeys(size_t count, uint32_t distinct, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> keys(count);
  for (uint32_t& key : keys) key = random() % distinct;
  return keys;
}

TEST_F(QsortTest, SortsWithTheGuestComparatorInEitherDirection) {
  struct Case {
    std::string name;
    std::vector<uint32_t> keys;
  };
  std::vector<uint32_t> ascending(100), descending(100);
  for (uint32_t i = 0; i < 100; ++i) {
    ascending[i] = i;
    descending[i] = 100 - i;
  }
  const Case cases[] = {
      {"two", {9, 3}},
      {"short", {5, 1, 4, 1, 5, 9, 2, 6}},
      {"random", RandomKeys(300, 1000000, 1)},
      {"many equal keys", RandomKeys(300, 3, 2)},
      {"all equal", std::vector<uint32_t>(50, 7)},
      {"already sorted", ascending},
      {"reversed", descending},
  };
  for (const Case& c : cases) {
    for (const bool up : {true, false}) {
      WriteArray(c.keys);
      Run(0x824949D0, array_, count_, kElementSize, up ? kAscending : kDescending);
      std::vector<uint32_t> expected = c.keys;
      std::sort(expected.begin(), expected.end());
      if (!up) std::reverse(expected.begin(), expected.end());
      EXPECT_EQ(Keys(), expected) << c.name << (up ? " ascending" : " descending");
    }
  }
}

TEST_F(QsortTest, FewerThanTwoElementsNeedNoComparison) {
  for (const uint32_t count : {0u, 1u}) {
    WriteArray({4});
    Run(0x824949D0, array_, count, kElementSize, kAscending);
  }
  EXPECT_TRUE(CallNames().empty());
}

TEST_F(QsortTest, AnInconsistentComparatorStillLeavesAPermutationInsideTheArray) {
  constexpr uint32_t kInconsistent = 0x8241EA18;
  for (const int64_t answer : {-1, 1}) {
    std::mt19937 random(3);
    Fake(kInconsistent, "Inconsistent", [&](kit::PPCContext& c, uint8_t*) {
      EXPECT_TRUE(InArray(c.r3.u32) && InArray(c.r4.u32));
      c.r3.s64 = (random() % 4 == 0) ? -answer : answer;
    });
    const std::vector<uint32_t> keys = RandomKeys(500, 100000, 4);
    WriteArray(keys);
    Run(0x824949D0, array_, count_, kElementSize, kInconsistent);
    std::vector<uint32_t> sorted = Keys();
    std::vector<uint32_t> expected = keys;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected) << "answer " << answer;
  }
}

TEST_F(QsortTest, AMissingComparatorIsAnInvalidParameter) {
  WriteArray({3, 2, 1});
  Run(0x824949D0, array_, count_, kElementSize, 0u);
  EXPECT_EQ(crt::ErrorNumber(), crt::kEinval);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(TrapLines(), std::vector<std::string>{kInvalidParameterLine});
}

}  // namespace
}  // namespace veskara::guest::testing
