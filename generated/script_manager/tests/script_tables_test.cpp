// Managers shown to scripts and Lua tables read back into string-pair arrays, on a real state.

#include <map>
#include <string>
#include <vector>

#include "heap/heap.h"
#include "script_manager/script_manager.h"
#include "script_manager/tests/script_state_test.h"
#include "xlib/lua/lua_api.h"

namespace veskara::guest {
namespace {

class ScriptTablesTest : public script_testing::ScriptStateTest {
 protected:
  int32_t RunChunk(const std::string& source) {
    const uint32_t text = Allocate(static_cast<uint32_t>(source.size()) + 1);
    WriteCString(text, source);
    int32_t status = static_cast<int32_t>(
        kit::CallHost(ctx, base, &Lua::LoadBuffer, State(), text, static_cast<uint32_t>(source.size()), 0u));
    if (status == 0) status = static_cast<int32_t>(kit::CallHost(ctx, base, &Lua::PCall, State(), 0, 0, 0));
    kit::CallHost(ctx, base, &Lua::SetTop, State(), 0);
    return status;
  }
  // The entries keep their texts in 16-bit characters.
  std::string ReadWide(uint32_t at) const {
    std::string out;
    for (uint32_t i = 0; kit::LoadU16(base, at + 2 * i) != 0; ++i) out.push_back(static_cast<char>(kit::LoadU16(base, at + 2 * i)));
    return out;
  }
  // The entries of a string-pair array: name -> text, or the number as text.
  std::map<std::string, std::string> Entries(uint32_t array) const {
    std::map<std::string, std::string> out;
    for (uint32_t i = 0; i < ReadU32(array + 12); ++i) {
      const uint32_t entry = ReadU32(array + 16) + 24 * i;
      const std::string name = ReadWide(ReadU32(entry));
      out[name] = ReadU32(entry + 4) == 1 ? ReadWide(ReadU32(entry + 16))
                                          : std::to_string(kit::LoadF64(base, entry + 8));
    }
    return out;
  }
};

TEST_F(ScriptTablesTest, TwoManagersOfOneClassShareItsTables) {
  const uint32_t type = 0x82700000, info = 0x82700040, vtable = 0x82700080;
  WriteWords(type, {0, 0x82700010});
  WriteCString(0x82700010, "Clock");
  WriteWords(info, {0, type});
  WriteVtable(vtable, {0x82710000, 0, 0, 0, 0x82710004});
  FakeGetType(0x82710000, type);
  FakeReturning(0x82710004, "GetClassInfo", info);
  const uint32_t first = Allocate(128), second = Allocate(128);
  WriteU32(first, vtable);
  WriteU32(second, vtable);
  for (const auto& [manager, name] : {std::pair{first, "first"}, std::pair{second, "second"}}) {
    const uint32_t text = Allocate(16);
    WriteCString(text, name);
    Run(0x82340250, kManager, manager, text);
  }
  EXPECT_EQ(RunChunk("same = (getmetatable(first) == getmetatable(second)) and 1 or 0\n"
                     "indexed = (getmetatable(first).__index ~= nil) and 1 or 0"),
            0);
  const uint32_t name = Allocate(16), out = Allocate(8);
  WriteCString(name, "same");
  EXPECT_EQ(Run(0x8233E770, kManager, name, out), 1u);
  EXPECT_EQ(kit::LoadF64(base, out), 1.0);
  WriteCString(name, "indexed");
  Run(0x8233E770, kManager, name, out);
  EXPECT_EQ(kit::LoadF64(base, out), 1.0);
  WriteCString(name, "missing");
  kit::StoreF64(base, out, 7.0);
  EXPECT_EQ(Run(0x8233E770, kManager, name, out), 0u);
  EXPECT_EQ(kit::LoadF64(base, out), 7.0) << "a missing global leaves the number alone";
}

TEST_F(ScriptTablesTest, ReadingAStringTableSkipsPrivateAndShortKeys) {
  ASSERT_EQ(RunChunk("title = 'Veskara'\nlevel = 3\n_hidden = 'x'\nx = 1\nflag = true\n"), 0);
  const uint32_t array = Allocate(20);
  WriteWords(array, {0, 0, 4, 0, 0});
  Run(0x823405F0, kManager, array, 0u, 0u);
  const auto entries = Entries(array);
  EXPECT_EQ(entries.at("title"), "Veskara");
  EXPECT_EQ(entries.at("level"), std::to_string(3.0));
  EXPECT_EQ(entries.count("_hidden"), 0u);
  EXPECT_EQ(entries.count("x"), 0u);
  EXPECT_EQ(entries.count("flag"), 0u) << "only texts and numbers are read";
  Run(0x823405F0, kManager, array, 1u, 0u);
  EXPECT_EQ(Entries(array).count("_hidden"), 1u) << "keep-all takes every key";
  Run(0x8233FEC0, array, 1u);
  EXPECT_EQ(ReadU32(array + 16), 0u);
}

TEST_F(ScriptTablesTest, GlobalStringsAndNumbersReachTheScripts) {
  const uint32_t name = Allocate(16), slot = Allocate(4), out = Allocate(8);
  WriteCString(name, "speed");
  Run(0x8233E718, kManager, name, 2.5);
  WriteCString(name, "empty");
  WriteU32(slot, 0);
  Run(0x8233EF10, kManager, name, slot);
  ASSERT_EQ(RunChunk("check = (speed * 2) + ((empty == '') and 100 or 0)"), 0);
  WriteCString(name, "check");
  Run(0x8233E770, kManager, name, out);
  EXPECT_EQ(kit::LoadF64(base, out), 105.0);
}

TEST_F(ScriptTablesTest, PrintedLinesGoThroughTheOutputHookToTheDebugPrint) {
  std::vector<std::string> lines;
  Fake(0x82249488, "EmptyCallback", [&](kit::PPCContext& c, uint8_t*) { lines.push_back(ReadCString(c.r4.u32)); });
  ASSERT_EQ(RunChunk("print('lamp', 3)\nprint()"), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"lamp\t3\n", "\n"}));
  EXPECT_EQ(ReadU32(0x8267A214), 0x8233F020u) << "the script manager installed its output hook";
}

}  // namespace
}  // namespace veskara::guest
