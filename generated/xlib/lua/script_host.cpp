#include "xlib/lua/script_host.h"

#include <lua.hpp>

#include <limits>
#include <string>

#include <fmt/format.h>

#include "kit/fatal.h"
#include "kit/logging.h"
#include "kit/memory.h"

namespace veskara::guest::script_host {
namespace {

struct ThreadUse {
  kit::PPCContext* ctx = nullptr;
  uint8_t* base = nullptr;
};
thread_local ThreadUse current;

// What a state's allocator needs to reach the guest allocation function.
struct GuestAllocator {
  uint8_t* base;
  uint32_t function;
  uint32_t user_data;
};

void* AllocateThroughGuest(void* user_data, void* block, size_t old_size, size_t new_size) {
  const auto* allocator = static_cast<const GuestAllocator*>(user_data);
  uint8_t* base = allocator->base;
  if (new_size > std::numeric_limits<uint32_t>::max()) return nullptr;  // no guest block is that big
  // Lua passes a type tag as the old size of a new block in later versions; in 5.1 it is 0 or
  // the block's size, both of which fit 32 bits.
  kit::PPCContext& ctx = CurrentContext();
  const auto r3 = ctx.r3;
  const auto f1 = ctx.f1;
  const uint32_t result = kit::CallU32(ctx, base, allocator->function, allocator->user_data, GuestPointer(base, block),
                static_cast<uint32_t>(old_size), static_cast<uint32_t>(new_size));
  ctx.r3 = r3;
  ctx.f1 = f1;
  return HostPointer(base, result);
}

int Panic(lua_State* state) {
  const char* message = lua_tostring(state, -1);
  kit::Fatal(fmt::format("[lua] Script error outside any protected call: {}",
                         message ? message : "(the error is not a string)"));
}

// Every guest C function is reached through here. Upvalue 1 holds the guest function's
// address; the guest sees its own upvalues from 1 on (HostIndex shifts them).
int CallGuestFunction(lua_State* state) {
  const auto function =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lua_touserdata(state, lua_upvalueindex(1))));
  kit::PPCContext& ctx = CurrentContext();
  uint8_t* base = CurrentBase();
  // A Lua error raised below is a C++ exception: it unwinds the translated frames (their
  // scopes release locks and restore r1) and this one, and Lua's protected call catches it.
  const int32_t results =
      static_cast<int32_t>(kit::Call(ctx, base, function, GuestPointer(base, state)));
  const int available = lua_gettop(state);
  if (results < 0 || results > available) {
    KIT_LOG_CORE(spdlog::level::err,
                 "[lua] Guest C function {:08X} returned {} results with {} values on its stack; "
                 "it returns {}",
                 function, results, available, results < 0 ? 0 : available);
    return results < 0 ? 0 : available;
  }
  return results;
}

}  // namespace

void Enter(kit::PPCContext& ctx, uint8_t* base) {
  current.ctx = &ctx;
  current.base = base;
}

kit::PPCContext& CurrentContext() {
  if (current.ctx == nullptr) kit::Fatal("[lua] Lua used on a thread that entered no guest code");
  return *current.ctx;
}

uint8_t* CurrentBase() {
  if (current.base == nullptr) kit::Fatal("[lua] Lua used on a thread that entered no guest code");
  return current.base;
}

void* HostPointer(uint8_t* base, uint32_t guest) {
  return guest == 0 ? nullptr : kit::HostAddress(base, guest);
}

uint32_t GuestPointer(uint8_t* base, const void* host) {
  if (host == nullptr) return 0;
  const auto offset =
      static_cast<uint64_t>(static_cast<const uint8_t*>(host) - static_cast<const uint8_t*>(base));
  const uint64_t physical_view = uint64_t(kit::memory::kPhysicalViewStart) +
                                 kit::memory::kPhysicalViewHostOffset;
  if (host < base || offset >= kit::memory::GuestSpace::ReservedSize()) {
    kit::Fatal(fmt::format("[lua] A pointer outside guest memory reached the game: {}", host));
  }
  return static_cast<uint32_t>(offset >= physical_view ? offset - kit::memory::kPhysicalViewHostOffset
                                                       : offset);
}

int HostIndex(int32_t guest_index) {
  return guest_index < LUA_GLOBALSINDEX ? guest_index - 1 : guest_index;
}

lua_State* NewState(uint8_t* base, uint32_t alloc_function, uint32_t user_data) {
  auto* allocator = new GuestAllocator{base, alloc_function, user_data};
  lua_State* state = lua_newstate(&AllocateThroughGuest, allocator);
  if (state == nullptr) {
    delete allocator;
    return nullptr;
  }
  lua_atpanic(state, &Panic);
  return state;
}

void CloseState(lua_State* state) {
  void* allocator = nullptr;
  lua_getallocf(state, &allocator);
  lua_close(state);
  delete static_cast<GuestAllocator*>(allocator);
}

void PushGuestClosure(lua_State* state, uint32_t function, int upvalues) {
  lua_pushlightuserdata(state, reinterpret_cast<void*>(static_cast<uintptr_t>(function)));
  lua_insert(state, -(upvalues + 1));
  lua_pushcclosure(state, &CallGuestFunction, upvalues + 1);
}

}  // namespace veskara::guest::script_host
