#pragma once
// Script errors into the log: those a protected call catches and those nothing catches.

#include <cstdint>
#include <string>

#include "kit/ppc/context.h"

// After a protected call failed: `status` holds its code, `error_value` the stack slot of the
// error object.
extern "C" void VeskaraLuaCaughtErrorHook(kit::PPCRegister* status, kit::PPCRegister* error_value);
// Before the game exits on an error nothing catches: `state` holds the Lua state.
extern "C" void VeskaraLuaUnhandledErrorHook(kit::PPCRegister* state, kit::PPCRegister* status);

namespace veskara {
// The name of a Lua status code.
const char* LuaStatusName(uint32_t status);
// The text of the value in a guest stack slot: a string cut at 4096 bytes, or the value's type.
std::string LuaSlotMessage(const uint8_t* base, uint32_t slot);
}  // namespace veskara
