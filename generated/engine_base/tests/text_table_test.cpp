// Text table objects: lookups in the current language's section, the START word's patch point,
// creation and the pool.

#include "engine_base/text_table.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class TextTableTest : public kit::testing::GuestTest {
 protected:
  TextTableTest() {
    WriteU32(0x825BDB34, app);
    WriteU8(app + 40, 7);
    Fake(0x82426950, "TextTable::FindLanguage", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 7 ? 2 : 0; });
    Fake(0x82426AE8, "TextTable::FindText", [this](kit::PPCContext& c, uint8_t*) {
      section_seen = c.r4.u32;
      c.r3.u64 = c.r5.u32 == 0x1234 ? record : 0;
    });
    FakeReturning(0x82426A70, "TextTable::IsTextEntry", 1);
    FakeReturning(0x82426BC0, "TextTable::FindTextByKey", 0x42);
    FakeReturning(0x82426D70, "TextTable::AcquireEntryObject", 0x43);
    WriteU32(table + 32, data);
    WriteU32(table + 48, 0xFFFFFFFF);
  }
  ~TextTableTest() override { SetStartWordHook(nullptr); }
  const uint32_t app = Allocate(64), table = Allocate(52), data = Allocate(64), record = Allocate(20);
  uint32_t section_seen = 99;
};

TEST_F(TextTableTest, GetTextResolvesTheSectionOnceAndFindsByIdInIt) {
  EXPECT_EQ(Run(0x82348D28, table, 0x1234u), record);
  EXPECT_EQ(section_seen, 2u) << "the language matches the third section";
  EXPECT_EQ(ReadU32(table + 48), 2u);
  Run(0x82348D28, table, 0x1234u);
  EXPECT_EQ(CallCount("TextTable::FindLanguage"), 1u);
  WriteU32(table + 48, 0xFFFFFFFF);
  WriteU8(app + 40, 3);  // an unknown language falls back to the first section
  Run(0x82348D28, table, 0x1234u);
  EXPECT_EQ(CallCount("TextTable::FindLanguage"), 2u);
  EXPECT_EQ(section_seen, 0u);
}

TEST_F(TextTableTest, TheStartWordHookMayReplaceTheText) {
  static uint32_t replacement;
  replacement = Allocate(20);
  SetStartWordHook([](kit::PPCContext&, uint8_t* b, uint32_t slot, uint32_t id) {
    if (id == 0x1234 && kit::LoadU32(b, slot) != 0) kit::StoreU32(b, slot, replacement);
  });
  EXPECT_EQ(Run(0x82348D28, table, 0x1234u), replacement);
  EXPECT_EQ(Run(0x82348D28, table, 0x5678u), 0u);
}

TEST_F(TextTableTest, WithoutDataEveryLookupAnswersZeroAndNoHookRuns) {
  static int hook_calls;
  hook_calls = 0;
  SetStartWordHook([](kit::PPCContext&, uint8_t*, uint32_t, uint32_t) { ++hook_calls; });
  WriteU32(table + 32, 0);
  EXPECT_EQ(Run(0x82348D28, table, 0x1234u), 0u);
  EXPECT_EQ(Run(0x82348CC0, table, 0x1234u), 0u);
  EXPECT_EQ(Run(0x82348D90, table, 5u), 0u);
  EXPECT_EQ(Run(0x82348C50, table, 5u, 6u), 0u);
  EXPECT_EQ(hook_calls, 0);
  EXPECT_TRUE(CallNames().empty());
}

TEST_F(TextTableTest, TheOtherLookupsPassTheSection) {
  EXPECT_EQ(Run(0x82348CC0, table, 9u), 1u);
  EXPECT_EQ(call_log().back().r4, 2u);
  EXPECT_EQ(Run(0x82348D90, table, 9u), 0x42u);
  EXPECT_EQ(Run(0x82348C50, table, 9u, 10u), 0x43u);
  EXPECT_EQ(call_log().back().r6, 10u);
}

TEST_F(TextTableTest, CreateBuildsAManagedObjectWithAnUnresolvedSection) {
  const uint32_t block = Allocate(52);
  FakeReturning(0x82335C38, "Heap::Alloc", block);
  Fake(0x82339378, "ManagedObject::ManagedObject");
  EXPECT_EQ(Run(0x82348B80), block);
  EXPECT_EQ(ReadU32(block), 0x82010AC0u);
  EXPECT_EQ(ReadU32(block + 48), 0xFFFFFFFFu);
  EXPECT_EQ(call_log()[0].r3, 52u);
  FakeReturning(0x82335C38, "Heap::Alloc", 0);
  EXPECT_EQ(Run(0x82348B80), 0u);
  EXPECT_EQ(CallCount("ManagedObject::ManagedObject"), 1u);
}

}  // namespace
}  // namespace veskara::guest
