// The script manager on Lua 5.1 over the game heap: the state, managers and classes shown to
// scripts, member closures, and errors raised inside the game's own C functions.

#include <cstring>
#include <string>
#include <thread>

#include "heap/heap.h"
#include "heap/heap_arena.h"
#include "managers/manager.h"
#include "kit/kernel/critical_section.h"
#include "kit/testing/guest_test.h"
#include "engine_sync/critical_section.h"
#include "script_manager/script_manager.h"
#include "xlib/lua/lua_api.h"

namespace veskara::guest {
namespace {

constexpr uint32_t kManager = 0x82642850;
constexpr uint32_t kMainState = 0x826428D0;
constexpr uint32_t kPool32 = 0x82559BC4;
constexpr uint32_t kPool64 = 0x82559BD8;
constexpr uint32_t kListA = 0x826433E0;
constexpr uint32_t kListB = 0x826433EC;
constexpr uint32_t kPrefix = 0x8200FEF4;
constexpr uint32_t kIndexKey = 0x8200FF0C;

// The engine class the tests show to scripts: a lamp with a float and a read-only text member.
constexpr uint32_t kLampType = 0x82700000;
constexpr uint32_t kLampName = 0x82700010;
constexpr uint32_t kLampInfo = 0x82700040;
constexpr uint32_t kLampMembers = 0x82700080;
constexpr uint32_t kBrightRecord = 0x82700100;
constexpr uint32_t kLabelRecord = 0x82700180;
constexpr uint32_t kFloatVtable = 0x82700200;
constexpr uint32_t kTextVtable = 0x82700240;
constexpr uint32_t kBrightName = 0x82700280;
constexpr uint32_t kLabelName = 0x827002A0;

// Guest functions of the test.
constexpr uint32_t kKindFloat = 0x82710000, kKindText = 0x82710004, kWritable = 0x82710008,
                   kReadOnly = 0x8271000C, kGetBright = 0x82710010, kSetBright = 0x82710014,
                   kGetLabel = 0x82710018, kCreateLamp = 0x8271001C, kToggle = 0x82710020,
                   kFails = 0x82710024, kLocked = 0x82710028;
// Lamp objects: +0 lit flag, +4 brightness, +8 label text.
constexpr uint32_t kLock = 0x82720000;

class ScriptManagerTest : public kit::testing::GuestTest {
 protected:
  ScriptManagerTest() {
    for (uint32_t i = 0; i < 8; ++i) WriteU16(0x82559B44 + 2 * i, 0);
    arena_ = Allocate(3368)  /* a heap arena */;
    const uint32_t region = Allocate(0x800000);
    const uint32_t name = Allocate(16);
    WriteCString(name, "Test");
    Run(HeapArena::Init_address, arena_, region, 0x800000u, 0u, name);
    WriteWords(kPool32, {0, 4, 0, 0, 64});
    WriteWords(kPool64, {0, 4, 0, 0, 64});
    WriteCString(kPrefix, "__Get");
    WriteCString(kIndexKey, "__index");
    WriteCString(0x820323A0, "");
    Fake(0x82417B10, "OpenFirstLibrary");
    Fake(0x82416AF8, "OpenSecondLibrary");
    Fake(0x82149C98, "NodeList::FreeAll");
    Fake(0x82249488, "EmptyCallback");
    kit::kernel::InitializeCriticalSection(base, kLock);
  }

  uint32_t Used() const { return ReadU32(arena_ + HeapArena::kUsedBytes); }
  uint32_t State() const { return ReadU32(kMainState); }

  template <typename... Args>
  uint64_t Lua(kit::PPCFunc* function, Args... args) {
    return kit::CallHost(ctx, base, function, State(), args...);
  }
  // Loads and runs a chunk on the main state; returns the status and leaves the stack empty.
  int32_t RunChunk(const std::string& source) {
    const uint32_t text = Allocate(static_cast<uint32_t>(source.size()) + 1);
    WriteCString(text, source);
    const uint32_t name = Allocate(8);
    WriteCString(name, "=test");
    int32_t status = static_cast<int32_t>(
        Lua(&Lua::LoadBuffer, text, static_cast<uint32_t>(source.size()), name));
    if (status == 0) status = static_cast<int32_t>(Lua(&Lua::PCall, 0, 0, 0));
    if (status != 0) last_error_ = ReadCString(static_cast<uint32_t>(Lua(&Lua::ToLString, -1, 0u)));
    Lua(&Lua::SetTop, 0);
    return status;
  }
  double GlobalNumber(const char* name) {
    const uint32_t text = Allocate(32);
    WriteCString(text, name);
    const uint32_t out = Allocate(8);
    EXPECT_EQ(Run(0x8233E770, kManager, text, out), 1u) << name;
    return kit::LoadF64(base, out);
  }

  // The lamp class, its two members, a list-A function that makes lamps and a list-B method.
  void DefineLamp() {
    WriteWords(kLampType, {0, kLampName});
    WriteCString(kLampName, "Lamp");
    WriteWords(kLampInfo, {0, kLampType, 0, 0, 0, 0, 0, 2, kLampMembers});
    WriteWords(kLampMembers, {kBrightRecord, kLabelRecord});
    WriteWords(kBrightRecord, {kFloatVtable, kBrightName});
    WriteWords(kLabelRecord, {kTextVtable, kLabelName});
    WriteCString(kBrightName, "Bright ness");
    WriteCString(kLabelName, "label.text");
    WriteVtable(kFloatVtable, {0, kKindFloat, kWritable, 0, kGetBright, kSetBright});
    WriteVtable(kTextVtable, {0, kKindText, kReadOnly, 0, kGetLabel, 0});
    FakeReturning(kKindFloat, "kind float", 8);
    FakeReturning(kKindText, "kind text", 9);
    FakeReturning(kWritable, "writable", 0);
    FakeReturning(kReadOnly, "read-only", 1);
    Fake(kGetBright, "get brightness", [](kit::PPCContext& c, uint8_t* b) { c.f1.f64 = kit::LoadF32(b, c.r4.u32 + 4); });
    Fake(kSetBright, "set brightness", [](kit::PPCContext& c, uint8_t* b) {
      kit::StoreF32(b, c.r4.u32 + 4, static_cast<float>(c.f1.f64));
    });
    Fake(kGetLabel, "get label", [](kit::PPCContext& c, uint8_t* b) { c.r3.u64 = kit::LoadU32(b, c.r4.u32 + 8); });
    const uint32_t label = Allocate(16);
    WriteCString(label, "desk");
    // CreateLamp(): a full userdata holding a new lamp, with the class table as metatable.
    Fake(kCreateLamp, "CreateLamp", [this, label](kit::PPCContext& c, uint8_t* b) {
      const uint32_t L = c.r3.u32;
      const uint32_t lamp = Allocate(16);
      kit::StoreU32(b, lamp + 8, label);
      const uint32_t block = static_cast<uint32_t>(kit::CallHost(c, b, &Lua::NewUserdata, L, 4u));
      kit::StoreU32(b, block, lamp);
      kit::CallHost(c, b, &Lua::PushLightUserdata, L, kLampType);
      kit::CallHost(c, b, &Lua::RawGet, L, -10000 /* the registry */);
      kit::CallHost(c, b, &Lua::SetMetatable, L, -2);
      c.r3.u64 = 1;
    });
    // lamp:Toggle(): flips the lit flag and returns it.
    Fake(kToggle, "Toggle", [](kit::PPCContext& c, uint8_t* b) {
      const uint32_t L = c.r3.u32;
      const uint32_t lamp = kit::LoadU32(b, static_cast<uint32_t>(kit::CallHost(c, b, &Lua::ToUserdata, L, 1)));
      kit::StoreU32(b, lamp, kit::LoadU32(b, lamp) ^ 1);
      kit::CallHost(c, b, &Lua::PushBoolean, L, kit::LoadU32(b, lamp));
      c.r3.u64 = 1;
    });
    AddRecord(kListA, 0, kCreateLamp, "CreateLamp");
    AddRecord(kListB, kLampType, kToggle, "Toggle");
  }

  // Appends a record to a binding list (one chunk is enough for the tests).
  void AddRecord(uint32_t list, uint32_t owner, uint32_t function, const char* name) {
    if (ReadU32(list) == 0) {
      const uint32_t chunk = Alloc(56 + 128 * 56);
      WriteWords(chunk, {0, 0});
      WriteWords(list, {chunk, chunk, 0});
    }
    const uint32_t count = ReadU32(list + 8);
    const uint32_t record = ReadU32(list) + 56 + 56 * count;
    WriteWords(record, {owner, Allocate(16), function});
    WriteCString(record + 12, name);
    WriteU32(list + 8, count + 1);
  }
  uint32_t Alloc(uint32_t size) { return static_cast<uint32_t>(Run(Heap::Alloc_address, size, 0u)); }

  // Bytes the pools keep after every element came back: their last chunk and chunk table.
  uint32_t PoolKeep(uint32_t pool, uint32_t element_size) {
    if (ReadU32(pool + 8) == 0) return 0;
    uint32_t kept = static_cast<uint32_t>(Run(Heap::GetBlockSize_address, ReadU32(pool + 12))) + 16;
    for (uint32_t i = 0; i < ReadU32(pool + 8); ++i) {
      EXPECT_EQ(ReadU32(ReadU32(pool + 12) + 8 * i), 64u) << "an element of pool " << element_size << " is still out";
      kept += static_cast<uint32_t>(Run(Heap::GetBlockSize_address, ReadU32(ReadU32(pool + 12) + 8 * i + 4))) + 16;
    }
    return kept;
  }

  uint32_t arena_ = 0;
  std::string last_error_;
};

TEST_F(ScriptManagerTest, ScriptsMakeObjectsCallMethodsAndUsePropertiesOnTheGameHeap) {
  DefineLamp();
  const uint32_t used_with_lists = Used();
  // Registering the class's methods empties list B, which gives its chunk back.
  const uint32_t list_b_chunk = static_cast<uint32_t>(Run(Heap::GetBlockSize_address, ReadU32(kListB))) + 16;
  ASSERT_EQ(Run(0x82340008, kManager), 1u);
  ASSERT_NE(State(), 0u);
  EXPECT_GT(Used(), used_with_lists) << "the state lives in the game heap";
  Run(0x823400A8, kManager, kLampInfo);

  EXPECT_EQ(RunChunk("local l = CreateLamp()\n"
                     "lit = l:Toggle() and 1 or 0\n"
                     "l:__SetBrightness(0.25)\n"
                     "bright = l:__GetBrightness()\n"
                     "label_ok = (l:__Getlabeltext() == 'desk') and 1 or 0\n"
                     "no_setter = (l.__Setlabeltext == nil) and 1 or 0\n"),
            0)
      << last_error_;
  EXPECT_EQ(GlobalNumber("lit"), 1.0);
  EXPECT_EQ(GlobalNumber("bright"), 0.25);
  EXPECT_EQ(GlobalNumber("label_ok"), 1.0);
  EXPECT_EQ(GlobalNumber("no_setter"), 1.0);
  EXPECT_EQ(ReadU32(kListB + 8), 0u) << "registered methods leave list B";

  Fake(Manager::ReleaseAll_address, "Manager::ReleaseAll");
  Run(0x8233E6C0, kManager);
  EXPECT_EQ(State(), 0u);
  const uint32_t kept = PoolKeep(kPool32, 32) + PoolKeep(kPool64, 64);
  EXPECT_EQ(Used() - kept, used_with_lists - list_b_chunk);
}

TEST_F(ScriptManagerTest, AnErrorInsideAGuestFunctionReleasesItsLockAndFrame) {
  ASSERT_EQ(Run(0x82340008, kManager), 1u);
  uint64_t r1_inside = 0;
  Fake(kFails, "Fails", [&](kit::PPCContext& c, uint8_t* b) {
    const uint32_t L = c.r3.u32;
    CriticalSectionScope lock(c, b, kLock);
    kit::GuestFrame frame(c, b, 64);
    r1_inside = c.r1.u64;
    const uint32_t text = frame.Local(0);
    std::memcpy(kit::HostAddress(b, text), "lamp broke", 11);
    kit::CallHost(c, b, &Lua::PushString, L, text);
    kit::CallHost(c, b, &Lua::Error, L);
    ADD_FAILURE() << "lua_error returned";
  });
  Fake(kLocked, "Locked", [](kit::PPCContext& c, uint8_t* b) {
    const uint32_t L = c.r3.u32;
    CriticalSectionScope lock(c, b, kLock);
    kit::CallHost(c, b, &Lua::PushNumber, L, 7.0);
    c.r3.u64 = 1;
  });
  const auto global = [&](const char* name, uint32_t function) {
    const uint32_t text = Allocate(16);
    WriteCString(text, name);
    Lua(&Lua::PushString, text);
    Lua(&Lua::PushCClosure, function, 0);
    Lua(&Lua::RawSet, -10002 /* the globals */);
  };
  global("Fails", kFails);
  global("Locked", kLocked);
  const uint64_t r1_before = ctx.r1.u64;

  EXPECT_EQ(RunChunk("ok, message = pcall(Fails)\n"
                     "caught = (not ok and message == 'lamp broke') and 1 or 0\n"),
            0)
      << last_error_;
  EXPECT_EQ(GlobalNumber("caught"), 1.0);
  EXPECT_LT(r1_inside, r1_before);
  EXPECT_EQ(ctx.r1.u64, r1_before);
  EXPECT_EQ(kit::LoadS32(base, kLock + 16), -1) << "the lock was left";
  bool other_thread_entered = false;
  std::thread([&] {
    other_thread_entered = kit::kernel::TryEnterCriticalSection(base, kLock);
    if (other_thread_entered) kit::kernel::LeaveCriticalSection(base, kLock);
  }).join();
  EXPECT_TRUE(other_thread_entered);

  // An error that no script catches comes back from the game's protected call.
  EXPECT_EQ(RunChunk("Fails()"), 2);  // a run-time error
  EXPECT_NE(last_error_.find("lamp broke"), std::string::npos);
  EXPECT_EQ(RunChunk("second = Locked()"), 0) << last_error_;
  EXPECT_EQ(GlobalNumber("second"), 7.0);
  Fake(Manager::ReleaseAll_address, "Manager::ReleaseAll");
  Run(0x8233E6C0, kManager);
}

}  // namespace
}  // namespace veskara::guest
