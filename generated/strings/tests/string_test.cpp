#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "strings/string.h"
#include "strings/tests/engine_test.h"

namespace veskara::guest {
namespace {

class StringFixture : public testing::EngineTest {
 protected:

  uint32_t Slot() { return Allocate(4, 4); }
  uint32_t Text(uint32_t slot) const { return ReadU32(slot); }
  uint32_t Length(uint32_t slot) { return static_cast<uint32_t>(Run(0x82309588, slot)); }
  uint32_t Capacity(uint32_t slot) const { return kit::LoadU16(base, Text(slot) - 2); }
  uint32_t Shares(uint32_t slot) const { return ReadU32(Text(slot) - 8); }
  std::string Value(uint32_t slot) const {
    return Text(slot) ? ReadBytes(Text(slot), kit::LoadU16(base, Text(slot) - 4)) : std::string();
  }
  // A string slot built from a C string.
  uint32_t Make(std::string_view value) {
    const uint32_t slot = Slot();
    Run(0x82309AD0, slot, CString(value));
    return slot;
  }
  uint32_t Copy(uint32_t source) {
    const uint32_t slot = Slot();
    WriteU32(slot, ReadU32(source));  // the copy holds the text, then takes its share
    Run(0x823499A0, slot);
    return slot;
  }
  // Random sequences of operations against a model of each slot's text; every slot is released
  // at the end.
  void RunRandomSequence(uint32_t seed) {
  std::mt19937 random(seed);
    constexpr int kSlots = 6;
    std::vector<uint32_t> slots;
    std::vector<std::string> model(kSlots);
    for (int i = 0; i < kSlots; ++i) slots.push_back(Slot());
    auto random_text = [&] {
      std::string t(random() % 40, 'a');
      for (char& ch : t) ch = static_cast<char>("aBc,xYz "[random() % 8]);
      return t;
    };
    for (int step = 0; step < 3000; ++step) {
      const int i = static_cast<int>(random() % kSlots);
      const int j = static_cast<int>(random() % kSlots);
      switch (random() % 8) {
        case 0: { const std::string t = random_text(); Run(0x82309C50, slots[i], CString(t)); model[i] = t; break; }
        case 1: Run(0x82349AC8, slots[i], slots[j]); model[i] = model[j]; break;
        case 2: Run(0x82309CF8, slots[i], slots[j]); model[i] += model[j]; break;
        case 3: { const std::string t = random_text(); Run(0x82309D88, slots[i], CString(t)); model[i] += t; break; }
        case 4: Run(0x82309790, slots[i]); for (char& ch : model[i]) ch = static_cast<char>(toupper(ch)); break;
        case 5: Run(0x82309818, slots[i]); for (char& ch : model[i]) ch = static_cast<char>(tolower(ch)); break;
        case 6: Run(0x82349A70, slots[i]); model[i].clear(); break;
        case 7: { const uint32_t n = random() % 50; Run(0x823099A0, slots[i], n);
                  model[i].resize(std::min<size_t>(n, model[i].size()));
                  // Characters beyond the old text are undefined until written: write them.
                  for (uint32_t k = static_cast<uint32_t>(model[i].size()); k < n; ++k) WriteU8(Text(slots[i]) + k, '.');
                  WriteU8(Text(slots[i]) + n, 0);
                  model[i].resize(n, '.'); break; }
      }
      for (int k = 0; k < kSlots; ++k) {
        ASSERT_EQ(Value(slots[k]), model[k]) << "step " << step << " slot " << k;
        if (Text(slots[k])) {
          ASSERT_EQ(ReadCString(Text(slots[k])), model[k]) << "step " << step;
        }
      }
    }
    for (uint32_t slot : slots) Run(0x82349A70, slot);
  }
};

class StringTest : public StringFixture {
 protected:
  void SetUp() override { InstallModelHeap(); }
};

// The text block is laid out by hand: share count at -8, length at -4, capacity at -2.
TEST_F(StringTest, LengthReadsTheSixteenBitWordFourBytesBeforeTheText) {
  const uint32_t block = Allocate(32);
  WriteU32(block, 1);
  WriteU16(block + 4, 5);
  WriteU16(block + 6, 24);
  WriteCString(block + 8, "hello");
  const uint32_t slot = Slot();
  WriteU32(slot, block + 8);
  EXPECT_EQ(Run(0x82309588, slot), 5u);
  WriteU16(block + 4, 3);
  EXPECT_EQ(Run(0x82309588, slot), 3u);
}

TEST_F(StringTest, LengthEqualsAndCompareFollowTheBytes) {
  const uint32_t null_slot = Slot();
  const uint32_t empty = Slot();
  Run(0x82309C50, empty, CString(""));
  EXPECT_EQ(Length(null_slot), 0u);
  EXPECT_EQ(Run(0x82309698, null_slot, empty), 1u);
  struct Case { const char* a; const char* b; int32_t compare; uint32_t equals; };
  const Case cases[] = {
      {"ab", "abc", -1, 0}, {"abc", "ab", 1, 0}, {"abc", "abc", 0, 1},
      {"\x80", "a", -1, 0},  // bytes compare as signed values
      {"abd", "abc", 1, 0},  {"", "", 0, 1},
  };
  for (const Case& c : cases) {
    const uint32_t a = Make(c.a);
    const uint32_t b = Make(c.b);
    EXPECT_EQ(static_cast<int32_t>(Run(0x823095E0, a, b)), c.compare) << c.a << " " << c.b;
    EXPECT_EQ(Run(0x82309698, a, b), c.equals) << c.a << " " << c.b;
  }
  const uint32_t shared = Make("same");
  EXPECT_EQ(Run(0x823095E0, shared, Copy(shared)), 0u);
}

TEST_F(StringTest, ConstructionAndAssignmentFromCStrings) {
  const uint32_t constructed = Make("");
  EXPECT_EQ(Text(constructed), 0u);  // an empty C string constructs the null string
  const uint32_t assigned = Slot();
  Run(0x82309C50, assigned, CString(""));
  ASSERT_NE(Text(assigned), 0u);  // an empty C string assigns an empty block
  EXPECT_EQ(Length(assigned), 0u);
  Run(0x82309C50, assigned, 0u);
  EXPECT_EQ(Text(assigned), 0u);
  const uint32_t n = Slot();
  Run(0x82309B50, n, CString("abcdef"), 3);
  EXPECT_EQ(Value(n), "abc");
  EXPECT_EQ(ReadCString(Text(n)), "abc");
  Run(0x82309B50, n, CString("ab"), 10);
  EXPECT_EQ(Value(n), "ab");
  Run(0x82309B50, n, CString("ab"), -1);
  EXPECT_EQ(Text(n), 0u);
}

TEST_F(StringTest, BlocksComeFromSizeClassesOrExactMultiplesOf16) {
  struct Case { uint32_t length; uint32_t resized_block; uint32_t constructed_block; };
  const Case cases[] = {{22, 32, 32}, {23, 64, 32}, {600, 609, 624}, {0, 32, 0}, {200, 256, 224}};
  for (const Case& c : cases) {
    const uint32_t resized = Slot();
    Run(0x823099A0, resized, c.length);
    EXPECT_EQ(BlockSize(Text(resized) - 8), c.resized_block) << c.length;
    EXPECT_EQ(Capacity(resized), c.resized_block - 8);
    EXPECT_EQ(Length(resized), c.length);
    const uint32_t constructed = Make(std::string(c.length, 'x'));
    EXPECT_EQ(Text(constructed) ? BlockSize(Text(constructed) - 8) : 0u, c.constructed_block) << c.length;
  }
}

TEST_F(StringTest, ResizeKeepsTheCharactersAndAnUnsharedBlockThatIsLargeEnough) {
  const uint32_t slot = Make("hello");
  const uint32_t block = Text(slot);
  Run(0x823099A0, slot, 3u);
  EXPECT_EQ(Text(slot), block);  // 16-byte block, capacity 8: 3 fits
  EXPECT_EQ(Value(slot), "hel");
  Run(0x823099A0, slot, 40u);
  EXPECT_NE(Text(slot), block);
  EXPECT_EQ(ReadCString(Text(slot)), "hel");
  EXPECT_EQ(BlockSize(block - 8), 0u);  // the old block went back to the heap
}

TEST_F(StringTest, WritesNeverReachAnotherStringsSharedBlock) {
  const uint32_t a = Make("Shared");
  const uint32_t b = Copy(a);
  EXPECT_EQ(Shares(a), 2u);
  Run(0x82309818, b);
  EXPECT_EQ(Value(a), "Shared");
  EXPECT_EQ(Value(b), "shared");
  EXPECT_EQ(Shares(a), 1u);
  const uint32_t c = Copy(a);
  Run(0x82309C50, c, CString("other"));
  EXPECT_EQ(Value(a), "Shared");
  EXPECT_EQ(Value(c), "other");
  const uint32_t d = Copy(a);
  Run(0x82309790, d);
  EXPECT_EQ(Value(a), "Shared");
  EXPECT_EQ(Value(d), "SHARED");
}

TEST_F(StringTest, AppendingCopiesBehindTheOldCharacters) {
  const uint32_t slot = Make("ab");
  Run(0x82309CF8, slot, Make("cd"));
  EXPECT_EQ(ReadCString(Text(slot)), "abcd");
  Run(0x82309CF8, slot, Slot());  // a null source appends nothing
  EXPECT_EQ(Value(slot), "abcd");
  Run(0x82309D88, slot, CString("ef"));
  EXPECT_EQ(Value(slot), "abcdef");
  Run(0x82309D88, slot, 0u);
  EXPECT_EQ(Value(slot), "abcdef");
  Run(0x82309CF8, slot, slot);
  EXPECT_EQ(ReadCString(Text(slot)), "abcdefabcdef");
  const uint32_t shared = Make("x");
  const uint32_t concat = Slot();
  Run(0x82309E58, concat, shared, CString("yz"));
  EXPECT_EQ(Value(concat), "xyz");
  EXPECT_EQ(Value(shared), "x");
  EXPECT_EQ(Shares(shared), 1u);
  const uint32_t prefixed = Slot();
  Run(0x82309E10, prefixed, CString("<"), shared);
  EXPECT_EQ(Value(prefixed), "<x");
}

TEST_F(StringTest, AppendingPastTheLongestTextKeepsTheText) {
  const uint32_t slot = Make(std::string(65511u - 1, 'a'));
  Run(0x82309D88, slot, CString("bc"));
  EXPECT_EQ(Length(slot), 65511u - 1);
  Run(0x82309CF8, slot, slot);
  EXPECT_EQ(Length(slot), 65511u - 1);
  Run(0x82309D88, slot, CString("b"));
  EXPECT_EQ(Length(slot), 65511u);
  const std::string too_long(70000, 'z');
  EXPECT_EQ(Text(Make(too_long)), 0u);
  Run(0x82309C50, slot, CString(too_long));
  EXPECT_EQ(Text(slot), 0u);
}

TEST_F(StringTest, GetBufferGivesWritableRoomAndReleaseBufferMeasuresIt) {
  const uint32_t slot = Make("ab");
  const uint32_t buffer = static_cast<uint32_t>(Run(0x82309BF0, slot, 10u));
  ASSERT_NE(buffer, 0u);
  EXPECT_EQ(buffer, Text(slot));
  WriteCString(buffer, "written");
  Run(0x823095A8, slot);
  EXPECT_EQ(Value(slot), "written");
}

TEST_F(StringTest, TokensWithAndWithoutEmptyOnes) {
  const uint32_t source = Make("a,,b");
  const uint32_t comma = Make(",");
  struct Case { uint32_t index; bool keep_empty; const char* token; bool null; };
  const Case cases[] = {
      {0, true, "a", false}, {1, true, "", true}, {2, true, "b", false}, {3, true, "", true},
      {0, false, "a", false}, {1, false, "b", false}, {2, false, "", true},
  };
  // The result is returned by value: its slot arrives holding whatever the caller's stack held,
  // here the address of a text the heap never gave out, which must not be released.
  const uint32_t leftover = Allocate(16, 16) + 8u;
  WriteU32(leftover + (-8), 1);
  for (const Case& c : cases) {
    const uint32_t result = Slot();
    WriteU32(result, leftover);
    Run(0x82309EB0, result, source, c.index, comma, static_cast<uint8_t>(c.keep_empty));
    EXPECT_EQ(Text(result) == 0, c.null) << c.index << " " << c.keep_empty;
    EXPECT_EQ(Value(result), c.token) << c.index << " " << c.keep_empty;
    Run(0x82349A70, result);
  }
  EXPECT_EQ(ReadU32(leftover + (-8)), 1u);
  const uint32_t whole = Slot();
  Run(0x82309EB0, whole, source, 0u, Slot(), 0u);
  EXPECT_EQ(Value(whole), "a,,b");
}

TEST_F(StringTest, FormatReservesFromTheFormatAndTheArguments) {
  const uint32_t slot = Slot();
  kit::CallVariadic(ctx, base, 0x8230A090, slot, CString("%10.3s"), CString("abcdef"));
  EXPECT_EQ(Value(slot), "       abc");
  EXPECT_GE(Capacity(slot), 11u);
  kit::CallVariadic(ctx, base, 0x8230A090, slot, CString("%d-%s|%5.2f"), 42, CString("x"), 3.14159);
  EXPECT_EQ(Value(slot), "42-x| 3.14");
  const uint32_t long_one = Make(std::string(300, 'q'));
  const uint32_t block = Text(long_one);
  kit::CallVariadic(ctx, base, 0x8230A090, long_one, CString("%c"), 'z');
  EXPECT_EQ(Text(long_one), block);  // the larger block is kept
  EXPECT_EQ(Value(long_one), "z");
  kit::CallVariadic(ctx, base, 0x8230A090, slot, CString("%*d|%#x|%%"), 6, 42, 255);
  EXPECT_EQ(Value(slot), "    42|0xff|%");
  // A negative star width left-aligns in that many characters; a negative star precision is none.
  kit::CallVariadic(ctx, base, 0x8230A090, slot, CString("%*s|%.*s|%*d|"), -40, CString("ab"), -1,
                    CString("cd"), -3, 7);
  EXPECT_EQ(Value(slot), "ab" + std::string(38, ' ') + "|cd|7  |");
  // A fixed-notation value of 10^130 does not fit the 128 characters reserved for it.
  kit::CallVariadic(ctx, base, 0x8230A090, slot, CString("%f"), 1e130);
  EXPECT_EQ(Length(slot), 0u);
  EXPECT_EQ(Run(0x82309518, CString("1234x")), 1234u);
  EXPECT_EQ(Run(0x82309518, CString("x")), 0u);
}

TEST_F(StringTest, FailedAllocationsLeaveNoWriteBehind) {
  const uint32_t a = Make("Keep");
  const uint32_t b = Copy(a);
  fail_allocations_ = true;
  Run(0x82309790, b);
  EXPECT_EQ(Value(a), "Keep");  // no private copy could be made: nothing is written
  Run(0x82309CF8, b, a);
  EXPECT_EQ(Value(a), "Keep");
  const uint32_t c = Slot();
  Run(0x82309C50, c, CString("text"));
  EXPECT_EQ(Text(c), 0u);
  EXPECT_EQ(Run(0x82309BF0, Slot(), 40u), 0u);
  kit::CallVariadic(ctx, base, 0x8230A090, c, CString("%d"), 1);
  EXPECT_EQ(Text(c), 0u);
}

TEST_F(StringTest, RandomOperationSequencesAgreeWithAModel) {
  const size_t blocks = LiveBlocks();
  RunRandomSequence(12345);
  EXPECT_EQ(LiveBlocks(), blocks);
}

// The same on the game's own heap, which must end as it started.
class StringOnGameHeapTest : public StringFixture {
 protected:
  void SetUp() override { arena = InstallRealHeap(1 << 20); }
  uint32_t arena = 0;
};

TEST_F(StringOnGameHeapTest, RandomOperationSequencesReturnTheHeapToItsStartingState) {
  const uint32_t free_before = ReadU32(arena + 68u);
  const uint32_t used_before = ReadU32(arena + 72u);
  for (uint32_t seed : {1u, 2u, 3u}) {
    RunRandomSequence(seed);
    EXPECT_EQ(ReadU32(arena + 68u), free_before) << seed;
    EXPECT_EQ(ReadU32(arena + 72u), used_before) << seed;
  }
}

}  // namespace
}  // namespace veskara::guest
