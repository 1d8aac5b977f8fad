#pragma once
// The host side of the game's Lua states: the bridge from the library's allocator to the
// game's guest allocation function, the one trampoline through which Lua calls the guest C
// functions the game registers, and the conversions between guest addresses and the library's
// host pointers. docs/translated-code.md ("Lua") describes the design.

#include <cstdint>

#include "kit/ppc/guest.h"

struct lua_State;

namespace veskara::guest::script_host {

// The register file and guest memory of the guest thread that is using Lua. Every bound API
// routine records them on entry; the allocator bridge and the trampoline call guest code with
// them.
void Enter(kit::PPCContext& ctx, uint8_t* base);
kit::PPCContext& CurrentContext();
uint8_t* CurrentBase();

// Guest address <-> host pointer (0 <-> null). A pointer outside guest memory stops the program.
void* HostPointer(uint8_t* base, uint32_t guest);
uint32_t GuestPointer(uint8_t* base, const void* host);

inline lua_State* HostState(uint8_t* base, uint32_t guest) {
  return static_cast<lua_State*>(HostPointer(base, guest));
}

// A stack index as the guest passes it, as the library sees it: upvalue i of a guest C
// function is the library's upvalue i + 1 (upvalue 1 holds the guest function's address).
int HostIndex(int32_t guest_index);

// Creates a state over a guest allocation function; null when the allocator failed.
lua_State* NewState(uint8_t* base, uint32_t alloc_function, uint32_t user_data);
// Closes a state made by NewState and forgets its allocator.
void CloseState(lua_State* state);

// Pushes a closure of a guest C function with `upvalues` upvalues taken from the stack.
void PushGuestClosure(lua_State* state, uint32_t function, int upvalues);

}  // namespace veskara::guest::script_host
