// Loading a chunk into a binding: a fresh environment table that falls back to a global, one
// protected run, the game object bound into the environment as a userdata of its class, and
// the chunk's callback functions registered under the binding's slots. Also the variables a
// binding's environment holds.

#include "engine_objects/engine_object.h"
#include "script_glue/main_state.h"
#include "script_manager/script_manager.h"
#include "strings/string.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using C = ScriptCalls;

namespace {

// Pushes the binding's environment table; false (with the value popped) when there is none.
bool PushEnvironment(const LuaOn& lua, uint32_t binding) {
  lua(&Lua::PushLightUserdata, binding);
  lua(&Lua::GetTable, Lua::kRegistryIndex);
  if (lua.Int(&Lua::Type, -1) == Lua::kTypeTable) return true;
  lua(&Lua::SetTop, -2);
  return false;
}

uint32_t TypeOf(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  return object != 0 ? kit::CallVirtualU32(ctx, base, object, ScriptManager::kSlotGetType) : 0;
}

// Pushes the class table registered under the type descriptor; nil when there is none.
bool PushClassTable(const LuaOn& lua, uint32_t type) {
  lua(&Lua::PushLightUserdata, type);
  lua(&Lua::RawGet, Lua::kRegistryIndex);
  return lua.Int(&Lua::Type, -1) != Lua::kTypeNil;
}

// Runs a chunk with a temporary error text; `id`, when given, goes to the binding whatever the
// result.
uint32_t RunWithTemporaryText(kit::PPCContext& ctx, uint8_t* base, uint32_t binding, uint32_t bytes,
                              uint32_t length, uint32_t context, const uint32_t* id) {
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t text = frame.Local(0);
  StoreU32(base, text, 0);
  const uint32_t result = kit::CallU32(ctx, base, ScriptRunChunk_address, binding, bytes, length, context, text);
  if (id != nullptr) StoreU32(base, binding + ScriptBinding::kId, *id);
  kit::Call(ctx, base, String::Release_address, text);
  return result;
}

}  // namespace

KIT_GUEST_DEFINE(ScriptRunChunk) {
  const auto [binding, bytes, length, context, error] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  const LuaOn lua = MainScriptState(ctx, base);
  const int32_t top = static_cast<int32_t>(lua(&Lua::GetTop));
  const uint32_t name = context != 0 ? LoadU32(base, context + EngineObject::kName) : C::kDefaultChunkNameAddress;
  int32_t status = static_cast<int32_t>(lua(&Lua::LoadBuffer, bytes, length, name));
  if (status == 0) {
    lua(&Lua::CreateTable, 0, 0);  // T
    lua(&Lua::PushLightUserdata, binding);
    lua(&Lua::PushValue, -2);
    lua(&Lua::SetTable, Lua::kRegistryIndex);
    lua(&Lua::CreateTable, 0, 0);  // M: names T lacks are read from the fallback global
    lua(&Lua::PushString, C::kIndexKeyAddress);
    lua(&Lua::GetField, Lua::kGlobalsIndex, C::kFallbackGlobalAddress);
    lua(&Lua::SetTable, -3);
    lua(&Lua::SetMetatable, -2);
    lua(&Lua::SetFenv, -2);
    status = static_cast<int32_t>(lua(&Lua::PCall, 0, 0, 0));
    if (status == 0) {
      kit::Call(ctx, base, ScriptBindObject_address, binding, context);
      kit::Call(ctx, base, ScriptBindSlotFunctions_address, binding);
      kit::Call(ctx, base, String::Release_address, error);
      lua(&Lua::SetTop, top);
      ctx.r3.u64 = 1;
      return;
    }
  }
  const uint32_t message = static_cast<uint32_t>(lua(&Lua::ErrorText));
  kit::Call(ctx, base, String::Assign_address, error, message);
  lua(&Lua::SetTop, top);
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(ScriptRunResource) {
  const uint32_t binding = ctx.r3.u32;
  const uint32_t resource = ctx.r4.u32;
  const uint32_t context = ctx.r5.u32;
  const uint32_t id = LoadU32(base, resource + C::kResourceId);
  ctx.r3.u64 = RunWithTemporaryText(ctx, base, binding, resource + C::kResourceChunk,
                                    LoadU32(base, resource + C::kResourceLength), context, &id);
}

KIT_GUEST_DEFINE(ScriptRunBuffer) {
  const auto [binding, bytes, length, context] = kit::Args<uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  ctx.r3.u64 = RunWithTemporaryText(ctx, base, binding, bytes, length, context, nullptr);
}

KIT_GUEST_DEFINE(ScriptBindObject) {
  const uint32_t binding = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  const LuaOn lua = MainScriptState(ctx, base);
  if (!PushClassTable(lua, TypeOf(ctx, base, object))) {
    lua(&Lua::SetTop, -2);
    const uint32_t info =
        object != 0 ? kit::CallVirtualU32(ctx, base, object, ScriptManager::kSlotClassInfo) : 0;
    kit::Call(ctx, base, ScriptManager::RegisterClassChain_address, ScriptManager::kInstanceAddress, info);
    if (!PushClassTable(lua, TypeOf(ctx, base, object))) {
      lua(&Lua::SetTop, -2);
      return;
    }
  }
  lua(&Lua::PushLightUserdata, binding);
  lua(&Lua::RawGet, Lua::kRegistryIndex);  // T
  if (lua.Int(&Lua::Type, -1) != Lua::kTypeTable) {
    lua(&Lua::SetTop, -3);  // no environment to bind into
    return;
  }
  const uint32_t userdata = static_cast<uint32_t>(lua(&Lua::NewUserdata, 4u));
  StoreU32(base, userdata, object);
  lua(&Lua::PushString, C::kObjectNameAddress);
  lua(&Lua::PushValue, -2);
  lua(&Lua::RawSet, -4);
  lua(&Lua::PushValue, -3);
  lua(&Lua::SetMetatable, -2);
  lua(&Lua::SetTop, -4);
}

KIT_GUEST_DEFINE(ScriptBindSlotFunctions) {
  const uint32_t binding = ctx.r3.u32;
  const LuaOn lua = MainScriptState(ctx, base);
  if (!PushEnvironment(lua, binding)) return;
  for (uint32_t k = 1; k < ScriptBinding::kSlotCount; ++k) {
    const uint32_t entry = C::kSlotNamesAddress + C::kSlotNameEntrySize * k;
    lua(&Lua::PushString, LoadU32(base, entry + C::kSlotNameText));
    lua(&Lua::GetTable, -2);
    if (lua.Int(&Lua::Type, -1) != Lua::kTypeFunction) {
      lua(&Lua::SetTop, -2);
      continue;
    }
    const uint32_t index = LoadU32(base, entry + C::kSlotNameIndex);
    lua(&Lua::PushLightUserdata, binding + ScriptBinding::kSlotSize * index);
    lua(&Lua::Insert, -2);
    lua(&Lua::SetTable, Lua::kRegistryIndex);
    StoreU32(base, binding + ScriptBinding::kSlotSize * k, 1);
  }
  lua(&Lua::SetTop, -2);
}

KIT_GUEST_DEFINE(ScriptSetNumberField) {
  const auto [binding, name, value] = kit::Args<uint32_t, uint32_t, double>(ctx, base);
  const LuaOn lua = MainScriptState(ctx, base);
  if (!PushEnvironment(lua, binding)) return;
  lua(&Lua::PushString, name);
  lua(&Lua::PushNumber, value);
  lua(&Lua::RawSet, -3);
  lua(&Lua::SetTop, -2);
}

KIT_GUEST_DEFINE(ScriptSetStringField) {
  const auto [binding, name, text_slot] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const LuaOn lua = MainScriptState(ctx, base);
  if (!PushEnvironment(lua, binding)) return;
  const uint32_t text = LoadU32(base, text_slot);
  lua(&Lua::PushString, name);
  lua(&Lua::PushString, text != 0 ? text : C::kEmptyTextAddress);
  lua(&Lua::RawSet, -3);
  lua(&Lua::SetTop, -2);
}

KIT_GUEST_DEFINE(ScriptCollectVariables) {
  const uint32_t binding = ctx.r3.u32;
  const uint32_t list = ctx.r4.u32;
  const uint32_t flag = ctx.r5.u8;
  kit::Call(ctx, base, ScriptManager::ReadStringTable_address, ScriptManager::kInstanceAddress, list, flag, binding);
}

}  // namespace veskara::guest
