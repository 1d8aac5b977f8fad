// START in game texts: replaced by the current START word in a copy of the record.

#include "button_prompts/start_word_hook.h"

#include <gtest/gtest.h>

#include <string>

#include "button_prompts/prompt_styles.h"
#include "kit/memory.h"

namespace veskara {
namespace {

constexpr uint32_t kTextA = 0xDCC00198;
constexpr uint32_t kTextB = 0xDCC00699;

class StartWordHookTest : public ::testing::Test {
 protected:
  // A record at `record` whose text lies 0x40 bytes further on (offset field at +12).
  void WriteRecord(uint32_t record, const std::u16string& text) {
    uint8_t* base = space.base();
    for (uint32_t i = 0; i < 12; ++i) base[record + i] = uint8_t(0xA0 + i);
    kit::memory::Store<uint32_t>(base, record + 12, 0x34);
    kit::memory::Store<uint32_t>(base, record + 16, 0x12345678);
    for (size_t i = 0; i < text.size(); ++i) kit::memory::Store<uint16_t>(base, record + 0x40 + 2 * uint32_t(i), text[i]);
    kit::memory::Store<uint16_t>(base, record + 0x40 + 2 * uint32_t(text.size()), 0);
  }
  uint32_t LookUp(uint32_t record, uint32_t id) {
    kit::PPCRegister r3{.u64 = record};
    kit::PPCRegister r4{.u64 = 0xFFFFFFFF00000000ull | id};
    VeskaraStartWordHook(&r3, &r4);
    return uint32_t(r3.u64);
  }
  std::u16string TextOf(uint32_t record) {
    const uint8_t* base = space.base();
    const uint32_t text = record + 12 + kit::memory::Load<uint32_t>(base, record + 12);
    std::u16string units;
    for (uint32_t i = 0; char16_t unit = kit::memory::Load<uint16_t>(base, text + 2 * i); ++i) units.push_back(unit);
    return units;
  }

  kit::memory::GuestSpace space;
};

TEST_F(StartWordHookTest, TheWordReplacesTheFirstStartInACopy) {
  WriteRecord(0x40001000, u"Press START to play, START to pause");
  SetStartWord(u"OPTIONS");
  const uint32_t copy = LookUp(0x40001000, kTextA);
  ASSERT_NE(copy, 0x40001000u);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(TextOf(copy), u"Press OPTIONS to play, START to pause");
  const uint8_t* base = space.base();
  EXPECT_EQ(kit::memory::Load<uint32_t>(base, copy + 12), 8u);  // the text follows at +20
  EXPECT_EQ(kit::memory::Load<uint32_t>(base, copy + 16), 0x12345678u);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(base[kit::memory::HostOffset(copy + i)], 0xA0 + i);
  EXPECT_EQ(TextOf(0x40001000), u"Press START to play, START to pause");  // the game's record stays

  EXPECT_EQ(LookUp(0x40001000, kTextA), copy);  // built once per text and word
  SetStartWord(u"ENTER");
  const uint32_t second = LookUp(0x40001000, kTextA);
  EXPECT_NE(second, copy);
  EXPECT_EQ(TextOf(second), u"Press ENTER to play, START to pause");
  SetStartWord(u"OPTIONS");
  EXPECT_EQ(LookUp(0x40001000, kTextA), copy);
}

TEST_F(StartWordHookTest, TextsLeftAsTheyAre) {
  WriteRecord(0x40002000, u"START");
  WriteRecord(0x40003000, u"STAR");
  WriteRecord(0x40004000, std::u16string(512, u'.') + u"START");
  WriteRecord(0x40005000, u"No word here");
  SetStartWord(u"");
  EXPECT_EQ(LookUp(0x40002000, kTextB), 0x40002000u);  // the game's own word
  SetStartWord(u"MENU");
  EXPECT_EQ(TextOf(LookUp(0x40002000, kTextB)), u"MENU");
  EXPECT_EQ(LookUp(0x40003000, kTextB), 0x40003000u);
  EXPECT_EQ(LookUp(0x40004000, kTextB), 0x40004000u);
  EXPECT_EQ(LookUp(0x40005000, kTextB), 0x40005000u);
  EXPECT_EQ(LookUp(0x40002000, 0xDCC00199), 0x40002000u);  // another text
  EXPECT_EQ(LookUp(0, kTextA), 0u);
  EXPECT_EQ(LookUp(0x100, kTextA), 0x100u);  // inside the inaccessible first page
}

}  // namespace
}  // namespace veskara
