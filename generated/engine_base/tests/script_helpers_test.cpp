// The script call helpers on a real script state, and the start-up binding lists.

#include <cmath>
#include <limits>
#include <string>

#include "engine_base/script_helpers.h"
#include "script_manager/script_manager.h"
#include "script_manager/tests/script_state_test.h"
#include "xlib/lua/lua_api.h"

namespace veskara::guest {
namespace {

// Lua 5.1's pseudo-index of the registry.
constexpr int32_t kRegistryPseudoIndex = -10000;

class ScriptHelpersTest : public script_testing::ScriptStateTest {
 protected:
  ScriptHelpersTest() {
    WriteCString(0x82010B04, "self expected");
    Run(0x82349468, State());
    ClearCallLog();
  }
  void PushNumber(double value) { kit::CallHost(ctx, base, &Lua::PushNumber, State(), value); }
  int32_t Top() { return static_cast<int32_t>(kit::CallHost(ctx, base, &Lua::GetTop, State())); }
  bool reached_after = false;
  double TopNumber() {
    kit::CallHost(ctx, base, &Lua::ToNumber, State(), -1);
    return ctx.f1.f64;
  }
};

TEST_F(ScriptHelpersTest, SetScriptStateKeepsTheStateForEveryHelper) {
  EXPECT_EQ(Run(0x82349468, 0x12345678u), 0x12345678u);
  EXPECT_EQ(ReadU32(0x826433F8), 0x12345678u);
}

TEST_F(ScriptHelpersTest, NumbersConvertAsTheTableSays) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    uint32_t as_int, as_uint, as_byte;
  } cases[] = {
      {3.9, 3, 3, 3},
      {-3.9, 0xFFFFFFFD, 0xFFFFFFFD, 0xFD},
      {1e10, 0x7FFFFFFF, 0x540BE400, 0x00},
      {-1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF},
      {300, 300, 300, 44},
      {2147483647.5, 0x7FFFFFFF, 0x7FFFFFFF, 0xFF},
      {-3e9, 0x80000000, 0x4D2FA200, 0x00},
      {1e19, 0x7FFFFFFF, 0xFFFFFFFF, 0xFF},
      {nan, 0x80000000, 0x00000000, 0x00},
  };
  for (const auto& c : cases) {
    PushNumber(c.value);
    EXPECT_EQ(static_cast<uint32_t>(Run(0x82349260, 1)), c.as_int) << c.value;
    EXPECT_EQ(static_cast<uint32_t>(Run(0x823492A0, 1)), c.as_uint) << c.value;
    EXPECT_EQ(static_cast<uint32_t>(Run(0x82349220, 1)), c.as_byte) << c.value;
    kit::CallHost(ctx, base, &Lua::SetTop, State(), 0);
  }
  PushNumber(0.1);
  EXPECT_EQ(RunF(0x823492E0, 1), static_cast<double>(0.1f));
  EXPECT_EQ(RunF(0x82349310, 1), 0.1);
  const uint32_t text = Allocate(8);
  WriteCString(text, "word");
  kit::CallHost(ctx, base, &Lua::PushString, State(), text);
  EXPECT_EQ(Run(0x82349260, 2), 0u) << "a value that is not a number reads as 0";
  EXPECT_EQ(ReadCString(static_cast<uint32_t>(Run(0x82349320, 2))), "word");
  EXPECT_EQ(Run(0x823491E8, 2), 1u);
}

TEST_F(ScriptHelpersTest, PushersPushOneValueEach) {
  Run(0x82349108, 0x100u);
  EXPECT_EQ(Run(0x823491E8, -1), 0u) << "only the low byte counts";
  Run(0x82349118, 0x1FFu);
  EXPECT_EQ(TopNumber(), 255.0);
  Run(0x82349158, 0xFFFFFFFEu);
  EXPECT_EQ(TopNumber(), -2.0);
  Run(0x82349190, 0xFFFFFFFEu);
  EXPECT_EQ(TopNumber(), 4294967294.0);
  Run(0x823491C8, 2.5);
  EXPECT_EQ(TopNumber(), 2.5);
  Run(0x82349330, 0u);
  EXPECT_EQ(kit::CallHost(ctx, base, &Lua::Type, State(), -1), 0u) << "object 0 pushes nil";
  EXPECT_EQ(Top(), 6);
}

TEST_F(ScriptHelpersTest, APushedObjectCarriesItsClassMetatable) {
  const uint32_t type = 0x82700000, vtable = 0x82700080;
  WriteVtable(vtable, {0x82710000});
  FakeGetType(0x82710000, type);
  const uint32_t object = Allocate(16);
  WriteU32(object, vtable);
  // A metatable registered for the class under its descriptor.
  kit::CallHost(ctx, base, &Lua::PushLightUserdata, State(), type);
  kit::CallHost(ctx, base, &Lua::CreateTable, State(), 0, 0);
  kit::CallHost(ctx, base, &Lua::RawSet, State(), kRegistryPseudoIndex);
  Run(0x82349330, object);
  Run(0x82349330, object);
  EXPECT_EQ(Top(), 2);
  EXPECT_EQ(kit::CallHost(ctx, base, &Lua::Type, State(), 1), 7u);
  const uint32_t payload = static_cast<uint32_t>(kit::CallHost(ctx, base, &Lua::ToUserdata, State(), 1));
  EXPECT_EQ(ReadU32(payload), object);
  EXPECT_NE(kit::CallHost(ctx, base, &Lua::ToUserdata, State(), 2), payload) << "two distinct values";
  EXPECT_EQ(Run(0x82349488), object) << "the self check reads the object back";
}

TEST_F(ScriptHelpersTest, AWrongSelfArgumentRaisesAScriptError) {
  const uint32_t function = 0x82720000;
  Fake(function, "ScriptedMethod", [this](kit::PPCContext& c, uint8_t* b) {
    kit::Call(c, b, SetScriptState_address, c.r3.u32);
    kit::Call(c, b, ScriptCheckSelf_address);
    reached_after = true;
    c.r3.u64 = 0;
  });
  kit::CallHost(ctx, base, &Lua::PushCClosure, State(), function, 0);
  PushNumber(5);
  const int64_t status = static_cast<int64_t>(kit::CallHost(ctx, base, &Lua::PCall, State(), 1, 0, 0));
  EXPECT_NE(status, 0);
  EXPECT_FALSE(reached_after);
  const uint32_t message = static_cast<uint32_t>(kit::CallHost(ctx, base, &Lua::ToLString, State(), -1, 0u));
  EXPECT_NE(ReadCString(message).find("self expected"), std::string::npos) << ReadCString(message);
}

class BindingListTest : public kit::testing::GuestTest {
 protected:
  BindingListTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) {
      c.r3.u64 = fail ? 0 : Allocate(c.r3.u32);
    });
  }
  bool fail = false;
};

TEST_F(BindingListTest, RecordsFillChunksOf128AndShareOneBlockList) {
  const uint32_t a = static_cast<uint32_t>(Run(0x823495C8));
  const uint32_t first_chunk = ReadU32(0x826433E0);
  EXPECT_EQ(a, first_chunk + 56);
  const uint32_t b = static_cast<uint32_t>(Run(0x82349678));
  EXPECT_EQ(ReadU32(0x826433DC), 2u) << "lists A and B share the blocks";
  EXPECT_EQ(ReadU32(b + 4), ReadU32(a + 4) + 16);
  EXPECT_EQ(ReadU32(a + 4), ReadU32(0x826433D4) + 16);
  uint32_t last = a;
  for (int i = 1; i < 129; ++i) last = static_cast<uint32_t>(Run(0x823495C8));
  const uint32_t second_chunk = ReadU32(0x826433E4);
  EXPECT_NE(second_chunk, first_chunk);
  EXPECT_EQ(last, second_chunk + 56) << "the 129th record opens a second chunk";
  EXPECT_EQ(ReadU32(first_chunk), second_chunk);
  EXPECT_EQ(ReadU32(second_chunk + 4), first_chunk);
  EXPECT_EQ(ReadU32(0x826433E8), 129u);
}

TEST_F(BindingListTest, ARecordWithoutRoomIsNoneAndCountsNothing) {
  fail = true;
  EXPECT_EQ(Run(0x823495C8), 0u);
  EXPECT_EQ(ReadU32(0x826433E8), 0u);
  EXPECT_EQ(ReadU32(0x826433E0), 0u);
}

}  // namespace
}  // namespace veskara::guest
