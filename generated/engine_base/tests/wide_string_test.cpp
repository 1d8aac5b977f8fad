// Strings of 16-bit characters: block sizes, sharing, assignment, the array routines and wide
// formatting.

#include <cstdio>
#include <string>
#include <vector>

#include "engine_base/wide_string.h"
#include "heap/heap.h"
#include "kit/testing/guest_test.h"
#include "strings/string.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {
namespace {

class WideStringTest : public kit::testing::GuestTest {
 protected:
  WideStringTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) {
      sizes.push_back(c.r3.u32);
      c.r3.u64 = fail_alloc ? 0 : Allocate(c.r3.u32 + 16);
    });
    Fake(0x82335DC8, "Heap::Free");
  }
  uint32_t Wide(std::u16string_view text) {
    const uint32_t at = Allocate(static_cast<uint32_t>(2 * text.size() + 2));
    for (uint32_t i = 0; i < text.size(); ++i) kit::StoreU16(base, at + 2 * i, text[i]);
    kit::StoreU16(base, at + 2 * static_cast<uint32_t>(text.size()), 0);
    return at;
  }
  std::u16string ReadWide(uint32_t at) const {
    std::u16string out;
    for (uint32_t i = 0; kit::LoadU16(base, at + 2 * i) != 0; ++i) out.push_back(kit::LoadU16(base, at + 2 * i));
    return out;
  }
  std::u16string SlotText(uint32_t slot) const { return ReadU32(slot) ? ReadWide(ReadU32(slot)) : u"<null>"; }
  uint32_t Length(uint32_t slot) const { return kit::LoadU16(base, ReadU32(slot) - 4); }
  uint32_t Capacity(uint32_t slot) const { return kit::LoadU16(base, ReadU32(slot) - 2); }
  uint32_t Shares(uint32_t slot) const { return ReadU32(ReadU32(slot) - 8); }
  std::vector<uint32_t> sizes;
  bool fail_alloc = false;
  const uint32_t slot = Allocate(4), other = Allocate(4);
};

TEST_F(WideStringTest, ReserveTakesTheBlockSizesOfTheLadder) {
  const struct {
    uint32_t n;
    bool exact;
    uint32_t size, capacity;
  } cases[] = {{3, true, 16, 4},    {3, false, 32, 12},   {10, false, 32, 12},  {11, false, 64, 28},
               {250, false, 512, 252}, {251, false, 512, 252}, {252, false, 514, 253}};
  for (const auto& c : cases) {
    WriteU32(slot, 0);
    sizes.clear();
    Run(0x82349B58, slot, c.n, uint32_t{c.exact});
    EXPECT_EQ(sizes, std::vector<uint32_t>{c.size}) << c.n;
    EXPECT_EQ(Capacity(slot), c.capacity) << c.n;
    EXPECT_EQ(Length(slot), c.n);
    EXPECT_EQ(Shares(slot), 1u);
  }
}

TEST_F(WideStringTest, ReserveNeverWritesIntoABlockSharedWithOtherSlots) {
  Run(0x82349D90, slot, Wide(u"shared text"));
  Run(String::AssignShared_address, other, slot);
  EXPECT_EQ(Shares(slot), 2u);
  Run(0x8234A068, other, [&] { const uint32_t t = Allocate(8); WriteCString(t, "new"); return t; }());
  EXPECT_EQ(SlotText(slot), u"shared text") << "the first slot keeps its text";
  EXPECT_EQ(SlotText(other), u"new");
  EXPECT_EQ(Shares(slot), 1u);
}

TEST_F(WideStringTest, ConstructingAndAssigning) {
  Run(0x82349D90, slot, Wide(u""));
  EXPECT_NE(ReadU32(slot), 0u) << "an empty text gives a block";
  EXPECT_EQ(Length(slot), 0u);
  const uint32_t empty = Allocate(4);
  Run(0x82349ED8, slot, empty);
  EXPECT_EQ(ReadU32(slot), 0u) << "an empty C string gives the null string";
  Run(0x82349E20, slot, Wide(u"abcdef"), 4u);
  EXPECT_EQ(SlotText(slot), u"abcd");
  const uint32_t cstr = Allocate(8);
  WriteCString(cstr, "\xE9t\xE9");
  Run(0x82349ED8, slot, cstr);
  EXPECT_EQ(SlotText(slot), u"\u00E9t\u00E9") << "bytes are widened with a zero high byte";
  Run(0x82349FE0, slot, Wide(u"\u3042x"));
  EXPECT_EQ(SlotText(slot), u"\u3042x");
  Run(0x82349FE0, slot, 0u);
  EXPECT_EQ(SlotText(slot), u"") << "a null source assigns the empty text";
}

TEST_F(WideStringTest, ResizeUnsharesAndKeepsTheCharacters) {
  Run(0x82349D90, slot, Wide(u"abc"));
  Run(String::AssignShared_address, other, slot);
  Run(0x82349C58, other, 10u);
  EXPECT_NE(ReadU32(other), ReadU32(slot));
  EXPECT_EQ(Length(other), 10u);
  EXPECT_EQ(ReadWide(ReadU32(other)), u"abc");
  EXPECT_EQ(Shares(slot), 1u);
  sizes.clear();
  Run(0x82349C58, other, 5u);
  EXPECT_TRUE(sizes.empty()) << "an unshared block with room only changes the length";
  EXPECT_EQ(Length(other), 5u);
  EXPECT_EQ(Run(0x82349F80, other, 2u), ReadU32(other)) << "grow never shrinks";
  EXPECT_EQ(Length(other), 5u);
}

TEST_F(WideStringTest, AFailedAllocationLeavesTheSlotAsItWas) {
  Run(0x82349D90, slot, Wide(u"abc"));
  const uint32_t text = ReadU32(slot);
  fail_alloc = true;
  Run(0x82349C58, slot, 400u);
  EXPECT_EQ(ReadU32(slot), text);
  EXPECT_EQ(Length(slot), 3u);
}

TEST_F(WideStringTest, ArrayRoutines) {
  EXPECT_EQ(Run(0x823497E8, Wide(u"four")), 4u);
  const struct {
    std::u16string_view a, b;
    int64_t result;
  } compares[] = {{u"ab", u"abc", -1}, {u"b", u"abc", 1}, {u"abc", u"abc", 0}, {u"\u3042", u"a", 1}};
  for (const auto& c : compares) EXPECT_EQ(static_cast<int64_t>(Run(0x823499C8, Wide(c.a), Wide(c.b))), c.result);
  EXPECT_EQ(Run(0x82349778, Wide(u"12a")), 12u);
  EXPECT_EQ(Run(0x82349778, Wide(u"-5")), 0u);
  const uint32_t text = Wide(u"hello world");
  EXPECT_EQ(Run(0x82349838, text, Wide(u"wor")), text + 12);
  EXPECT_EQ(Run(0x82349838, text, Wide(u"ld!")), 0u) << "a match running past the end";
  EXPECT_EQ(Run(0x82349838, text, Wide(u"")), 0u);
  EXPECT_EQ(Run(0x82349838, text, 0u), 0u);
  const uint32_t copy = Allocate(32);
  EXPECT_EQ(Run(0x82349810, copy, text), copy);
  EXPECT_EQ(ReadWide(copy), u"hello world");
}

TEST_F(WideStringTest, FormatWideEstimatesItsRoom) {
  sizes.clear();
  kit::CallVariadic(ctx, base, 0x8234A110, slot, Wide(u"%5.2f"), 1.5);
  EXPECT_EQ(Capacity(slot), 252u) << "128 + 1 characters take the 512-byte rung";
  EXPECT_EQ(SlotText(slot), u" 1.50");
  EXPECT_EQ(Length(slot), 5u);
  WriteU32(slot, 0);
  std::u16string long_text(300, u'x');
  kit::CallVariadic(ctx, base, 0x8234A110, slot, Wide(u"%s"), Wide(long_text));
  EXPECT_EQ(SlotText(slot), long_text);
}

TEST_F(WideStringTest, FormatWideLongerThanItsEstimateIsSizedExactly) {
  // A %f item is estimated at 128 characters; 1e200 prints 208.
  kit::CallVariadic(ctx, base, 0x8234A110, slot, Wide(u"%f"), 1e200);
  char expected[400];
  std::snprintf(expected, sizeof expected, "%f", 1e200);
  EXPECT_EQ(SlotText(slot), std::u16string(expected, expected + std::char_traits<char>::length(expected)));
  EXPECT_EQ(Length(slot), std::char_traits<char>::length(expected));
}

TEST_F(WideStringTest, FormatTextMixesWideAndNarrowArguments) {
  const uint32_t buffer = Allocate(64);
  const uint32_t narrow = Allocate(8);
  WriteCString(narrow, "nar");
  EXPECT_EQ(static_cast<int64_t>(kit::CallVariadic(ctx, base, 0x82349930, buffer, 32u, Wide(u"%s/%S/%c/%04x/%%"),
                                                   Wide(u"\u3042w"), narrow, 0x3044u, 0xABu)),
            15);
  EXPECT_EQ(ReadWide(buffer), u"\u3042w/nar/\u3044/00ab/%");
  EXPECT_EQ(static_cast<int64_t>(kit::CallVariadic(ctx, base, 0x82349930, buffer, 4u, Wide(u"%d"), 123456u)), -1) << "too long";
  EXPECT_EQ(ReadWide(buffer), u"");
  EXPECT_EQ(static_cast<int64_t>(Run(0x82349930, buffer, 4u, 0u)), -1) << "no format";
}

TEST_F(WideStringTest, AFieldWiderThanAnyTextIsRefusedWithoutBuildingIt) {
  const uint32_t buffer = Allocate(64);
  EXPECT_EQ(static_cast<int64_t>(kit::CallVariadic(ctx, base, 0x82349930, buffer, 32u, Wide(u"%*s"), 0x7FFFFFF0u,
                                                   Wide(u"x"))),
            -1);
  EXPECT_EQ(static_cast<int64_t>(kit::CallVariadic(ctx, base, 0x82349930, buffer, 32u, Wide(u"%2000000000d"), 1u)),
            -1);
  EXPECT_EQ(ReadWide(buffer), u"");
}

}  // namespace
}  // namespace veskara::guest
