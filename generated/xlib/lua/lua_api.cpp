#include "xlib/lua/lua_api.h"

#include <lua.hpp>

#include <optional>
#include <string>

#include "veskara_pch.h"
#include "xlib/lua/console_chunk.h"
#include "xlib/lua/script_host.h"

namespace veskara::guest {
namespace {

using script_host::GuestPointer;
using script_host::HostIndex;
using script_host::HostPointer;

// Records the calling thread and returns the state in r3.
lua_State* Begin(kit::PPCContext& ctx, uint8_t* base) {
  script_host::Enter(ctx, base);
  return script_host::HostState(base, ctx.r3.u32);
}

int32_t Index(const kit::PPCRegister& r) { return HostIndex(r.s32); }

// print, sending its pieces to the output hook (nothing when no hook is set).
int PrintToHook(lua_State* state) {
  uint8_t* base = script_host::CurrentBase();
  kit::PPCContext& ctx = script_host::CurrentContext();
  const int count = lua_gettop(state);
  const auto send = [&](const char* text) {
    const uint32_t hook = kLuaOutputHook.Get(base);
    if (hook != 0) kit::Call(ctx, base, hook, GuestPointer(base, text));
  };
  lua_getglobal(state, "tostring");
  for (int i = 1; i <= count; ++i) {
    lua_pushvalue(state, -1);
    lua_pushvalue(state, i);
    lua_call(state, 1, 1);
    const char* text = lua_tostring(state, -1);
    if (text == nullptr) return luaL_error(state, "'tostring' must return a string to 'print'");
    if (i > 1) {
      lua_pushliteral(state, "\t");
      send(lua_tostring(state, -1));
      lua_pop(state, 1);
    }
    send(text);
    lua_pop(state, 1);
  }
  lua_pushliteral(state, "\n");
  send(lua_tostring(state, -1));
  lua_pop(state, 1);
  return 0;
}

void OpenLibrary(lua_State* state, lua_CFunction opener, const char* name) {
  lua_pushcfunction(state, opener);
  lua_pushstring(state, name);
  lua_call(state, 1, 0);
}

}  // namespace

void Lua::NewState(kit::PPCContext& ctx, uint8_t* base) {
  script_host::Enter(ctx, base);
  const uint32_t function = ctx.r3.u32;
  const uint32_t user_data = ctx.r4.u32;
  ctx.r3.u64 = GuestPointer(base, script_host::NewState(base, function, user_data));
}

void Lua::Close(kit::PPCContext& ctx, uint8_t* base) {
  script_host::CloseState(Begin(ctx, base));
}

void Lua::Gc(kit::PPCContext& ctx, uint8_t* base) {
  lua_State* L = Begin(ctx, base);
  ctx.r3.s64 = lua_gc(L, ctx.r4.s32, ctx.r5.s32);
}

void Lua::OpenBase(kit::PPCContext& ctx, uint8_t* base) {
  lua_State* L = Begin(ctx, base);
  OpenLibrary(L, &luaopen_base, "");
  lua_pushcfunction(L, &PrintToHook);
  lua_setglobal(L, "print");
}

void Lua::OpenString(kit::PPCContext& ctx, uint8_t* base) {
  OpenLibrary(Begin(ctx, base), &luaopen_string, LUA_STRLIBNAME);
}

void Lua::OpenMath(kit::PPCContext& ctx, uint8_t* base) {
  OpenLibrary(Begin(ctx, base), &luaopen_math, LUA_MATHLIBNAME);
}

void Lua::GetTop(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.s64 = lua_gettop(Begin(ctx, base));
}

void Lua::SetTop(kit::PPCContext& ctx, uint8_t* base) {
  lua_settop(Begin(ctx, base), Index(ctx.r4));
}

void Lua::PushValue(kit::PPCContext& ctx, uint8_t* base) {
  lua_pushvalue(Begin(ctx, base), Index(ctx.r4));
}

void Lua::Insert(kit::PPCContext& ctx, uint8_t* base) {
  lua_insert(Begin(ctx, base), Index(ctx.r4));
}

void Lua::Remove(kit::PPCContext& ctx, uint8_t* base) {
  lua_remove(Begin(ctx, base), Index(ctx.r4));
}

void Lua::Type(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.s64 = lua_type(Begin(ctx, base), Index(ctx.r4));
}

void Lua::ToNumber(kit::PPCContext& ctx, uint8_t* base) {
  ctx.f1.f64 = lua_tonumber(Begin(ctx, base), Index(ctx.r4));
}

void Lua::ToBoolean(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.s64 = lua_toboolean(Begin(ctx, base), Index(ctx.r4));
}

void Lua::ToLString(kit::PPCContext& ctx, uint8_t* base) {
  lua_State* L = Begin(ctx, base);
  const int index = Index(ctx.r4);
  const uint32_t length_word = ctx.r5.u32;
  size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  if (length_word != 0) kit::StoreU32(base, length_word, static_cast<uint32_t>(length));
  ctx.r3.u64 = GuestPointer(base, text);
}

void Lua::ToUserdata(kit::PPCContext& ctx, uint8_t* base) {
  lua_State* L = Begin(ctx, base);
  ctx.r3.u64 = GuestPointer(base, lua_touserdata(L, Index(ctx.r4)));
}

void Lua::PushNil(kit::PPCContext& ctx, uint8_t* base) { lua_pushnil(Begin(ctx, base)); }

void Lua::PushNumber(kit::PPCContext& ctx, uint8_t* base) {
  const double number = ctx.f1.f64;
  lua_pushnumber(Begin(ctx, base), number);
}

void Lua::PushBoolean(kit::PPCContext& ctx, uint8_t* base) {
  lua_pushboolean(Begin(ctx, base), ctx.r4.s32);
}

void Lua::PushString(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t text = ctx.r4.u32;
  lua_pushstring(Begin(ctx, base), static_cast<const char*>(HostPointer(base, text)));
}

void Lua::PushLightUserdata(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t pointer = ctx.r4.u32;
  lua_pushlightuserdata(Begin(ctx, base), HostPointer(base, pointer));
}

void Lua::PushCClosure(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t function = ctx.r4.u32;
  const int upvalues = ctx.r5.s32;
  script_host::PushGuestClosure(Begin(ctx, base), function, upvalues);
}

void Lua::NewUserdata(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t size = ctx.r4.u32;
  ctx.r3.u64 = GuestPointer(base, lua_newuserdata(Begin(ctx, base), size));
}

void Lua::CreateTable(kit::PPCContext& ctx, uint8_t* base) {
  const int array_size = ctx.r4.s32;
  const int hash_size = ctx.r5.s32;
  lua_createtable(Begin(ctx, base), array_size, hash_size);
}

void Lua::GetTable(kit::PPCContext& ctx, uint8_t* base) {
  lua_gettable(Begin(ctx, base), Index(ctx.r4));
}

void Lua::SetTable(kit::PPCContext& ctx, uint8_t* base) {
  lua_settable(Begin(ctx, base), Index(ctx.r4));
}

void Lua::RawGet(kit::PPCContext& ctx, uint8_t* base) {
  lua_rawget(Begin(ctx, base), Index(ctx.r4));
}

void Lua::RawSet(kit::PPCContext& ctx, uint8_t* base) {
  lua_rawset(Begin(ctx, base), Index(ctx.r4));
}

void Lua::SetMetatable(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.s64 = lua_setmetatable(Begin(ctx, base), Index(ctx.r4));
}

void Lua::SetFenv(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.s64 = lua_setfenv(Begin(ctx, base), Index(ctx.r4));
}

void Lua::GetField(kit::PPCContext& ctx, uint8_t* base) {
  const int index = Index(ctx.r4);
  const uint32_t name = ctx.r5.u32;
  lua_getfield(Begin(ctx, base), index, static_cast<const char*>(HostPointer(base, name)));
}

void Lua::Next(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.s64 = lua_next(Begin(ctx, base), Index(ctx.r4));
}

void Lua::Call(kit::PPCContext& ctx, uint8_t* base) {
  const int arguments = ctx.r4.s32;
  const int results = ctx.r5.s32;
  lua_call(Begin(ctx, base), arguments, results);
}

void Lua::PCall(kit::PPCContext& ctx, uint8_t* base) {
  const int arguments = ctx.r4.s32;
  const int results = ctx.r5.s32;
  const int handler = ctx.r6.s32 == 0 ? 0 : HostIndex(ctx.r6.s32);
  lua_State* L = Begin(ctx, base);
  const uint64_t sp = ctx.r1.u64;
  const int status = lua_pcall(L, arguments, results, handler);
  ctx.r1.u64 = sp;
  ctx.r3.s64 = status;
}

void Lua::Error(kit::PPCContext& ctx, uint8_t* base) { lua_error(Begin(ctx, base)); }

void Lua::ArgError(kit::PPCContext& ctx, uint8_t* base) {
  const int32_t argument = ctx.r4.s32;
  const uint32_t message = ctx.r5.u32;
  lua_State* L = Begin(ctx, base);
  luaL_argerror(L, argument, static_cast<const char*>(HostPointer(base, message)));
}

void Lua::LoadBuffer(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t bytes = ctx.r4.u32;
  const uint32_t size = ctx.r5.u32;
  const uint32_t name = ctx.r6.u32;
  lua_State* L = Begin(ctx, base);
  const auto* data = static_cast<const uint8_t*>(HostPointer(base, bytes));
  const char* chunk_name = static_cast<const char*>(HostPointer(base, name));
  if (!console_chunk::IsBinary(data, size)) {
    ctx.r3.s64 = luaL_loadbuffer(L, reinterpret_cast<const char*>(data), size, chunk_name);
    return;
  }
  std::string why;
  const std::optional<std::string> chunk = console_chunk::ToHostLayout(data, size, &why);
  if (!chunk) {
    lua_pushfstring(L, "%s: precompiled chunk refused: %s", chunk_name ? chunk_name : "?", why.c_str());
    ctx.r3.s64 = LUA_ERRSYNTAX;
    return;
  }
  ctx.r3.s64 = luaL_loadbuffer(L, chunk->data(), chunk->size(), chunk_name);
}

void Lua::ErrorText(kit::PPCContext& ctx, uint8_t* base) {
  lua_State* L = Begin(ctx, base);
  if (!lua_isstring(L, -1)) {
    lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, -1));
    lua_replace(L, -2);
  }
  ctx.r3.u64 = GuestPointer(base, lua_tostring(L, -1));
}

KIT_GUEST_DEFINE(LuaSetOutputHook) { kLuaOutputHook.Set(base, ctx.r3.u32); }

}  // namespace veskara::guest
