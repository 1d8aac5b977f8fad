// The matrix lists' accessors, on their own lists and on a shared description.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class MatrixListTest : public kit::testing::GuestTest {
 protected:
  uint32_t LocalList(uint32_t entries) {
    const uint32_t list = Allocate(672);
    const uint32_t data = Allocate(64 * entries + 64);
    for (uint32_t i = 0; i < entries; ++i) WriteWords(data + 64 * i, {0x100 + i, 0x200 + i, 0x300 + i, 0x400 + i});
    WriteU32(list + 528, entries);
    WriteU32(list + 532, data);
    return list;
  }
  // A shared list whose source's block holds a description with `entries` entries and `pairs`
  // pairs behind self-relative links.
  uint32_t SharedList(uint32_t entries, uint32_t pairs, bool with_block = true) {
    const uint32_t list = Allocate(672);
    const uint32_t source = Allocate(64);
    WriteU32(list + 28, source);
    WriteU8(list + 512, 1);
    if (!with_block) return list;
    const uint32_t block = Allocate(512);
    WriteU32(source + 32, block);
    WriteU32(block + 80, 0x40);   // entries at block + 80 + 0x40
    WriteU32(block + 84, 0x100);  // pairs at block + 84 + 0x100
    WriteU32(block + 92, entries);
    WriteU32(block + 96, pairs);
    WriteU16(block + 100, 256);
    WriteU8(block + 102, 0x2);
    return list;
  }
  uint32_t BlockOf(uint32_t list) { return ReadU32(ReadU32(list + 28) + 32); }
};

TEST_F(MatrixListTest, LocalListAccessors) {
  const uint32_t list = LocalList(3);
  const uint32_t data = ReadU32(list + 532);
  EXPECT_EQ(Run(0x8237B430, list), 3u);
  EXPECT_EQ(Run(0x8237B578, list), 2u);
  EXPECT_EQ(Run(0x8237B488, list, 2u), data + 128);
  EXPECT_EQ(Run(0x8237B488, list, 3u), 0u);
  EXPECT_EQ(Run(0x8237B488, list, 0xFFFFFFFFu), 0u);
  EXPECT_EQ(Run(0x8237B8D0, list), data);
  const uint32_t out = Allocate(16);
  WriteWords(out, {9, 9, 9, 9});
  EXPECT_EQ(Run(0x8237B538, list, 1u, out), 1u);
  EXPECT_EQ(ReadU32(out), 0x101u);
  EXPECT_EQ(ReadU32(out + 12), 0x401u);
  WriteWords(out, {9, 9, 9, 9});
  EXPECT_EQ(Run(0x8237B538, list, 7u, out), 1u);  // missing: the output stays
  EXPECT_EQ(ReadU32(out), 9u);
  WriteU16(list + 576, 256);
  EXPECT_EQ(Run(0x8237B3D8, list), 256u);
  EXPECT_EQ(Run(0x8237B5E0, list, 0u), 0u);  // base classes have no local pairs
  EXPECT_EQ(Run(0x8237B8D0, LocalList(0)), 0u);
}

TEST_F(MatrixListTest, SharedListReadsTheDescription) {
  const uint32_t list = SharedList(4, 2);
  const uint32_t block = BlockOf(list);
  WriteU32(list + 528, 99);  // the local count is not read
  EXPECT_EQ(Run(0x8237B430, list), 4u);
  EXPECT_EQ(Run(0x8237B488, list, 3u), block + 80 + 0x40 + 192);
  EXPECT_EQ(Run(0x8237B488, list, 4u), 0u);
  EXPECT_EQ(Run(0x8237B3D8, list), 256u);
  EXPECT_EQ(Run(0x8237B358, list), 1u);
  EXPECT_EQ(Run(0x8237B3B8, list), 1u);
  EXPECT_EQ(Run(0x8237B5E0, list, 1u), block + 84 + 0x100 + 12);
  EXPECT_EQ(Run(0x8237B5E0, list, 2u), 0u);
  EXPECT_EQ(Run(0x8237B680, list), 2u);
  EXPECT_EQ(Run(0x8237B6D8, list, 1u), block + 84 + 0x100 + 12);
  WriteU32(block + 80, 0);  // a link of 0 has no target
  EXPECT_EQ(Run(0x8237B488, list, 1u), 64u);
}

TEST_F(MatrixListTest, SharedListWithoutADataBlock) {
  const uint32_t list = SharedList(0, 0, false);
  EXPECT_EQ(Run(0x8237B430, list), 0u);
  EXPECT_EQ(Run(0x8237B578, list), 0xFFFFFFFFu);
  EXPECT_EQ(Run(0x8237B488, list, 0u), 0u);
  EXPECT_EQ(Run(0x8237B8D0, list), 0u);
  EXPECT_EQ(Run(0x8237B3D8, list), 0xFFFFFFFFu);
  EXPECT_EQ(Run(0x8237B358, list), 0u);
  EXPECT_EQ(Run(0x8237B680, list), 0u);
  EXPECT_EQ(Run(0x8237B6D8, list, 0u), 0u);
}

TEST_F(MatrixListTest, ScriptFlagAndValue) {
  const uint32_t local = LocalList(0);
  WriteU8(local + 578, 0x01);
  Run(0x8237ADF0, local, 1u);
  EXPECT_EQ(ReadBytes(local + 578, 1), std::string(1, '\x03'));
  EXPECT_EQ(Run(0x8237B3B8, local), 1u);
  Run(0x8237ADF0, local, 0x100u);  // only the low byte counts
  EXPECT_EQ(ReadBytes(local + 578, 1), std::string(1, '\x01'));
  const uint32_t shared = SharedList(1, 0);
  Run(0x8237ADF0, shared, 1u);
  EXPECT_EQ(ReadBytes(shared + 578, 1), std::string(1, '\0'));
  Run(0x8237ACF8, local, 0x12345u);
  EXPECT_EQ(Run(0x8237ACF0, local), 0x2345u);
}

TEST_F(MatrixListTest, AttachSharedDescriptionNeedsABlock) {
  const uint32_t without = SharedList(0, 0, false);
  WriteU8(without + 512, 0);
  EXPECT_EQ(Run(0x8237B328, without), 1u);
  EXPECT_EQ(ReadBytes(without + 512, 1), std::string(1, '\0'));
  const uint32_t with = SharedList(1, 0);
  WriteU8(with + 512, 0);
  EXPECT_EQ(Run(0x8237B328, with), 1u);
  EXPECT_EQ(ReadBytes(with + 512, 1), std::string(1, '\1'));
}

TEST_F(MatrixListTest, LocalPairsOfTheCForm) {
  const uint32_t list = LocalList(0);
  const uint32_t pairs = Allocate(36);
  WriteU32(list + 636, 3);
  WriteU32(list + 640, pairs);
  EXPECT_EQ(Run(0x8237B680, list), 3u);
  EXPECT_EQ(Run(0x8237B6D8, list, 2u), pairs + 24);
  EXPECT_EQ(Run(0x8237B6D8, list, 3u), 0u);
}

TEST_F(MatrixListTest, GenericItemAccessorsGoThroughSlots35And37) {
  const uint32_t list = Allocate(64);
  const uint32_t vtable = Allocate(4 * 40);
  WriteU32(list, vtable);
  WriteU32(vtable + 4 * 35, 0x82600000);
  WriteU32(vtable + 4 * 37, 0x82600010);
  uint32_t bound = 4;
  const uint32_t item = Allocate(12);
  WriteU16(item, 0xA0A0);
  WriteU16(item + 2, 0xB0B0);
  WriteU8(item + 8, 0xFE);
  Fake(0x82600000, "bound", [&](kit::PPCContext& c, uint8_t*) { c.r3.u64 = bound; });
  Fake(0x82600010, "item", [&](kit::PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 5 ? 0 : item; });
  EXPECT_EQ(Run(0x8237AE28, list, 0u), 1u);
  EXPECT_EQ(Run(0x8237AE28, list, 3u), 4u);
  EXPECT_EQ(Run(0x8237AE28, list, 4u), 0u);
  EXPECT_EQ(Run(0x8237AE20, list, 0x77u), 0x77u);
  EXPECT_EQ(Run(0x8237AE70, list), item);
  EXPECT_EQ(call_log().back().r4, 0u);
  EXPECT_EQ(Run(0x8237AEE0, list, 2u), 0xA0A0u);
  EXPECT_EQ(Run(0x8237AF10, list, 2u), 0xB0B0u);
  EXPECT_EQ(static_cast<int64_t>(Run(0x8237AF40, list, 2u)), -2);
  EXPECT_EQ(Run(0x8237AEE0, list, 5u), 0u);  // no item: 0 instead of a read through null
  bound = 0;
  EXPECT_EQ(Run(0x8237AE70, list), 0u);
}

}  // namespace
}  // namespace veskara::guest
