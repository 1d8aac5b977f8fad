#include "script_manager/script_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app_loop/application.h"
#include "engine_objects/class_accessors.h"
#include "engine_objects/class_info.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "lists/intrusive_list.h"
#include "managers/manager.h"
#include "scene_objects/scene_object.h"
#include "strings/string.h"
#include "engine_base/script_helpers.h"
#include "script_glue/script_binding.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"
#include "xlib/lua/lua_api.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;

namespace {

using SM = ScriptManager;
using BL = ScriptBindingList;

// Calls into the bound Lua API on one state.
LuaOn MainState(kit::PPCContext& ctx, uint8_t* base, uint32_t manager) {
  return LuaOn{ctx, base, LoadU32(base, manager + SM::kState)};
}

// The class name a type descriptor holds at +4.
uint32_t ClassName(const uint8_t* base, uint32_t type_descriptor) {
  return LoadU32(base, type_descriptor + ClassInfo::kTypeName);
}

// The console's float-to-integer conversions: truncation toward zero, saturating, NaN giving
// the most negative value.
int32_t ToS32Saturating(double value) {
  if (std::isnan(value) || value < -2147483648.0) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(value);
}
int64_t ToS64Saturating(double value) {
  if (std::isnan(value) || value < -9223372036854775808.0) return INT64_MIN;
  if (value >= 9223372036854775807.0) return INT64_MAX;
  return static_cast<int64_t>(value);
}

// Record k of a binding list: its chunk and its place in the chunk.
struct RecordPlace {
  uint32_t chunk;
  uint32_t record;
  uint32_t index;
};
RecordPlace RecordAt(const uint8_t* base, uint32_t list, uint32_t k) {
  uint32_t chunk = LoadU32(base, list + BL::kFirst);
  for (uint32_t i = 0; i < k / BL::kRecordsPerChunk; ++i) chunk = LoadU32(base, chunk + BL::kChunkNext);
  const uint32_t index = k % BL::kRecordsPerChunk;
  return {chunk, chunk + BL::kRecordsOffset + BL::kRecordSize * index, index};
}

// Releases a Lua block by its size, as the allocator handed it out.
void ReleaseBySize(kit::PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t size) {
  if (size <= SM::kSmallBlock) {
    kit::Call(ctx, base, ChunkPool32::Free_address, SM::kPool32Address, block);
  } else if (size <= SM::kMediumBlock) {
    kit::Call(ctx, base, ChunkPool64::Free_address, SM::kPool64Address, block);
  } else {
    kit::Call(ctx, base, Heap::Free_address, block);
  }
}

uint32_t NewBySize(kit::PPCContext& ctx, uint8_t* base, uint32_t size) {
  if (size <= SM::kSmallBlock) {
    return kit::CallU32(ctx, base, ChunkPool32::Alloc_address, SM::kPool32Address);
  }
  if (size <= SM::kMediumBlock) {
    return kit::CallU32(ctx, base, ChunkPool64::Alloc_address, SM::kPool64Address);
  }
  return kit::CallU32(ctx, base, Heap::Alloc_address, size, 0u);
}

// The member record i of a class's bindings, or 0 when i is out of range.
uint32_t MemberRecord(const uint8_t* base, uint32_t class_info, double index_number) {
  const int32_t index = ToS32Saturating(index_number);
  const uint32_t count = LoadU32(base, class_info + ClassBindings::kMemberCount);
  if (index < 0 || static_cast<uint32_t>(index) >= count) return 0;
  return LoadU32(base, LoadU32(base, class_info + ClassBindings::kMembers) + 4 * static_cast<uint32_t>(index));
}

// The object a member closure works on: the word held in argument 1's userdata (0 without one).
uint32_t SelfObject(const LuaOn& lua) {
  const uint32_t block = static_cast<uint32_t>(lua(&Lua::ToUserdata, 1));
  return block == 0 ? 0 : LoadU32(lua.base, block);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start, publication of managers and class tables
// ---------------------------------------------------------------------------------------------

KIT_GUEST_DEFINE(ScriptManager::Initialise) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t state =
      static_cast<uint32_t>(kit::CallHost(ctx, base, &Lua::NewState, SM::LuaAlloc_address, 0u));
  StoreU32(base, manager + SM::kState, state);
  if (state == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  kit::Call(ctx, base, LuaSetOutputHook_address, ScriptDebugPrint_address);
  const LuaOn lua{ctx, base, state};
  lua(&Lua::OpenBase);
  lua(&Lua::OpenString);
  lua(&Lua::OpenMath);
  kit::Call(ctx, base, OpenFirstScriptLibrary_address, state);
  kit::Call(ctx, base, OpenSecondScriptLibrary_address, state);
  kit::Call(ctx, base, SM::RegisterGlobalFunctions_address, manager);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(ScriptManager::RegisterManagers) {
  const uint32_t script_manager = ctx.r3.u32;
  const uint32_t application = Application::kInstancePointer.Get(base);
  const uint32_t list = LoadU32(base, application + SM::kApplicationManagerList);
  const uint32_t registered_count = LoadU32(base, BL::kMethodsAddress + BL::kCount);

  // Collected managers in a local pointer array grown in steps of 4.
  uint32_t collected = 0;
  uint32_t count = 0;
  uint32_t capacity = 0;
  for (uint32_t link = LoadU32(base, list + IntrusiveList::kFirst); link != 0;
       link = LoadU32(base, link + ListNode::kNext)) {
    const uint32_t manager = link - Manager::kListNode;
    const uint32_t class_info = kit::CallVirtualU32(ctx, base, manager, SM::kSlotClassInfo);
    bool shown = class_info != 0 && LoadU32(base, class_info + ClassBindings::kMemberCount) != 0;
    if (!shown) { const uint32_t type = kit::CallVirtualU32(ctx, base, manager, SM::kSlotGetType);
      for (uint32_t k = 0; k < registered_count && !shown; ++k) {
        shown = LoadU32(base, RecordAt(base, BL::kMethodsAddress, k).record + BL::kRecordClass) == type;
      }
    }
    if (!shown) continue;
    if (count == capacity) {
      capacity += 4;
      const uint32_t grown = kit::CallU32(ctx, base, Heap::Realloc_address, collected, capacity * 4);
      if (grown == 0) break;  // no room for more: publish those collected so far
      collected = grown;
    }
    StoreU32(base, collected + 4 * count++, manager);
  }

  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t name = frame.Local(0);
  StoreU32(base, name, 0);
  for (uint32_t i = count; i-- > 0;) {
    const uint32_t manager = LoadU32(base, collected + 4 * i);
    const uint32_t type = kit::CallVirtualU32(ctx, base, manager, SM::kSlotGetType);
    kit::Call(ctx, base, String::Assign_address, name, ClassName(base, type));
    kit::Call(ctx, base, String::ToLower_address, name);
    const uint32_t text = LoadU32(base, name);
    kit::Call(ctx, base, SM::RegisterManager_address, script_manager, manager,
              text != 0 ? text : String::kEmptyTextAddress);
  }
  MainState(ctx, base, script_manager)(&Lua::Gc, Lua::kGcCollect, 0);
  kit::Call(ctx, base, String::Release_address, name);
  kit::Call(ctx, base, Heap::Free_address, collected);
}

KIT_GUEST_DEFINE(ScriptManager::RegisterManager) {
  const uint32_t script_manager = ctx.r3.u32;
  const uint32_t manager = ctx.r4.u32;
  const uint32_t name = ctx.r5.u32;
  const LuaOn lua = MainState(ctx, base, script_manager);
  const auto metatable_is_nil = [&, manager = manager] {
    const uint32_t type = kit::CallVirtualU32(ctx, base, manager, SM::kSlotGetType);
    lua(&Lua::PushLightUserdata, type);
    lua(&Lua::RawGet, Lua::kRegistryIndex);
    if (lua.Int(&Lua::Type, -1) != Lua::kTypeNil) return false;
    lua(&Lua::SetTop, -2);
    return true;
  };
  if (metatable_is_nil()) {
    const uint32_t class_info = kit::CallVirtualU32(ctx, base, manager, SM::kSlotClassInfo);
    kit::Call(ctx, base, SM::RegisterClassChain_address, script_manager, class_info);
    if (metatable_is_nil()) return;  // the class cannot be shown: the manager is left out
  }
  const uint32_t userdata = static_cast<uint32_t>(lua(&Lua::NewUserdata, 4u));
  StoreU32(base, userdata, manager);
  lua(&Lua::PushString, name);
  lua(&Lua::PushValue, -2);
  lua(&Lua::RawSet, Lua::kGlobalsIndex);
  lua(&Lua::Insert, -2);
  lua(&Lua::SetMetatable, -2);
  lua(&Lua::SetTop, -2);
}

KIT_GUEST_DEFINE(ScriptManager::RegisterClassChain) {
  const uint32_t script_manager = ctx.r3.u32;
  const uint32_t first = ctx.r4.u32;
  const LuaOn lua = MainState(ctx, base, script_manager);
  for (uint32_t record = first; record != 0;
       record = LoadU32(base, record + ClassBindings::kBaseClassInfo)) {
    const uint32_t key = LoadU32(base, record + ClassBindings::kTypeDescriptor);
    lua(&Lua::PushLightUserdata, key);
    lua(&Lua::RawGet, Lua::kRegistryIndex);
    const int32_t type = lua.Int(&Lua::Type, -1);
    lua(&Lua::SetTop, -2);
    if (type != Lua::kTypeNil) continue;
    lua(&Lua::CreateTable, 0, 0);  // T
    lua(&Lua::PushLightUserdata, key);
    lua(&Lua::PushValue, -2);
    lua(&Lua::RawSet, Lua::kRegistryIndex);
    lua(&Lua::CreateTable, 0, 0);  // M
    lua(&Lua::PushString, ClassName(base, key));
    lua(&Lua::PushValue, -2);
    lua(&Lua::RawSet, Lua::kRegistryIndex);
    lua(&Lua::PushString, SM::kMethodTableKeyAddress);
    lua(&Lua::Insert, -2);
    lua(&Lua::RawSet, -3);
    lua(&Lua::SetTop, -2);
    kit::Call(ctx, base, SM::RegisterClassMethods_address, script_manager, record);
    kit::Call(ctx, base, SM::RegisterClassProperties_address, script_manager, record);
  }
  for (uint32_t record = first; record != 0;
       record = LoadU32(base, record + ClassBindings::kBaseClassInfo)) {
    const uint32_t key = LoadU32(base, record + ClassBindings::kTypeDescriptor);
    const uint32_t base_key = LoadU32(base, key + ClassInfo::kTypeParent);
    if (base_key == 0) continue;
    lua(&Lua::PushString, ClassName(base, key));
    lua(&Lua::RawGet, Lua::kRegistryIndex);
    lua(&Lua::PushLightUserdata, base_key);
    lua(&Lua::RawGet, Lua::kRegistryIndex);
    lua(&Lua::SetMetatable, -2);
    lua(&Lua::SetTop, -2);
  }
}

// Pushes registry[class name] and answers whether it is a table (popping it when it is not).
static bool PushMethodTable(const LuaOn& lua, uint32_t type_descriptor) {
  lua(&Lua::PushString, ClassName(lua.base, type_descriptor));
  lua(&Lua::RawGet, Lua::kRegistryIndex);
  if (lua.Int(&Lua::Type, -1) == Lua::kTypeTable) return true;
  lua(&Lua::SetTop, -2);
  return false;
}

KIT_GUEST_DEFINE(ScriptManager::RegisterClassProperties) {
  const uint32_t script_manager = ctx.r3.u32;
  const uint32_t table = ctx.r4.u32;
  const uint32_t count = LoadU32(base, table + ClassBindings::kMemberCount);
  if (count == 0) return;
  const LuaOn lua = MainState(ctx, base, script_manager);
  constexpr uint32_t kBufferSize = 44;
  constexpr uint32_t kPrefixLength = 5;
  constexpr uint32_t kNameLimit = 38;
  kit::GuestFrame frame(ctx, base, kBufferSize);
  const uint32_t buffer = frame.Local(0);
  kit::Call(ctx, base, Crt::StrcpyS_address, buffer, kBufferSize, SM::kClosurePrefixAddress);
  if (!PushMethodTable(lua, LoadU32(base, table + ClassBindings::kTypeDescriptor))) return;
  const uint32_t members = LoadU32(base, table + ClassBindings::kMembers);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = LoadU32(base, members + 4 * i);
    const uint32_t kind = kit::CallVirtualU32(ctx, base, record, MemberBinding::kSlotKind);
    if (kind < MemberBinding::kBoolean || kind > MemberBinding::kString) continue;
    uint32_t length = kPrefixLength;
    for (uint32_t source = LoadU32(base, record + MemberBinding::kName);
         length < kPrefixLength + kNameLimit; ++source) {
      const uint8_t c = kit::LoadU8(base, source);
      if (c == 0) break;
      if (std::isalnum(c) || c == '_') kit::StoreU8(base, buffer + length++, c);
    }
    kit::StoreU8(base, buffer + length, 0);
    const auto bind = [&](char letter, uint32_t closure) {
      kit::StoreU8(base, buffer + 2, static_cast<uint8_t>(letter));
      lua(&Lua::PushString, buffer);
      lua(&Lua::PushLightUserdata, table);
      lua(&Lua::PushNumber, static_cast<double>(i));
      lua(&Lua::PushCClosure, closure, 2);
      lua(&Lua::RawSet, -3);
    };
    bind('G', ScriptPropertyGet_address);
    if (kit::CallVirtual(ctx, base, record, MemberBinding::kSlotReadOnly) == 0) {
      bind('S', ScriptPropertySet_address);
    }
  }
  lua(&Lua::SetTop, -2);
}

KIT_GUEST_DEFINE(ScriptManager::RegisterClassMethods) {
  const uint32_t script_manager = ctx.r3.u32;
  const uint32_t class_info = ctx.r4.u32;
  const uint32_t type = LoadU32(base, class_info + ClassBindings::kTypeDescriptor);
  const LuaOn lua = MainState(ctx, base, script_manager);
  const uint32_t list = BL::kMethodsAddress;
  for (uint32_t k = 0; k < LoadU32(base, list + BL::kCount);) {
    const RecordPlace place = RecordAt(base, list, k);
    if (LoadU32(base, place.record + BL::kRecordClass) != type) {
      ++k;
      continue;
    }
    if (PushMethodTable(lua, type)) {
      lua(&Lua::PushString, place.record + BL::kRecordName);
      lua(&Lua::PushLightUserdata, LoadU32(base, place.record + BL::kRecordSlot));
      lua(&Lua::PushCClosure, LoadU32(base, place.record + BL::kRecordFunction), 1);
      lua(&Lua::RawSet, -3);
      lua(&Lua::SetTop, -2);
    }
    // The last record moves into this place: the same index is examined again.
    kit::Call(ctx, base, BL::RemoveAt_address, list, place.chunk, place.index);
  }
}

KIT_GUEST_DEFINE(ScriptManager::RegisterGlobalFunctions) {
  const uint32_t script_manager = ctx.r3.u32;
  const LuaOn lua = MainState(ctx, base, script_manager);
  const uint32_t list = BL::kFunctionsAddress;
  const uint32_t count = LoadU32(base, list + BL::kCount);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t record = RecordAt(base, list, k).record;
    lua(&Lua::PushString, record + BL::kRecordName);
    lua(&Lua::PushLightUserdata, LoadU32(base, record + BL::kRecordSlot));
    lua(&Lua::PushCClosure, LoadU32(base, record + BL::kRecordFunction), 1);
    lua(&Lua::SetTable, Lua::kGlobalsIndex);
  }
  kit::Call(ctx, base, NodeListFreeAll_address, list);
  lua(&Lua::Gc, Lua::kGcCollect, 0);
}

KIT_GUEST_DEFINE(ScriptBindingList::RemoveAt) {
  const auto [list, chunk, index] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t count = LoadU32(base, list + BL::kCount) - 1;
  StoreU32(base, list + BL::kCount, count);
  const uint32_t last_chunk = LoadU32(base, list + BL::kLast);
  const uint32_t last_index = count & (BL::kRecordsPerChunk - 1);
  if (chunk != last_chunk || index != last_index) {
    std::memmove(kit::HostAddress(base, chunk + BL::kRecordsOffset + BL::kRecordSize * index),
                 kit::HostAddress(base, last_chunk + BL::kRecordsOffset + BL::kRecordSize * last_index),
                 BL::kRecordSize);
  }
  if (count % BL::kRecordsPerChunk == 0) {
    const uint32_t previous = LoadU32(base, last_chunk + BL::kChunkPrevious);
    kit::Call(ctx, base, Heap::Free_address, last_chunk);
    StoreU32(base, list + BL::kLast, previous);
    if (previous != 0) {
      StoreU32(base, previous + BL::kChunkNext, 0);
    } else {
      StoreU32(base, list + BL::kFirst, 0);  // the list is empty: no chunk left to point at
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Member closures
// ---------------------------------------------------------------------------------------------

KIT_GUEST_DEFINE(ScriptPropertyGet) {
  const LuaOn lua{ctx, base, ctx.r3.u32};
  const uint32_t table = static_cast<uint32_t>(lua(&Lua::ToUserdata, Lua::UpvalueIndex(1)));
  const uint32_t record = MemberRecord(base, table, lua.Number(Lua::UpvalueIndex(2)));
  const uint32_t object = SelfObject(lua);
  if (record == 0 || object == 0) {
    lua(&Lua::PushNil);
    ctx.r3.u64 = 1;
    return; } const uint32_t kind = kit::CallVirtualU32(ctx, base, record, MemberBinding::kSlotKind);
  const uint64_t value = kit::CallVirtual(ctx, base, record, MemberBinding::kSlotGet, object);
  const double value_f = ctx.f1.f64;
  switch (kind) {
    case MemberBinding::kBoolean: lua(&Lua::PushBoolean, static_cast<uint32_t>(static_cast<uint8_t>(value) != 0)); break;
    case MemberBinding::kU32: lua(&Lua::PushNumber, static_cast<double>(static_cast<uint32_t>(value))); break;
    case MemberBinding::kU16: lua(&Lua::PushNumber, static_cast<double>(static_cast<uint16_t>(value))); break;
    case MemberBinding::kU8: lua(&Lua::PushNumber, static_cast<double>(static_cast<uint8_t>(value))); break;
    case MemberBinding::kS32: lua(&Lua::PushNumber, static_cast<double>(static_cast<int32_t>(value))); break;
    case MemberBinding::kS16: lua(&Lua::PushNumber, static_cast<double>(static_cast<int16_t>(value))); break;
    case MemberBinding::kS8: lua(&Lua::PushNumber, static_cast<double>(static_cast<int8_t>(value))); break;
    case MemberBinding::kFloat: lua(&Lua::PushNumber, kit::RoundToSingle(value_f)); break;
    case MemberBinding::kString: lua(&Lua::PushString, static_cast<uint32_t>(value)); break;
    default: lua(&Lua::PushNil); break;
  }
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(ScriptPropertySet) {
  const LuaOn lua{ctx, base, ctx.r3.u32};
  const uint32_t table = static_cast<uint32_t>(lua(&Lua::ToUserdata, Lua::UpvalueIndex(1)));
  const uint32_t record = MemberRecord(base, table, lua.Number(Lua::UpvalueIndex(2)));
  const uint32_t object = SelfObject(lua);
  ctx.r3.u64 = 0;
  if (record == 0 || object == 0) return;
  const uint32_t kind = kit::CallVirtualU32(ctx, base, record, MemberBinding::kSlotKind);
  const auto set = [&](auto value) {
    kit::CallVirtual(ctx, base, record, MemberBinding::kSlotSet, object, value);
  };
  switch (kind) {
    case MemberBinding::kBoolean: set(static_cast<uint32_t>(lua(&Lua::ToBoolean, 2) != 0)); break;
    case MemberBinding::kU32: set(static_cast<uint32_t>(ToS64Saturating(lua.Number(2)))); break;
    case MemberBinding::kU16: set(static_cast<uint32_t>(static_cast<uint16_t>(ToS64Saturating(lua.Number(2))))); break;
    case MemberBinding::kU8: set(static_cast<uint32_t>(static_cast<uint8_t>(ToS64Saturating(lua.Number(2))))); break;
    case MemberBinding::kS32: set(ToS32Saturating(lua.Number(2))); break;
    case MemberBinding::kS16: set(static_cast<int32_t>(static_cast<int16_t>(ToS32Saturating(lua.Number(2))))); break;
    case MemberBinding::kS8: set(static_cast<int32_t>(static_cast<int8_t>(ToS32Saturating(lua.Number(2))))); break;
    case MemberBinding::kFloat: set(kit::RoundToSingle(lua.Number(2))); break;
    case MemberBinding::kString: set(static_cast<uint32_t>(lua(&Lua::ToLString, 2, 0u))); break;
    default: break;
  }
  ctx.r3.u64 = 0;
}

// ---------------------------------------------------------------------------------------------
// Globals, bindings and objects for scripts
// ---------------------------------------------------------------------------------------------

KIT_GUEST_DEFINE(ScriptManager::SetGlobalNumber) {
  const uint32_t name = ctx.r4.u32;
  const double number = ctx.f1.f64;
  const LuaOn lua = MainState(ctx, base, ctx.r3.u32);
  lua(&Lua::PushString, name);
  lua(&Lua::PushNumber, number);
  lua(&Lua::RawSet, Lua::kGlobalsIndex);
}

KIT_GUEST_DEFINE(ScriptManager::SetGlobalString) {
  const uint32_t name = ctx.r4.u32;
  const uint32_t text = LoadU32(base, ctx.r5.u32);
  const LuaOn lua = MainState(ctx, base, ctx.r3.u32);
  lua(&Lua::PushString, name);
  lua(&Lua::PushString, text != 0 ? text : String::kEmptyTextAddress);
  lua(&Lua::RawSet, Lua::kGlobalsIndex);
}

KIT_GUEST_DEFINE(ScriptManager::GetGlobalNumber) {
  const uint32_t name = ctx.r4.u32;
  const uint32_t out = ctx.r5.u32;
  const LuaOn lua = MainState(ctx, base, ctx.r3.u32);
  lua(&Lua::PushString, name);
  lua(&Lua::RawGet, Lua::kGlobalsIndex);
  uint32_t found = 0;
  if (lua.Int(&Lua::Type, -1) != Lua::kTypeNil) {
    kit::StoreF64(base, out, lua.Number(-1));
    found = 1;
  }
  lua(&Lua::SetTop, -2);
  ctx.r3.u64 = found;
}

namespace {

// Builds a binding with the set-up's arguments; 0 when the block or the set-up failed.
uint32_t NewBinding(kit::PPCContext& ctx, uint8_t* base, uint32_t data, uint32_t word, uint32_t extra) {
  uint32_t binding = kit::CallU32(ctx, base, Heap::Alloc_address, ScriptBinding::kSize, 0u);
  if (binding != 0) kit::Call(ctx, base, ScriptBinding::Construct_address, binding);
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t message = frame.Local(0);
  StoreU32(base, message, 0);
  const bool ok = binding != 0 && static_cast<uint8_t>(kit::Call(ctx, base, ScriptRunChunk_address,
                                                                  binding, data, word, extra, message)) != 0;
  if (!ok && binding != 0) {
    kit::Call(ctx, base, ScriptClearSlotFunctionsEntry_address, binding);
    kit::Call(ctx, base, Heap::Free_address, binding);
    binding = 0;
  }
  kit::Call(ctx, base, String::Release_address, message);
  return binding;
}

}  // namespace

KIT_GUEST_DEFINE(ScriptManager::CreateBinding) {
  const uint32_t object = ctx.r4.u32;
  const uint32_t extra = ctx.r5.u32;
  const uint32_t binding = NewBinding(ctx, base, object + 40, LoadU32(base, object + 36), extra);
  if (binding != 0) StoreU32(base, binding + ScriptBinding::kId, LoadU32(base, object + EngineObject::kHash));
  ctx.r3.u64 = binding;
}

KIT_GUEST_DEFINE(ScriptManager::CreateScriptBinding) {
  const uint32_t data = ctx.r4.u32;
  const uint32_t word = ctx.r5.u32;
  const uint32_t extra = ctx.r6.u32;
  ctx.r3.u64 = NewBinding(ctx, base, data, word, extra);
}

KIT_GUEST_DEFINE(ScriptManager::CreateObjectForManager) {
  const auto [slot, manager, first, class_argument, second] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  constexpr uint32_t kScriptObject = 84;
  constexpr uint32_t kScriptWord = 32;
  const uint32_t object = kit::CallU32(
      ctx, base, ClassInfo::CreateInstance_address, manager, ScriptManagerClasses::kThirdClassInfoAddress,
      class_argument);
  StoreU32(base, slot, object);
  if (object != 0) {
    AddRef(base, object);
    kit::Call(ctx, base, ManagedObject::SetSource_address, object, manager);
    kit::CallVirtual(ctx, base, object, SM::kSlotSetName, first, second, 0u);
    kit::Call(ctx, base, SceneObject::AttachScript_address, object, LoadU32(base, manager + kScriptWord));
    if (LoadU32(base, object + kScriptObject) != 0) {
      kit::CallVirtual(ctx, base, object, SM::kSlotInitialise);
      const uint32_t owner = kit::CallVirtualU32(ctx, base, manager, SM::kSlotManager);
      kit::Call(ctx, base, Manager::AppendMember_address, owner, object);
    } else {
      kit::AtomicFetchAdd32(base, object + EngineObject::kRefCount, -1);
    }
  }
  ctx.r3.u64 = slot;
}

KIT_GUEST_DEFINE(ScriptManagedObject::Create) {
  const uint32_t object = kit::CallU32(ctx, base, Heap::Alloc_address, ScriptManagedObject::kSize, 0u);
  if (object != 0) {
    kit::Call(ctx, base, ManagedObject::Construct_address, object);
    StoreU32(base, object, ScriptManagedObject::kVtableAddress);
  }
  ctx.r3.u64 = object;
}

// ---------------------------------------------------------------------------------------------
// Reading a Lua table into a string-pair array
// ---------------------------------------------------------------------------------------------

KIT_GUEST_DEFINE(ScriptManager::ReadStringTable) {
  const uint32_t script_manager = ctx.r3.u32;
  const uint32_t array = ctx.r4.u32;
  const bool keep_all = ctx.r5.u8 != 0;
  const uint32_t key = ctx.r6.u32;
  kit::Call(ctx, base, StringPairArray::Clear_address, array, 0u);
  const LuaOn lua = MainState(ctx, base, script_manager);
  int32_t table = Lua::kGlobalsIndex;
  if (key != 0) {
    lua(&Lua::PushLightUserdata, key);
    lua(&Lua::GetTable, Lua::kRegistryIndex);
    table = lua.Int(&Lua::GetTop, 0);
    if (lua.Int(&Lua::Type, table) != Lua::kTypeTable) {  // nothing to walk: lua_next needs a table
      lua(&Lua::SetTop, -2);
      return;
    }
  }
  lua(&Lua::PushNil);
  while (lua.Int(&Lua::Next, table) != 0) {
    const int32_t value_type = lua.Int(&Lua::Type, -1);
    if (lua.Int(&Lua::Type, -2) == Lua::kTypeString &&
        (value_type == Lua::kTypeString || value_type == Lua::kTypeNumber)) {
      // Read the key without converting it in place (that would confuse lua_next).
      const uint32_t name = static_cast<uint32_t>(lua(&Lua::ToLString, -2, 0u));
      const size_t length = std::strlen(reinterpret_cast<const char*>(kit::HostAddress(base, name)));
      const uint8_t first_char = kit::LoadU8(base, name);
      if (keep_all || (length > 1 && first_char != '_')) {
        const uint32_t count = LoadU32(base, array + StringPairArray::kCount);
        kit::Call(ctx, base, StringPairArray::SetCount_address, array, count + 1, -1);
        if (LoadU32(base, array + StringPairArray::kCount) == count + 1) {
          const uint32_t entry = LoadU32(base, array + StringPairArray::kEntries) + StringPairArray::kEntrySize * count;
          kit::Call(ctx, base, String::AssignCStr_address, entry + StringPairArray::kEntryName, name);
          if (value_type == Lua::kTypeString) {
            StoreU32(base, entry + StringPairArray::kEntryIsText, 1);
            const uint32_t text = static_cast<uint32_t>(lua(&Lua::ToLString, -1, 0u));
            kit::Call(ctx, base, String::AssignCStr_address, entry + StringPairArray::kEntryText, text);
          } else {
            StoreU32(base, entry + StringPairArray::kEntryIsText, 0);
            kit::StoreF64(base, entry + StringPairArray::kEntryNumber, lua.Number(-1));
          }
        }
      }
    }
    lua(&Lua::SetTop, -2);
  }
  if (key != 0) lua(&Lua::SetTop, -2);
}

namespace {

void ReleaseEntries(kit::PPCContext& ctx, uint8_t* base, uint32_t array, uint32_t from, uint32_t to) {
  const uint32_t entries = LoadU32(base, array + StringPairArray::kEntries);
  for (uint32_t i = from; i < to; ++i) {
    const uint32_t entry = entries + StringPairArray::kEntrySize * i;
    kit::Call(ctx, base, String::Release_address, entry + StringPairArray::kEntryName);
    kit::Call(ctx, base, String::Release_address, entry + StringPairArray::kEntryText);
  }
}

}  // namespace

KIT_GUEST_DEFINE(StringPairArray::SetCount) {
  using A = StringPairArray;
  const uint32_t array = ctx.r3.u32;
  const uint32_t wanted = ctx.r4.u32;
  const int32_t step_argument = ctx.r5.s32;
  if (step_argument != -1) StoreU32(base, array + A::kGrowthStep, static_cast<uint32_t>(step_argument));
  const uint32_t count = LoadU32(base, array + A::kCount);
  if (wanted == 0) {
    ReleaseEntries(ctx, base, array, 0, count);
    kit::Call(ctx, base, Heap::Free_address, LoadU32(base, array + A::kEntries));
    StoreU32(base, array + A::kEntries, 0);
    StoreU32(base, array + A::kCapacity, 0);
    StoreU32(base, array + A::kCount, 0);
    return;
  }
  const uint32_t step = LoadU32(base, array + A::kGrowthStep);
  uint32_t entries = LoadU32(base, array + A::kEntries);
  const uint32_t capacity = LoadU32(base, array + A::kCapacity);
  // Sizes past 32 bits are refused rather than wrapped into a small block.
  const auto bytes = [](uint32_t n) { return uint64_t(n) * A::kEntrySize; };
  if (entries == 0) {
    const uint32_t new_capacity = std::max(wanted, step);
    if (bytes(new_capacity) > UINT32_MAX) return;
    entries = kit::CallU32(ctx, base, Heap::Alloc_address, static_cast<uint32_t>(bytes(new_capacity)), 0u);
    if (entries == 0) return;
    StoreU32(base, array + A::kEntries, entries);
    StoreU32(base, array + A::kCapacity, new_capacity);
  } else if (wanted > capacity) {
    uint32_t grow = step;
    if (grow == 0) grow = count < 32 ? 4 : std::min(count, 8199u) / 8;
    const uint32_t new_capacity = std::max<uint64_t>(wanted, uint64_t(capacity) + grow) > UINT32_MAX
                                      ? UINT32_MAX
                                      : std::max(wanted, capacity + grow);
    if (bytes(new_capacity) > UINT32_MAX) return;
    const uint32_t moved =
        kit::CallU32(ctx, base, Heap::Realloc_address, entries, static_cast<uint32_t>(bytes(new_capacity)));
    if (moved == 0) return;  // the old storage stays as it was
    entries = moved;
    StoreU32(base, array + A::kEntries, entries);
    StoreU32(base, array + A::kCapacity, new_capacity);
  }
  for (uint32_t i = count; i < wanted; ++i) {
    const uint32_t entry = entries + A::kEntrySize * i;
    StoreU32(base, entry + A::kEntryName, 0);
    StoreU32(base, entry + A::kEntryText, 0);
  }
  if (wanted < count) ReleaseEntries(ctx, base, array, wanted, count);
  StoreU32(base, array + A::kCount, wanted);
}

KIT_GUEST_DEFINE(StringPairArray::Clear) {
  using A = StringPairArray;
  const uint32_t array = ctx.r3.u32;
  const bool free_memory = ctx.r4.u8 != 0;
  ReleaseEntries(ctx, base, array, 0, LoadU32(base, array + A::kCount));
  StoreU32(base, array + A::kCount, 0);
  if (free_memory) {
    kit::Call(ctx, base, Heap::Free_address, LoadU32(base, array + A::kEntries));
    StoreU32(base, array + A::kEntries, 0);
    StoreU32(base, array + A::kCapacity, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// State upkeep and the allocator
// ---------------------------------------------------------------------------------------------

KIT_GUEST_DEFINE(ScriptManager::Shutdown) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t state = LoadU32(base, manager + SM::kState);
  if (state != 0) {
    kit::CallHost(ctx, base, &Lua::Close, state);
    StoreU32(base, manager + SM::kState, 0);
  }
  kit::Call(ctx, base, Manager::ReleaseAll_address, manager);
}

KIT_GUEST_DEFINE(ScriptManager::ClearStack) {
  const uint32_t state = LoadU32(base, ctx.r3.u32 + SM::kState);
  if (state != 0) kit::CallHost(ctx, base, &Lua::SetTop, state, 0);
}

KIT_GUEST_DEFINE(ScriptManager::CollectGarbage) {
  const uint32_t state = LoadU32(base, ctx.r3.u32 + SM::kState);
  if (state != 0) kit::CallHost(ctx, base, &Lua::Gc, state, Lua::kGcCollect, 0);
}

KIT_GUEST_DEFINE(ScriptManager::LuaAlloc) {
  const uint32_t block = ctx.r4.u32;
  const uint32_t old_size = ctx.r5.u32;
  const uint32_t new_size = ctx.r6.u32;
  if (old_size == new_size) {
    ctx.r3.u64 = block;
    return;
  }
  if (block != 0 && new_size == 0) {
    ReleaseBySize(ctx, base, block, old_size);
    ctx.r3.u64 = 0;
    return;
  }
  if (block != 0 && old_size > SM::kMediumBlock && new_size > SM::kMediumBlock) {
    ctx.r3.u64 = kit::Call(ctx, base, Heap::Realloc_address, block, new_size);
    return;
  }
  // A new block by the new size; when none is to be had, 0 goes back to Lua, which raises its
  // memory error, and the old block stays as it was.
  const uint32_t fresh = NewBySize(ctx, base, new_size);
  if (fresh != 0 && block != 0) {
    std::memcpy(kit::HostAddress(base, fresh), kit::HostAddress(base, block), std::min(old_size, new_size));
    ReleaseBySize(ctx, base, block, old_size);
  }
  ctx.r3.u64 = fresh;
}

KIT_GUEST_DEFINE(ScriptManager::NotifyHeldObject) {
  constexpr uint32_t kHeld = 136;
  constexpr uint32_t kHeldEnabled = 4;
  constexpr uint32_t kHeldSlot = 5;
  const uint32_t held = LoadU32(base, ctx.r3.u32 + kHeld);
  if (held != 0 && kit::LoadU8(base, held + kHeldEnabled) != 0) kit::CallVirtual(ctx, base, held, kHeldSlot);
}

KIT_GUEST_DEFINE(ScriptManager::NoOp) {}

// ---------------------------------------------------------------------------------------------
// Script functions of the manager: bit operations, the call thunk, output
// ---------------------------------------------------------------------------------------------

KIT_GUEST_DEFINE(ScriptBitOr) { ctx.r3.u64 = ctx.r3.u32 | ctx.r4.u32; }
KIT_GUEST_DEFINE(ScriptBitClear) { ctx.r3.u64 = ctx.r3.u32 & ~ctx.r4.u32; }

KIT_GUEST_DEFINE(ScriptBitFunctions::Register) {
  const auto enter = [&](uint32_t function, uint32_t name) {
    const uint32_t record = kit::CallU32(ctx, base, ScriptBindingListA::NewEntry_address);
    if (record == 0) return;
    StoreU32(base, LoadU32(base, record + BL::kRecordSlot), function);
    StoreU32(base, record + BL::kRecordFunction, ScriptThunkUIntUInt_address);
    kit::Call(ctx, base, Crt::StrncpyS_address, record + BL::kRecordName, 44u, name, 43u);
  };
  enter(ScriptBitOr_address, ScriptBitFunctions::kOrNameAddress);
  enter(ScriptBitClear_address, ScriptBitFunctions::kClearNameAddress);
}

KIT_GUEST_DEFINE(ScriptThunkUIntUInt) {
  kit::Call(ctx, base, SetScriptState_address, ctx.r3.u32);
  const uint32_t slot = kit::CallU32(ctx, base, ScriptGetUpvalueObject_address);
  kit::Call(ctx, base, ScriptCallUIntUInt_address, LoadU32(base, slot));
}

KIT_GUEST_DEFINE(ScriptCallUIntUInt) {
  const uint32_t function = ctx.r3.u32;
  const uint32_t second = kit::CallU32(ctx, base, ScriptGetUInt_address, 2);
  const uint32_t first = kit::CallU32(ctx, base, ScriptGetUInt_address, 1);
  const uint32_t result = kit::CallU32(ctx, base, function, first, second);
  kit::Call(ctx, base, ScriptPushUInt_address, result);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(ScriptDebugPrint) {
  using O = ScriptOutput;
  const uint32_t text = ctx.r3.u32;
  if (text == 0) return;
  const size_t added = std::strlen(reinterpret_cast<const char*>(kit::HostAddress(base, text)));
  if (added == 0) return;
  uint32_t length = O::kLength.Get(base);
  if (length >= O::kLineSize) length = 0;
  constexpr uint32_t kDebugLevel = 3;
  const auto flush = [&] {
    kit::StoreU8(base, O::kLineAddress + length, 0);
    kit::Call(ctx, base, EmptyCallback_address, kDebugLevel, O::kLineAddress);
    length = 0;
  };
  // A text that does not fit sends the line first; one longer than the whole buffer is cut.
  if (length + added >= O::kLineSize) flush();
  const uint32_t copied = static_cast<uint32_t>(std::min<size_t>(added, O::kLineSize - 1 - length));
  std::memcpy(kit::HostAddress(base, O::kLineAddress + length), kit::HostAddress(base, text), copied);
  length += copied;
  if (kit::LoadU8(base, O::kLineAddress + length - 1) == '\n') flush();
  O::kLength.Set(base, length);
}

// ---------------------------------------------------------------------------------------------
// Class identity
// ---------------------------------------------------------------------------------------------


using C = ScriptManagerClasses;
KIT_GUEST_BIND(C::FirstGetType_address, &ReturnConstant<C::kFirstTypeAddress>, "ScriptManagerClasses::FirstGetType");
KIT_GUEST_BIND(C::FirstGetClassInfo_address, &ReturnConstant<C::kFirstClassInfoAddress>, "ScriptManagerClasses::FirstGetClassInfo");
KIT_GUEST_BIND(C::FirstGetStatic_address, &ReturnWordAt<C::kFirstStaticAddress>, "ScriptManagerClasses::FirstGetStatic");
KIT_GUEST_BIND(C::FirstGetClassInfoWord_address, &ReturnWordAt<C::kFirstClassInfoAddress>, "ScriptManagerClasses::FirstGetClassInfoWord");
KIT_GUEST_BIND(C::SecondGetType_address, &ReturnConstant<C::kSecondTypeAddress>, "ScriptManagerClasses::SecondGetType");
KIT_GUEST_BIND(C::SecondGetClassInfo_address, &ReturnConstant<C::kSecondClassInfoAddress>, "ScriptManagerClasses::SecondGetClassInfo");
KIT_GUEST_BIND(C::SecondGetStatic_address, &ReturnWordAt<C::kSecondStaticAddress>, "ScriptManagerClasses::SecondGetStatic");
KIT_GUEST_BIND(C::SecondGetClassInfoWord_address, &ReturnWordAt<C::kSecondClassInfoAddress>, "ScriptManagerClasses::SecondGetClassInfoWord");
KIT_GUEST_BIND(C::ThirdGetType_address, &ReturnConstant<C::kThirdTypeAddress>, "ScriptManagerClasses::ThirdGetType");
KIT_GUEST_BIND(C::ThirdGetClassInfo_address, &ReturnConstant<C::kThirdClassInfoAddress>, "ScriptManagerClasses::ThirdGetClassInfo");
KIT_GUEST_BIND(C::ThirdGetStatic_address, &ReturnWordAt<C::kThirdStaticAddress>, "ScriptManagerClasses::ThirdGetStatic");
KIT_GUEST_BIND(C::ThirdGetClassInfoWord_address, &ReturnWordAt<C::kThirdClassInfoAddress>, "ScriptManagerClasses::ThirdGetClassInfoWord");

KIT_GUEST_DEFINE(ScriptManagerClasses::ThirdDestroy) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flag = ctx.r4.u32;
  StoreU32(base, object, C::kThirdVtableAddress);
  kit::Call(ctx, base, Manager::Destruct_address, object);
  if (flag & 1) kit::Call(ctx, base, Heap::Free_address, object);
  ctx.r3.u64 = object;
}

}  // namespace veskara::guest
