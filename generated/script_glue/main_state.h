#pragma once
// The API routines on the game's main Lua state, for the call glue.

#include "script_glue/script_binding.h"
#include "xlib/lua/lua_api.h"

namespace veskara::guest {

inline LuaOn MainScriptState(kit::PPCContext& ctx, uint8_t* base) {
  return LuaOn{ctx, base, ScriptCalls::kMainState.Get(base)};
}

}  // namespace veskara::guest
