// A guest with a heap arena and the script manager started on a real Lua state, for tests of code
// that runs on the game's main script state.
#pragma once

#include <cstdint>

#include "heap/heap_arena.h"
#include "kit/testing/guest_test.h"
#include "managers/manager.h"
#include "xlib/lua/lua_api.h"

namespace veskara::guest::script_testing {

class ScriptStateTest : public kit::testing::GuestTest {
 protected:
  static constexpr uint32_t kManager = 0x82642850;

  ScriptStateTest() {
    const uint32_t arena = Allocate(3368);  // a heap arena
    const uint32_t region = Allocate(0x400000);
    const uint32_t name = Allocate(16);
    WriteCString(name, "Test");
    Run(HeapArena::Init_address, arena, region, 0x400000u, 0u, name);
    WriteWords(0x82559BC4, {0, 4, 0, 0, 64});
    WriteWords(0x82559BD8, {0, 4, 0, 0, 64});
    WriteCString(0x8200FEF4, "__Get");
    WriteCString(0x8200FF0C, "__index");
    WriteCString(0x820323A0, "");
    Fake(0x82417B10, "OpenFirstLibrary");
    Fake(0x82416AF8, "OpenSecondLibrary");
    Fake(0x82149C98, "NodeList::FreeAll");
    EXPECT_EQ(Run(0x82340008, kManager), 1u);  // ScriptManager::Initialise
  }
  ~ScriptStateTest() override {
    Fake(Manager::ReleaseAll_address, "Manager::ReleaseAll");
    Run(0x8233E6C0, kManager);  // ScriptManager::Shutdown
  }
  // The main state the manager opened.
  uint32_t State() const { return ReadU32(0x826428D0); }
};

}  // namespace veskara::guest::script_testing
