#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine_base/script_helpers.h"
#include "kit/testing/guest_test.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class ScriptFunctionsTest : public kit::testing::GuestTest {
 protected:
  void SetUp() override {
    Fake(Crt::Memcpy_address, "Crt::Memcpy", [](kit::PPCContext& c, uint8_t* b) {
      std::memcpy(b + c.r3.u32, b + c.r4.u32, c.r5.u32);
    });
    Spy(Crt::StrcpyS_address, "Crt::StrcpyS");
    Fake(ScriptBindingListA::NewEntry_address, "NewEntry", [this](kit::PPCContext& c, uint8_t*) {
      const uint32_t record = Allocate(56);
      WriteU32(record + 4, Allocate(16));
      WriteU32(record, 0xDDDDDDDD);
      records.push_back(record);
      c.r3.u64 = record;
    });
    // The thunks' helpers: the upvalue is a companion slot holding the bound function.
    slot = Allocate(16);
    WriteU32(slot, kBound);
    Fake(SetScriptState_address, "SetScriptState", [](kit::PPCContext& c, uint8_t* b) {
      kit::StoreU32(b, 0x826433F8, c.r3.u32);
    });
    FakeReturning(ScriptGetUpvalueObject_address, "ScriptGetUpvalueObject", slot);
    Fake(ScriptGetUInt_address, "ScriptGetUInt", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = 100 + c.r3.u32; });
    Fake(ScriptGetInt_address, "ScriptGetInt", [](kit::PPCContext& c, uint8_t*) { c.r3.s64 = -int64_t(c.r3.u32); });
    Fake(ScriptGetBool_address, "ScriptGetBool", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Fake(ScriptGetFloat_address, "ScriptGetFloat", [](kit::PPCContext& c, uint8_t*) { c.f1.f64 = 1.5 + c.r3.u32; });
    Fake(ScriptPushUInt_address, "ScriptPushUInt");
    Fake(ScriptPushInt_address, "ScriptPushInt");
    Fake(ScriptPushBool_address, "ScriptPushBool");
    Fake(ScriptPushFloat_address, "ScriptPushFloat");
  }
  static constexpr uint32_t kBound = 0x82500000;
  uint32_t slot = 0;
  std::vector<uint32_t> records;
};

TEST_F(ScriptFunctionsTest, RegistrationFillsARecordWithTheThunkOfTheSignature) {
  struct Case {
    uint32_t routine, thunk;
  };
  const Case cases[] = {{0x8208DD48, 0x8208E1F8}, {0x8208DDB8, 0x8208E278}, {0x8208DE28, 0x8208E2B0},
                        {0x8208DE98, 0x8208E308}, {0x8208DF08, 0x8208E388}, {0x8208DF78, 0x8208E3E0},
                        {0x8208DFE8, 0x8208E418}, {0x8208E058, 0x8208E450}, {0x8208E0C8, 0x8208E488},
                        {0x8208E138, 0x8208E4E8}, {0x82094668, 0x820947D8}};
  const uint32_t name = Allocate(64);
  WriteCString(name, "SetLevelTimer");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.routine);
    Run(c.routine, 0x82123450u, name);
    const uint32_t record = records.back();
    EXPECT_EQ(ReadU32(record), 0u);
    EXPECT_EQ(ReadU32(ReadU32(record + 4)), 0x82123450u);
    EXPECT_EQ(ReadU32(record + 8), c.thunk);
    EXPECT_EQ(ReadCString(record + 12), "SetLevelTimer");
  }
  EXPECT_EQ(records.size(), 11u);  // the same name again makes a new record each time
}

TEST_F(ScriptFunctionsTest, NamesUpToFortyTwoCharactersFitTheField) {
  const uint32_t name = Allocate(64);
  const std::string longest(42, 'n');
  WriteCString(name, longest);
  Run(0x8208DDB8, 0x82123450u, name);
  EXPECT_EQ(ReadCString(records.back() + 12), longest);
  EXPECT_EQ(ReadBytes(records.back() + 54, 1), std::string(1, '\0'));
  WriteCString(name, std::string(43, 'x'));  // too long: the bounded copy leaves the field empty
  Run(0x8208DDB8, 0x82123450u, name);
  EXPECT_EQ(ReadCString(records.back() + 12), "");
}

TEST_F(ScriptFunctionsTest, ThunksConvertTheArgumentsLastFirstAndPushResults) {
  struct Seen {
    uint64_t r3, r4, r5;
    double f1, f2, f3, f4;
  } seen{};
  uint64_t result = 0;
  Fake(kBound, "bound", [&](kit::PPCContext& c, uint8_t*) {
    seen = {c.r3.u64, c.r4.u64, c.r5.u64, c.f1.f64, c.f2.f64, c.f3.f64, c.f4.f64};
    c.r3.u64 = result;
    c.f1.f64 = 6.25;
  });
  struct Case {
    uint32_t thunk;
    Names calls;
    uint64_t returns;
  };
  const Case cases[] = {
      {0x8208E1F8, {"ScriptGetUInt", "ScriptGetUInt", "bound"}, 0},
      {0x8208E278, {"bound"}, 0},
      {0x8208E2B0, {"ScriptGetUInt", "bound"}, 0},
      {0x8208E308, {"ScriptGetBool", "ScriptGetFloat", "bound"}, 0},
      {0x8208E388, {"ScriptGetFloat", "bound"}, 0},
      {0x8208E3E0, {"bound", "ScriptPushUInt"}, 1},
      {0x8208E418, {"bound", "ScriptPushFloat"}, 1},
      {0x8208E450, {"bound", "ScriptPushBool"}, 1},
      {0x8208E488, {"ScriptGetUInt", "bound", "ScriptPushBool"}, 1},
      {0x8208E4E8, {"ScriptGetFloat", "ScriptGetFloat", "ScriptGetFloat", "ScriptGetFloat", "bound"}, 0},
      {0x820946D8, {"ScriptGetInt", "ScriptGetUInt", "bound"}, 0},
      {0x82094758, {"ScriptGetUInt", "ScriptGetInt", "ScriptGetInt", "bound"}, 0},
      {0x820947D8, {"bound", "ScriptPushInt"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.thunk);
    ClearCallLog();
    result = 0x1FF;  // a byte result keeps only its low 8 bits
    EXPECT_EQ(Run(c.thunk, 0x51000000u), c.returns);
    Names expected{"SetScriptState", "ScriptGetUpvalueObject"};
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    EXPECT_EQ(CallNames(), expected);
    EXPECT_EQ(ReadU32(0x826433F8), 0x51000000u);
    // The argument readers are given the stack indices, highest first.
    std::vector<uint64_t> indices;
    for (const auto& call : call_log()) {
      if (call.name.rfind("ScriptGet", 0) == 0 && call.name != "ScriptGetUpvalueObject") indices.push_back(call.r3);
    }
    for (size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(indices[i], indices.size() - i);
  }
}

TEST_F(ScriptFunctionsTest, ArgumentsArriveInTheirPlaces) {
  struct Seen {
    uint64_t r3, r4, r5;
    double f1, f2, f3, f4;
  } seen{};
  Fake(kBound, "bound", [&](kit::PPCContext& c, uint8_t*) {
    seen = {c.r3.u64, c.r4.u64, c.r5.u64, c.f1.f64, c.f2.f64, c.f3.f64, c.f4.f64};
    c.r3.u64 = 0x1FF;
    c.f1.f64 = 6.25;
  });
  Run(0x8208E308, 0x51000000u);  // (number, boolean): f1 and r4
  EXPECT_EQ(seen.f1, 2.5);
  EXPECT_EQ(seen.r4 & 0xFF, 1u);
  Run(0x8208E4E8, 0x51000000u);
  EXPECT_EQ(seen.f1, 2.5);
  EXPECT_EQ(seen.f2, 3.5);
  EXPECT_EQ(seen.f3, 4.5);
  EXPECT_EQ(seen.f4, 5.5);
  Run(0x82094758, 0x51000000u);
  EXPECT_EQ(static_cast<int32_t>(seen.r3), -1);
  EXPECT_EQ(static_cast<int32_t>(seen.r4), -2);
  EXPECT_EQ(static_cast<uint32_t>(seen.r5), 103u);
  ClearCallLog();
  Run(0x8208E450, 0x51000000u);  // a boolean result: its low byte
  EXPECT_EQ(call_log().back().r3, 0xFFu);
  ClearCallLog();
  Run(0x8208E418, 0x51000000u);
  EXPECT_EQ(call_log().back().f1, 6.25);
}

TEST_F(ScriptFunctionsTest, RecordBuildersAppendToTheCurrentClassTable) {
  const uint32_t pool = Allocate(20);
  WriteWords(pool, {0, 4, 0, 0, 8});
  WriteU32(0x8263FDE8, pool);
  const uint32_t table = Allocate(16);
  WriteWords(table, {0, 4, 0, 0});
  WriteU32(0x8263FCC8, table);
  Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(c.r3.u32); });
  Fake(0x82335C88, "Heap::Realloc", [this](kit::PPCContext& c, uint8_t* b) {
    const uint32_t block = Allocate(c.r4.u32);
    if (c.r3.u32) std::memcpy(b + block, b + c.r3.u32, 16);
    c.r3.u64 = block;
  });
  struct Case {
    uint32_t routine, vtable, name, type_word;
  };
  const Case cases[] = {
      {0x8208E618, 0x82046E64, 0x82031E74, 0x82FCFB20}, {0x8208E700, 0x82032300, 0x82031D94, 0x82565DCC},
      {0x8208E8C8, 0x82032318, 0x82031EC0, 0},          {0x8208E9A8, 0x82046E64, 0x82777000, 0},
      {0x8208E7E8, 0x82039850, 0x82777000, 0x0000ABCD}, {0x82094880, 0x82046E64, 0x82777000, 0x0000ABCD},
  };
  uint32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.routine);
    ctx.r7.u64 = 0x77;  // not stored
    ctx.r8.u64 = 0xABCD;
    ctx.r9.u64 = 0x0102030405060708;
    Run(c.routine, 0u, 0x82777000u, 0x1111111122222222ull, 0x3333333344444444ull);
    ASSERT_EQ(ReadU32(table + 8), ++n);
    const uint32_t record = ReadU32(ReadU32(table + 12) + 4 * (n - 1));
    ASSERT_NE(record, 0u);
    EXPECT_EQ(ReadU32(record), c.vtable);
    EXPECT_EQ(ReadU32(record + 4), c.name);
    EXPECT_EQ(ReadU32(record + 8), 0u);
    EXPECT_EQ(ReadU32(record + 12), c.type_word);
    EXPECT_EQ(ReadBytes(record + 16, 24), ReadBytes(record + 16, 0) +
                                              std::string("\x11\x11\x11\x11\x22\x22\x22\x22\x33\x33\x33\x33\x44\x44\x44\x44"
                                                          "\x01\x02\x03\x04\x05\x06\x07\x08", 24));
    EXPECT_EQ(ReadU32(record + 40), 0u);
    EXPECT_EQ(ReadBytes(record + 48, 24), std::string(24, '\0'));
  }
}

TEST_F(ScriptFunctionsTest, WordTableReaders) {
  const uint32_t words[][2] = {{0x8208E1A8, 0x82559B14}, {0x8208E1B8, 0x82559B2C}, {0x8208E1C8, 0x82559B40},
                               {0x8208E1D8, 0x82559B1C}, {0x8208E1E8, 0x82559B24}};
  for (const auto& w : words) {
    WriteU32(w[1], w[1] ^ 0x5A5A);
    EXPECT_EQ(Run(w[0]), w[1] ^ 0x5A5Au);
  }
}

}  // namespace
}  // namespace veskara::guest
