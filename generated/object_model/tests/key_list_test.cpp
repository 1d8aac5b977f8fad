#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "object_model/tests/fake_heap.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class KeyListTest : public testing::HeapTest {
 protected:
  // A key list {vtable, capacity, step, count, data, apply count, word} with `keys`.
  uint32_t NewList(std::vector<uint64_t> keys, uint32_t apply) {
    const uint32_t list = Allocate(28);
    const uint32_t data = keys.empty() ? 0 : NewBlock(12 * static_cast<uint32_t>(keys.size()));
    for (uint32_t i = 0; i < keys.size(); ++i) {
      WriteU64(data + 12 * i, keys[i]);
      WriteU8(data + 12 * i + 8, static_cast<uint8_t>(i + 1));
      WriteU8(data + 12 * i + 9, static_cast<uint8_t>(0x10 + i));
    }
    const uint32_t n = static_cast<uint32_t>(keys.size());
    WriteWords(list, {0x8201522C, n, 4, n, data, apply, 9});
    return list;
  }
};

TEST_F(KeyListTest, ApplyToHandsOnEntriesThenTheDefaultEntry) {
  struct Request {
    uint32_t target;
    uint64_t key;
    uint32_t a, b;
    bool operator==(const Request&) const = default;
  };
  std::vector<Request> requests;
  Fake(0x82277850, "RequestResourceByKey", [&](kit::PPCContext& c, uint8_t*) {
    requests.push_back({c.r3.u32, c.r4.u64, c.r5.u32, c.r6.u32});
  });
  WriteWords(0x82FCFA00, {0x12345678, 0x9ABCDEF0, 0x07070000});  // stale until first use
  const uint32_t list = NewList({0x1111222233334444ull, 0x5555666677778888ull}, 4);
  const uint32_t target = Allocate(16);
  Run(0x82091198, target, list);
  const uint64_t ones = ~uint64_t{0};
  EXPECT_EQ(requests, (std::vector<Request>{{target, 0x1111222233334444ull, 1, 0x10},
                                            {target, 0x5555666677778888ull, 2, 0x11},
                                            {target, ones, 0, 0},
                                            {target, ones, 0, 0}}));
  EXPECT_EQ(ReadU32(0x82FCFA0C) & 1, 1u);
  requests.clear();
  WriteU32(list + 20, 0xFFFFFFFF);  // a negative number hands on nothing
  Run(0x82091198, target, list);
  EXPECT_TRUE(requests.empty());
}

TEST_F(KeyListTest, ClearFreesTheDataAndZeroesTheCounters) {
  const uint32_t list = NewList({1, 2}, 2);
  const uint32_t data = ReadU32(list + 16);
  Run(0x82091250, list);
  EXPECT_EQ(freed, std::vector<uint32_t>{data});
  for (uint32_t off : {4u, 12u, 16u, 20u, 24u}) EXPECT_EQ(ReadU32(list + off), 0u) << off;
  EXPECT_EQ(ReadU32(list + 8), 4u);  // the growth step stays
  freed.clear();
  Run(0x82091250, list);  // an empty list frees nothing
  EXPECT_TRUE(freed.empty());
}

TEST_F(KeyListTest, DestructorRestoresTheTableAndFreesTheData) {
  const uint32_t list = NewList({1}, 1);
  const uint32_t data = ReadU32(list + 16);
  WriteU32(list, 0x82999999);
  Run(0x82091380, list);
  EXPECT_EQ(ReadU32(list), 0x8201522Cu);
  EXPECT_EQ(ReadU32(list + 16), 0u);
  EXPECT_EQ(freed, std::vector<uint32_t>{data});
}

TEST_F(KeyListTest, CopyFromResizesThenCopiesTheEntries) {
  Fake(0x8208D820, "KeyList::Resize", [this](kit::PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r5.s32, -1);
    if (fail_allocations) return;
    const uint32_t data = NewBlock(12 * c.r4.u32);
    kit::StoreU32(b, c.r3.u32 + 4, c.r4.u32);
    kit::StoreU32(b, c.r3.u32 + 12, c.r4.u32);
    kit::StoreU32(b, c.r3.u32 + 16, data);
  });
  const uint32_t source = NewList({0xAAAABBBBCCCCDDDDull, 0x1234ull}, 0);
  const uint32_t destination = NewList({}, 0);
  Run(0x820912D0, destination, source);
  EXPECT_EQ(ReadBytes(ReadU32(destination + 16), 24), ReadBytes(ReadU32(source + 16), 24));
  ClearCallLog();
  Run(0x820912D0, source, source);  // onto itself: untouched
  EXPECT_TRUE(CallNames().empty());
  const uint32_t refused = NewList({}, 0);
  fail_allocations = true;
  Run(0x820912D0, refused, source);  // no room: nothing is copied
  EXPECT_EQ(ReadU32(refused + 16), 0u);
}

TEST_F(KeyListTest, RegisteredEntryListUnregistersOnlyWhenRegistered) {
  for (const uint32_t flags : {0u, 1u}) {
    SCOPED_TRACE(flags);
    ClearCallLog();
    freed.clear();
    Fake(0x822992F0, "WorldQueryList::Unregister");
    const uint32_t list = Allocate(32);
    const uint32_t data = NewBlock(32);
    WriteWords(list, {0, 0xFFFFFFFF, 0xFFFFFFFF, flags, 5, 16, 2, data});
    Run(0x82090550, list, 1u);  // deleting form
    EXPECT_EQ(ReadU32(list), 0x82032718u);
    EXPECT_EQ(CallCount("WorldQueryList::Unregister"), flags);
    EXPECT_EQ(freed, (std::vector<uint32_t>{data, list}));
    EXPECT_EQ(ReadU32(list + 28), 0u);
    EXPECT_EQ(ReadU32(list + 16), 0u);
    EXPECT_EQ(ReadU32(list + 24), 0u);
  }
  EXPECT_EQ(Run(0x82090540), 0x8202E558u);
}

}  // namespace
}  // namespace veskara::guest
