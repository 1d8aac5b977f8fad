// The script call glue on a real Lua 5.1 state: protected calls of methods and slot functions,
// chunks loaded into per-object environments, precompiled chunks in the console's layout.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>

#include "kit/testing/guest_test.h"
#include "xlib/lua/console_chunk.h"
#include "xlib/lua/lua_api.h"

namespace veskara::guest {
namespace {

// Lua 5.1's pseudo-indexes of the registry and the globals table, as the game's scripts see them.
constexpr int32_t kRegistryPseudoIndex = -10000;
constexpr int32_t kGlobalsPseudoIndex = -10002;

constexpr uint32_t kMainState = 0x826428D0;
constexpr uint32_t kCallContext = 0x826428D4;
constexpr uint32_t kSlotNames = 0x8255BA68;
constexpr uint32_t kAllocFunction = 0x82500000;
constexpr uint32_t kDebugPrint = 0x82249488;  // EmptyCallback

class ScriptGlueTest : public kit::testing::GuestTest {
 protected:
  void SetUp() override {
    // The state's allocator: fresh scratch blocks, old contents carried over.
    Fake(kAllocFunction, "alloc", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t block = c.r4.u32, old_size = c.r5.u32, new_size = c.r6.u32;
      if (new_size == 0) {
        c.r3.u64 = 0;
        return;
      }
      const uint32_t fresh = Allocate(new_size, 8);
      if (block != 0) std::memcpy(b + fresh, b + block, std::min(old_size, new_size));
      c.r3.u64 = fresh;
    });
    Fake(kDebugPrint, "EmptyCallback", [this](kit::PPCContext& c, uint8_t*) {
      printed.push_back(c.r5.u32);
      printed.push_back(c.r6.u32);
      printed.push_back(c.r7.u32);
    });
    Fake(0x82349A70, "String::Release", [](kit::PPCContext& c, uint8_t* b) { kit::StoreU32(b, c.r3.u32, 0); });
    Fake(0x82309C50, "String::Assign", [this](kit::PPCContext& c, uint8_t*) { assigned = ReadCString(c.r4.u32); });
    Fake(0x82349468, "SetScriptState");
    Fake(0x823400A8, "ScriptManager::RegisterClassChain");
    state = static_cast<uint32_t>(kit::CallHost(ctx, base, &Lua::NewState, kAllocFunction, 0u));
    ASSERT_NE(state, 0u);
    kit::CallHost(ctx, base, &Lua::OpenBase, state);
    WriteU32(kMainState, state);
    const char* names[] = {"OnCreate", "OnAttach", "OnUpdate", "OnSibling", "OnMove",
                           "OnRemove", "OnHide", "OnDeactivate", "OnDestroy"};
    for (uint32_t k = 0; k < 9; ++k) {
      const uint32_t text = Allocate(16);
      WriteCString(text, names[k]);
      WriteWords(kSlotNames + 8 * k, {text, k});
    }
    WriteCString(0x8200FF0C, "__index");
    WriteCString(0x820131B0, "_G");  // the environments fall back to the globals
    WriteCString(0x820131A8, "this");
    WriteCString(0x820131B4, "=script");
    WriteCString(0x820323A0, "");
    binding = Allocate(40);
    Run(0x82377F78, binding);  // ScriptBinding::ScriptBinding
  }
  void TearDown() override {
    if (state != 0) kit::CallHost(ctx, base, &Lua::Close, state);
  }

  template <typename... Args>
  uint64_t Lua(kit::PPCFunc* function, Args... args) {
    return kit::CallHost(ctx, base, function, state, args...);
  }
  int32_t Top() { return static_cast<int32_t>(Lua(&Lua::GetTop)); }
  uint32_t Text(const std::string& text) {
    const uint32_t at = Allocate(static_cast<uint32_t>(text.size()) + 1);
    WriteCString(at, text);
    return at;
  }
  // ScriptRunBuffer: (binding, bytes, length, context) -> 1 or 0.
  uint64_t Load(const std::string& chunk, uint32_t context = 0) {
    const uint32_t bytes = Allocate(static_cast<uint32_t>(chunk.size()) + 1);
    WriteBytes(bytes, chunk);
    return Run(0x82378330, binding, bytes, static_cast<uint32_t>(chunk.size()), context);
  }
  // Runs source on the main state with the globals as its environment.
  void RunGlobal(const std::string& source) {
    ASSERT_EQ(Lua(&Lua::LoadBuffer, Text(source), static_cast<uint32_t>(source.size()), Text("=test")), 0u);
    ASSERT_EQ(Lua(&Lua::PCall, 0, 0, 0), 0u);
  }
  double Global(const char* name) {
    Lua(&Lua::GetField, kGlobalsPseudoIndex, Text(name));
    Lua(&Lua::ToNumber, -1);
    const double value = ctx.f1.f64;
    Lua(&Lua::SetTop, -2);
    return value;
  }

  uint32_t state = 0;
  uint32_t binding = 0;
  std::vector<uint32_t> printed;
  std::string assigned;
};

TEST_F(ScriptGlueTest, BindingStartsEmpty) {
  for (uint32_t k = 0; k < 9; ++k) EXPECT_EQ(ReadU32(binding + 4 * k), 0u);
  EXPECT_EQ(ReadU32(binding + 36), 0xFFFFFFFFu);
}

TEST_F(ScriptGlueTest, ChunkDefiningSlotFunctionsOneAndThreeSetsBothWords) {
  WriteU32(binding + 4 * 5, 1);  // a word the script does not define keeps its value
  ASSERT_EQ(Load("calls = 0\nfunction OnAttach() calls = calls + 1 end\nfunction OnSibling() calls = calls + 10 end"),
            1u);
  const std::vector<uint32_t> expected = {0, 1, 0, 1, 0, 1, 0, 0, 0};
  for (uint32_t k = 0; k < 9; ++k) EXPECT_EQ(ReadU32(binding + 4 * k), expected[k]) << "slot " << k;
  EXPECT_EQ(Top(), 0);
  Run(0x823781C0, binding, 1u, 0u);
  Run(0x823781C0, binding, 3u, 0u);
  // The functions ran in the binding's environment: `calls` is not a global.
  Lua(&Lua::PushLightUserdata, binding);
  Lua(&Lua::GetTable, kRegistryPseudoIndex);
  Lua(&Lua::GetField, -1, Text("calls"));
  Lua(&Lua::ToNumber, -1);
  EXPECT_EQ(ctx.f1.f64, 11.0);
  Lua(&Lua::SetTop, 0);
  EXPECT_EQ(Global("calls"), 0.0);
}

TEST_F(ScriptGlueTest, FailingSlotFunctionIsSwitchedOffWithItsErrorLogged) {
  const uint32_t object = Allocate(32);
  WriteU32(object + 12, Text("Crate"));
  ASSERT_EQ(Load("function OnDeactivate() error('lid stuck') end"), 1u);
  ASSERT_EQ(ReadU32(binding + 28), 1u);
  Run(0x823781C0, binding, 7u, object);
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(ReadCString(printed[0]), "Crate");
  EXPECT_EQ(ReadCString(printed[1]), "OnDeactivate");
  EXPECT_NE(ReadCString(printed[2]).find("lid stuck"), std::string::npos);
  EXPECT_EQ(ReadU32(binding + 28), 0u);
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(ReadU32(kCallContext), 0u);
  // The registry no longer holds the function: a second call finds nothing.
  Run(0x823781C0, binding, 7u, object);
  EXPECT_EQ(printed.size(), 3u);
  EXPECT_EQ(Top(), 0);
}

TEST_F(ScriptGlueTest, SlotZeroHoldsTheEnvironmentNotAFunction) {
  ASSERT_EQ(Load("function OnCreate() error('never') end"), 1u);
  Run(0x823781C0, binding, 0u, 0u);
  EXPECT_TRUE(printed.empty());
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(ReadU32(binding), 0u);
}

TEST_F(ScriptGlueTest, MissingMethodReturnsZeroWithTheWantedNils) {
  ASSERT_EQ(Load("x = 1"), 1u);
  Lua(&Lua::PushNumber, 5.0);  // something of the caller's below
  Lua(&Lua::PushNumber, 1.0);  // two arguments
  Lua(&Lua::PushNumber, 2.0);
  EXPECT_EQ(Run(0x82377E00, binding, Text("Missing"), 2, 3, 0u), 0u);
  EXPECT_EQ(Top(), 4);
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(Lua(&Lua::Type, i), 0u) << i;
  // A binding that never got an environment answers the same way.
  Lua(&Lua::SetTop, 0);
  const uint32_t bare = Allocate(40);
  EXPECT_EQ(Run(0x82377E00, bare, Text("Anything"), 0, 2, 0u), 0u);
  EXPECT_EQ(Top(), 2);
}

TEST_F(ScriptGlueTest, MethodResultsAndErrors) {
  ASSERT_EQ(Load("function Add(a, b) return a + b, a * b end\nfunction Fail() error({}) end"), 1u);
  Lua(&Lua::PushNumber, 3.0);
  Lua(&Lua::PushNumber, 4.0);
  const uint32_t object = Allocate(16);
  EXPECT_EQ(Run(0x82377E00, binding, Text("Add"), 2, 2, object), 1u);
  EXPECT_EQ(Top(), 2);
  Lua(&Lua::ToNumber, -2);
  EXPECT_EQ(ctx.f1.f64, 7.0);
  Run(0x82377F60, 2);  // ScriptPopMain
  EXPECT_EQ(Top(), 0);
  // An error value that is not text is reported through a text naming its type.
  EXPECT_EQ(Run(0x82377E00, binding, Text("Fail"), 0, 2, object), 0u);
  EXPECT_EQ(Top(), 2);
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(ReadCString(printed[0]), "(error object is a table value)");
  EXPECT_EQ(ReadU32(kCallContext), 0u);
  Run(0x82377F60, 0);
  EXPECT_EQ(Top(), 2);
}

TEST_F(ScriptGlueTest, NestedCallKeepsTheOuterContext) {
  // A guest C function the script calls, which calls a script method of another binding.
  uint32_t inner = Allocate(40);
  const uint32_t outer_object = Allocate(16), inner_object = Allocate(16);
  std::vector<uint32_t> contexts;
  Fake(0x82500100, "game function", [&](kit::PPCContext& c, uint8_t*) {
    contexts.push_back(ReadU32(kCallContext));
    Run(0x82377E00, inner, Text("Inner"), 0, 0, inner_object);
    contexts.push_back(ReadU32(kCallContext));
    c.r3.u64 = 0;
  });
  Lua(&Lua::PushString, Text("CallGame"));
  Lua(&Lua::PushCClosure, 0x82500100u, 0);
  Lua(&Lua::SetTable, kGlobalsPseudoIndex);
  ASSERT_EQ(Load("function Outer() CallGame() end"), 1u);
  std::swap(binding, inner);
  Run(0x82377F78, binding);
  ASSERT_EQ(Load("function Inner() seen = 1 end"), 1u);
  std::swap(binding, inner);
  EXPECT_EQ(Run(0x82377E00, binding, Text("Outer"), 0, 0, outer_object), 1u);
  EXPECT_EQ(contexts, (std::vector<uint32_t>{outer_object, outer_object}));
  EXPECT_EQ(ReadU32(kCallContext), 0u);
}

TEST_F(ScriptGlueTest, FailedRunKeepsTheEnvironmentAndReportsTheMessage) {
  const uint32_t resource = Allocate(128);
  const std::string chunk = "function OnAttach() end\nerror('broken script')";
  WriteU32(resource + 16, 0xE1000042);
  WriteU32(resource + 36, static_cast<uint32_t>(chunk.size()));
  WriteBytes(resource + 40, chunk);
  EXPECT_EQ(Run(0x823782C8, binding, resource, 0u), 0u);
  EXPECT_EQ(ReadU32(binding + 36), 0xE1000042u);
  EXPECT_EQ(ReadU32(binding + 4), 0u);  // no slot registered
  EXPECT_NE(assigned.find("broken script"), std::string::npos);
  Lua(&Lua::PushLightUserdata, binding);
  Lua(&Lua::GetTable, kRegistryPseudoIndex);
  EXPECT_EQ(Lua(&Lua::Type, -1), 5u);  // T stays
  Lua(&Lua::SetTop, 0);
  // A chunk that does not compile still gives the binding its id.
  const std::string bad = "function (";
  WriteU32(resource + 16, 0xE1000043);
  WriteU32(resource + 36, static_cast<uint32_t>(bad.size()));
  WriteBytes(resource + 40, bad);
  EXPECT_EQ(Run(0x823782C8, binding, resource, 0u), 0u);
  EXPECT_EQ(ReadU32(binding + 36), 0xE1000043u);
  EXPECT_EQ(Top(), 0);
}

TEST_F(ScriptGlueTest, NamesTheEnvironmentLacksComeFromTheFallbackGlobal) {
  ASSERT_EQ(Load(""), 1u);  // an empty chunk compiles and runs
  EXPECT_EQ(ReadU32(binding + 4), 0u);
  RunGlobal("function OnAttach() end\nlimit = 9");
  ASSERT_EQ(Load("value = limit"), 1u);
  EXPECT_EQ(ReadU32(binding + 4), 1u);  // OnAttach found through the fallback
  EXPECT_EQ(ReadU32(binding + 8), 0u);
  Lua(&Lua::PushLightUserdata, binding);
  Lua(&Lua::GetTable, kRegistryPseudoIndex);
  Lua(&Lua::GetField, -1, Text("value"));
  Lua(&Lua::ToNumber, -1);
  EXPECT_EQ(ctx.f1.f64, 9.0);
  Lua(&Lua::SetTop, 0);
}

TEST_F(ScriptGlueTest, FieldsAndClearing) {
  ASSERT_EQ(Load("function OnAttach() end"), 1u);
  Run(0x82377D60, binding, Text("speed"), 2.5);
  const uint32_t empty = Allocate(4);
  Run(0x82378138, binding, Text("label"), empty);
  Lua(&Lua::PushLightUserdata, binding);
  Lua(&Lua::GetTable, kRegistryPseudoIndex);
  Lua(&Lua::GetField, -1, Text("speed"));
  Lua(&Lua::ToNumber, -1);
  EXPECT_EQ(ctx.f1.f64, 2.5);
  Lua(&Lua::GetField, -2, Text("label"));
  EXPECT_EQ(Lua(&Lua::Type, -1), 4u);  // the empty text, not nil
  Lua(&Lua::SetTop, 0);
  Run(0x82377FB8, binding);  // ScriptClearSlotFunctions through its second entry
  for (uint32_t k = 0; k < 2; ++k) {
    Lua(&Lua::PushLightUserdata, binding + 4 * k);
    Lua(&Lua::GetTable, kRegistryPseudoIndex);
    EXPECT_EQ(Lua(&Lua::Type, -1), 0u) << k;
    Lua(&Lua::SetTop, 0);
  }
  EXPECT_EQ(ReadU32(binding + 4), 1u);  // the words stay
}

TEST_F(ScriptGlueTest, ConsoleLayoutChunkLoadsAndRuns) {
  // Compiled by this machine's Lua, then written as the console stores it.
  std::string host;
  {
    lua_State* L = luaL_newstate();
    ASSERT_EQ(luaL_loadstring(L, "function OnAttach() answer = 42 + 0.5 end"), 0);
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t n, void* out) {
          static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
          return 0;
        },
        &host);
    lua_close(L);
  }
  std::string why;
  const auto console = console_chunk::Convert(reinterpret_cast<const uint8_t*>(host.data()), host.size(),
                                              console_chunk::kConsoleLayout, &why);
  ASSERT_TRUE(console) << why;
  EXPECT_EQ((*console)[6], 0);  // big-endian
  EXPECT_EQ((*console)[8], 4);  // 32-bit sizes
  ASSERT_EQ(Load(*console), 1u);
  ASSERT_EQ(ReadU32(binding + 4), 1u);
  Run(0x823781C0, binding, 1u, 0u);
  Lua(&Lua::PushLightUserdata, binding);
  Lua(&Lua::GetTable, kRegistryPseudoIndex);
  Lua(&Lua::GetField, -1, Text("answer"));
  Lua(&Lua::ToNumber, -1);
  EXPECT_EQ(ctx.f1.f64, 42.5);
  Lua(&Lua::SetTop, 0);
}

TEST_F(ScriptGlueTest, ChunkThatCannotBeConvertedIsRefusedWithAMessage) {
  std::string chunk("\x1bLua\x51\x00\x00\x04\x04\x04\x08\x00", 12);
  chunk += std::string("\x00\x00\x00\x40", 4);  // a source name longer than the chunk
  EXPECT_EQ(Load(chunk), 0u);
  EXPECT_NE(assigned.find("precompiled chunk refused"), std::string::npos) << assigned;
  EXPECT_EQ(Top(), 0);
  std::string odd("\x1bLua\x51\x00\x00\x02\x04\x04\x08\x00", 12);  // 16-bit ints
  EXPECT_EQ(Load(odd), 0u);
  EXPECT_NE(assigned.find("does not know"), std::string::npos) << assigned;
}

}  // namespace
}  // namespace veskara::guest
