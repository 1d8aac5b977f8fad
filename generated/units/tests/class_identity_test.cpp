// The identity answers of the input manager, the unit scheduler, the unit object and their
// neighbours, the scheduler's member registration and the 16-byte member record.
#include <tuple>
#include <vector>

#include "strings/tests/engine_test.h"

namespace veskara::testing {
namespace {

using ClassIdentityTest = EngineTest;

TEST_F(ClassIdentityTest, ConstantsAreAnsweredAndWordsReadWhenAsked) {
  // {function, constant or word address, reads a word}
  const std::vector<std::tuple<uint32_t, uint32_t, bool>> cases = {
      {0x82321B30, 0x8200E280, false}, {0x82321B40, 0x82559748, false}, {0x82321B50, 0x8263F5D0, true},
      {0x82321B60, 0x82559748, true},  {0x82322FE0, 0x8200E44C, false}, {0x82322FF0, 0x8255977C, false},
      {0x82323000, 0x8263F6E4, true},  {0x82323010, 0x8255977C, true},  {0x82322318, 0x8200E45C, false},
      {0x82322328, 0x825597A4, false}, {0x82322338, 0x8263F6E8, true},  {0x823224B0, 0x825597A4, true},
      {0x82322CB8, 0x8200E46C, false}, {0x82322CC8, 0x825597CC, false}, {0x82322CD8, 0x8263F6EC, true},
      {0x82322CF0, 0x825597CC, true},  {0x823224E0, 0x8200E524, false},
  };
  for (const auto& [function, value, reads] : cases) {
    for (const uint32_t content : {0x11112222u, 0x33334444u}) {
      if (reads) WriteU32(value, content);
      EXPECT_EQ(Run(function, 0x40000000u), reads ? content : value) << std::hex << function;
    }
  }
}

TEST_F(ClassIdentityTest, TheSchedulerRegistersItsWordAndItsRate) {
  const uint32_t table = Allocate(16);
  WriteU32(0x8263FCC8, table);
  std::vector<std::vector<uint64_t>> records;
  auto capture = [&](kit::PPCContext& c, uint8_t*) {
    records.push_back({c.r3.u32, c.r4.u32, c.r5.u64, c.r6.u64, c.r7.u32, c.r8.u32, c.r9.u64});
  };
  Fake(0x82310178, "word record", capture);
  Fake(0x82305010, "float record", capture);
  Run(0x82323B38);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"word record", "float record"}));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (std::vector<uint64_t>{table, 0x8200E7E0, 0x823224A8ull << 32, 0x820813E0ull << 32, 0,
                                               0x8200E7F0, 0}));
  EXPECT_EQ(records[1], (std::vector<uint64_t>{table, 0x8200E798, 0x82291B28ull << 32, 0x823222E0ull << 32, 1,
                                               0x8200E7C0, 0}));
}

TEST_F(ClassIdentityTest, TheSixteenByteMemberRecordIsFilledAndAppendedAfterGrowing) {
  const uint32_t pool_record = Allocate(72);
  for (uint32_t at = 0; at < 72; at += 4) WriteU32(pool_record + at, 0xCCCCCCCC);
  WriteU32(0x8263FDE8, 0x40F00000);
  Fake(0x8208EA88, "ChunkPool72::Alloc", [&](kit::PPCContext& c, uint8_t*) { c.r3.u64 = pool_record; });
  const uint32_t table = Allocate(16);
  const uint32_t data = Allocate(8);
  WriteWords(table, {1, 4, 1, data});  // capacity equals count: it grows before the store
  Fake(0x820A7DE8, "PtrArray::Grow", [&](kit::PPCContext& c, uint8_t*) {
    const uint32_t grown = Allocate(16);
    WriteU32(grown, ReadU32(ReadU32(c.r3.u32 + 12)));
    WriteU32(c.r3.u32, 4);
    WriteU32(c.r3.u32 + 12, grown);
  });
  kit::Call(ctx, base, 0x82323A08u, table, 0x8200AAAAu, uint64_t{0x82111111} << 32, uint64_t{0x82222222} << 32, 7u,
            0x8200BBBBu, uint64_t{0x82333333} << 32);
  EXPECT_EQ(ReadU32(table + 8), 2u);
  EXPECT_EQ(ReadU32(ReadU32(table + 12) + 4), pool_record);
  EXPECT_EQ(ReadU32(pool_record), 0x82038C14u);
  EXPECT_EQ(ReadU32(pool_record + 4), 0x8200AAAAu);
  EXPECT_EQ(ReadU32(pool_record + 8), 7u);
  EXPECT_EQ(ReadU32(pool_record + 12), 0x8200BBBBu);
  EXPECT_EQ(ReadU32(pool_record + 16), 0x82111111u);
  EXPECT_EQ(ReadU32(pool_record + 24), 0x82222222u);
  EXPECT_EQ(ReadU32(pool_record + 32), 0x82333333u);
  EXPECT_EQ(ReadU32(pool_record + 40), 0u);
  for (uint32_t at = 48; at < 72; at += 4) EXPECT_EQ(ReadU32(pool_record + at), 0u) << at;
}

}  // namespace
}  // namespace veskara::testing
