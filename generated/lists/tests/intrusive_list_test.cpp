// The intrusive lists: each operation against the list it leaves behind.

#include <vector>

#include "kit/testing/guest_test.h"
#include "lists/intrusive_list.h"

namespace veskara::guest {
namespace {

class ListTest : public kit::testing::GuestTest {
 protected:
  ListTest() {
    list_ = Allocate(8u);
    for (int i = 0; i < 5; ++i) nodes_.push_back(Allocate(12));
  }
  // The nodes from first to last, checking the back links and the header's last on the way.
  std::vector<uint32_t> Forward() const {
    std::vector<uint32_t> out;
    uint32_t previous = 0;
    for (uint32_t n = ReadU32(list_); n != 0; n = ReadU32(n + 4)) {
      EXPECT_EQ(ReadU32(n), previous);
      out.push_back(n);
      previous = n;
    }
    EXPECT_EQ(ReadU32(list_ + 4), previous);
    return out;
  }
  bool Detached(uint32_t node) const { return ReadU32(node) == 0 && ReadU32(node + 4) == 0; }
  uint32_t N(int i) const { return nodes_[i]; }
  uint32_t list_ = 0;
  std::vector<uint32_t> nodes_;
};

TEST_F(ListTest, PushesAtBothEnds) {
  Run(0x8233AE88, list_, N(1));
  EXPECT_EQ(Forward(), std::vector<uint32_t>{N(1)});
  EXPECT_TRUE(Detached(N(1)));
  Run(0x8233AE88, list_, N(0));
  Run(0x8233AEC0, list_, N(2));
  EXPECT_EQ(Forward(), (std::vector<uint32_t>{N(0), N(1), N(2)}));
  WriteWords(list_, {0, 0});
  Run(0x8233AEC0, list_, N(3));
  EXPECT_EQ(Forward(), std::vector<uint32_t>{N(3)});
}

TEST_F(ListTest, InsertsAroundAPosition) {
  struct Case {
    uint32_t operation;
    int position;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {0x8233AEF8, 0, {3, 0, 1}},  // before the first: new first
      {0x8233AEF8, 1, {0, 3, 1}},
      {0x8233AF60, 1, {0, 1, 3}},   // after the last: appended
      {0x8233AF60, 0, {0, 3, 1}},
  };
  for (const Case& c : cases) {
    WriteWords(list_, {0, 0});
    Run(0x8233AEC0, list_, N(0));
    Run(0x8233AEC0, list_, N(1));
    Run(c.operation, list_, N(c.position), N(3));
    std::vector<uint32_t> expected;
    for (const int i : c.expected) expected.push_back(N(i));
    EXPECT_EQ(Forward(), expected) << c.position;
  }
  WriteWords(list_, {0, 0});
  Run(0x8233AEF8, list_, N(4), N(2));  // empty list: the position is ignored
  EXPECT_EQ(Forward(), std::vector<uint32_t>{N(2)});
  EXPECT_TRUE(Detached(N(2)));
}

TEST_F(ListTest, RemoveAndPopKeepTheEnds) {
  for (int i = 0; i < 3; ++i) Run(0x8233AEC0, list_, N(i));
  Run(0x8233B1A8, list_, N(1));
  EXPECT_EQ(Forward(), (std::vector<uint32_t>{N(0), N(2)}));
  EXPECT_TRUE(Detached(N(1)));
  EXPECT_EQ(Run(0x8233B008, list_), N(2));
  EXPECT_TRUE(Detached(N(2)));
  EXPECT_EQ(Run(0x8233AFA8, list_), N(0));
  EXPECT_TRUE(Detached(N(0)));
  EXPECT_EQ(ReadU32(list_), 0u);
  EXPECT_EQ(ReadU32(list_ + 4), 0u);
  EXPECT_EQ(Run(0x8233AFA8, list_), 0u);
  EXPECT_EQ(Run(0x8233B008, list_), 0u);
  Run(0x8233AE88, list_, N(3));
  Run(0x8233B1A8, list_, N(3));  // the only node
  EXPECT_EQ(ReadU32(list_), 0u);
  EXPECT_EQ(ReadU32(list_ + 4), 0u);
}

TEST_F(ListTest, CountAndContains) {
  EXPECT_EQ(Run(0x8233B098, list_), 0u);
  EXPECT_EQ(Run(0x8233B068, list_, N(0)), 0u);
  for (int i = 0; i < 3; ++i) Run(0x8233AEC0, list_, N(i));
  EXPECT_EQ(Run(0x8233B098, list_), 3u);
  EXPECT_EQ(Run(0x8233B068, list_, N(2)), 1u);
  EXPECT_EQ(Run(0x8233B068, list_, N(4)), 0u);
}

TEST_F(ListTest, NodeOperationsLeaveTheHeaderAlone) {
  for (int i = 0; i < 2; ++i) Run(0x8233AEC0, list_, N(i));
  Run(0x8233AE38, N(1), N(2));
  EXPECT_EQ(ReadU32(list_ + 4), N(1));  // the caller keeps the last node up to date
  EXPECT_EQ(ReadU32(N(1) + 4), N(2));
  EXPECT_EQ(ReadU32(N(2)), N(1));
  Run(0x8233AE38, N(0), N(3));
  EXPECT_EQ(ReadU32(N(1)), N(3));
  Run(0x8233AE58, N(3));
  EXPECT_TRUE(Detached(N(3)));
  EXPECT_EQ(ReadU32(N(0) + 4), N(1));
  EXPECT_EQ(ReadU32(N(1)), N(0));
}

TEST_F(ListTest, OwnedNodesRememberTheirList) {
  Run(0x8233B128, list_, N(0));
  Run(0x8233B128, list_, N(1));
  EXPECT_EQ(ReadU32(N(0) + 8), list_);
  Run(0x8233B0C0, N(0));
  EXPECT_EQ(Forward(), std::vector<uint32_t>{N(1)});
  EXPECT_EQ(ReadU32(N(0) + 8), 0u);
  EXPECT_TRUE(Detached(N(0)));
  // A node in no list stays as it is, even with links set.
  WriteWords(N(2), {N(1), N(1), 0});
  Run(0x8233B0C0, N(2));
  EXPECT_EQ(ReadU32(N(2)), N(1));
  EXPECT_EQ(Forward(), std::vector<uint32_t>{N(1)});
}

TEST_F(ListTest, ItemNodesCarryTheirItem) {
  const uint32_t item = Allocate(16);
  Run(0x8233B160, list_, N(0), item);
  Run(0x8233B160, list_, N(1), 0u);
  EXPECT_EQ(ReadU32(N(0) + 8), item);
  EXPECT_EQ(ReadU32(N(1) + 8), N(1));
  EXPECT_EQ(Forward(), (std::vector<uint32_t>{N(1), N(0)}));
}

}  // namespace
}  // namespace veskara::guest
