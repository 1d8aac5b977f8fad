// Calls from game code into its scripts on the main Lua state: methods of an object's script,
// the functions registered under its callback slots, and dropping what a binding registered.
// Every call is protected: a script error never unwinds into game code.

#include "engine_base/script_helpers.h"
#include "engine_objects/engine_object.h"
#include "managers/manager.h"
#include "script_glue/main_state.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using C = ScriptCalls;

namespace {

void PushNils(const LuaOn& lua, int32_t n) {
  for (int32_t i = 0; i < n; ++i) lua(&Lua::PushNil);
}

// Runs lua_pcall with the call context set to `object`. A call made from inside another
// protected call gives the outer call its context back afterwards.
int32_t ProtectedCall(const LuaOn& lua, uint32_t object, int32_t arguments, int32_t results) {
  const uint32_t outer = C::kCallContext.Get(lua.base);
  C::kCallContext.Set(lua.base, object);
  const int32_t status = static_cast<int32_t>(lua(&Lua::PCall, arguments, results, 0));
  C::kCallContext.Set(lua.base, outer);
  return status;
}

uint32_t ObjectName(const uint8_t* base, uint32_t object) {
  return object != 0 ? LoadU32(base, object + EngineObject::kName) : 0;
}

}  // namespace

KIT_GUEST_DEFINE(UseMainScriptState) {
  const uint32_t state = C::kMainState.Get(base);
  kit::Call(ctx, base, SetScriptState_address, state);
  ctx.r3.u64 = state;
}

KIT_GUEST_DEFINE(ScriptPopMain) {
  const int32_t n = ctx.r3.s32;
  MainScriptState(ctx, base)(&Lua::SetTop, -n - 1);
}

KIT_GUEST_DEFINE_CONSTRUCTOR(ScriptBinding) {
  const uint32_t binding = ctx.r3.u32;
  for (uint32_t k = 0; k < ScriptBinding::kSlotCount; ++k) StoreU32(base, binding + ScriptBinding::kSlotSize * k, 0);
  StoreU32(base, binding + ScriptBinding::kId, 0xFFFFFFFF);
  ctx.r3.u64 = binding;
}

KIT_GUEST_DEFINE(ScriptCallMethod) {
  const auto [binding, name, arguments, results, object] =
      kit::Args<uint32_t, uint32_t, int32_t, int32_t, uint32_t>(ctx, base);
  const LuaOn lua = MainScriptState(ctx, base);
  lua(&Lua::PushLightUserdata, binding);
  lua(&Lua::GetTable, Lua::kRegistryIndex);
  // A binding without an environment table has no methods: reading a name from nothing would
  // raise outside any protected call.
  if (lua.Int(&Lua::Type, -1) != Lua::kTypeTable) {
    lua(&Lua::SetTop, -arguments - 2);
    PushNils(lua, results);
    ctx.r3.u64 = 0;
    return;
  }
  lua(&Lua::PushString, name);
  lua(&Lua::GetTable, -2);
  lua(&Lua::Remove, -2);
  if (arguments > 0) lua(&Lua::Insert, -(arguments + 1));
  if (lua.Int(&Lua::Type, -(arguments + 1)) != Lua::kTypeFunction) {
    lua(&Lua::SetTop, -arguments - 2);
    PushNils(lua, results);
    ctx.r3.u64 = 0;
    return;
  }
  if (ProtectedCall(lua, object, arguments, results) == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  const uint32_t message = static_cast<uint32_t>(lua(&Lua::ErrorText));
  kit::Call(ctx, base, EmptyCallback_address, C::kDebugLevel, C::kMethodErrorFormatAddress, message);
  lua(&Lua::SetTop, -2);
  PushNils(lua, results);
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(ScriptCallSlotFunction) {
  const uint32_t binding = ctx.r3.u32;
  const uint32_t slot = ctx.r4.u32;
  const uint32_t object = ctx.r5.u32;
  const uint32_t key = binding + ScriptBinding::kSlotSize * slot;
  const LuaOn lua = MainScriptState(ctx, base);
  lua(&Lua::PushLightUserdata, key);
  lua(&Lua::GetTable, Lua::kRegistryIndex);
  if (lua.Int(&Lua::Type, -1) != Lua::kTypeFunction) {
    lua(&Lua::SetTop, -2);
    return;
  }
  if (ProtectedCall(lua, object, 0, 0) == 0) return;
  // The slot is switched off for good: its word cleared, its function dropped.
  const uint32_t message = static_cast<uint32_t>(lua(&Lua::ErrorText));
  const uint32_t slot_name =
      slot < ScriptBinding::kSlotCount
          ? LoadU32(base, C::kSlotNamesAddress + C::kSlotNameEntrySize * slot + C::kSlotNameText)
          : 0;
  kit::Call(ctx, base, EmptyCallback_address, C::kDebugLevel, C::kSlotErrorFormatAddress, ObjectName(base, object),
            slot_name, message);
  lua(&Lua::SetTop, -2);
  StoreU32(base, key, 0);
  lua(&Lua::PushLightUserdata, key);
  lua(&Lua::PushNil);
  lua(&Lua::SetTable, Lua::kRegistryIndex);
}

KIT_GUEST_DEFINE(ScriptClearSlotFunctions) {
  const uint32_t binding = ctx.r3.u32;
  const LuaOn lua = MainScriptState(ctx, base);
  for (uint32_t k = 0; k < ScriptBinding::kSlotCount; ++k) {
    lua(&Lua::PushLightUserdata, binding + ScriptBinding::kSlotSize * k);
    lua(&Lua::PushNil);
    lua(&Lua::SetTable, Lua::kRegistryIndex);
  }
}

KIT_GUEST_DEFINE(ScriptClearSlotFunctionsEntry) { kit::Call(ctx, base, ScriptClearSlotFunctions_address); }

}  // namespace veskara::guest
