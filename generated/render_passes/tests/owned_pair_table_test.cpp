#include "heap/heap.h"
#include "kit/testing/guest_test.h"
#include "render_passes/owned_pair_table.h"

namespace veskara::guest {
namespace {

using OwnedPairTableTest = kit::testing::GuestTest;

TEST_F(OwnedPairTableTest, DestroyFreesEveryOwnedBlockThenTheEntries) {
  Fake(0x82335DC8, "Heap::Free");
  const uint32_t table = Allocate(16);
  const uint32_t entries = Allocate(16);
  WriteWords(entries, {3, 0x40100000, 0, 0x40200000});
  WriteWords(table, {2, 16, 2, entries});
  Run(0x823C8970, table);
  std::vector<uint64_t> freed;
  for (const auto& call : call_log()) freed.push_back(call.r3);
  EXPECT_EQ(freed, (std::vector<uint64_t>{0x40100000, 0x40200000, entries}));
}

}  // namespace
}  // namespace veskara::guest
