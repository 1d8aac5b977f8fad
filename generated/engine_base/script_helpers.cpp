#include "engine_base/script_helpers.h"

#include <cmath>

#include "heap/heap.h"
#include "script_manager/script_manager.h"
#include "veskara_pch.h"
#include "xlib/lua/lua_api.h"

namespace veskara::guest {
namespace {

using H = ScriptHelpers;
using BL = ScriptBindingList;
using BB = ScriptBindingBlocks;

uint32_t State(const uint8_t* base) { return H::kCurrentState.Get(base); }

double ToNumber(kit::PPCContext& ctx, uint8_t* base, int32_t index) {
  kit::CallHost(ctx, base, &Lua::ToNumber, State(base), index);
  return ctx.f1.f64;
}

void PushNumber(kit::PPCContext& ctx, uint8_t* base, double value) {
  kit::CallHost(ctx, base, &Lua::PushNumber, State(base), value);
}

// The console's conversion to a signed 64-bit integer: toward zero, saturating, NaN the lowest.
int64_t ToInt64(double value) {
  if (std::isnan(value) || value <= -9223372036854775808.0) return INT64_MIN;
  if (value >= 9223372036854775808.0) return INT64_MAX;
  return static_cast<int64_t>(value);
}

uint32_t ToUInt32(kit::PPCContext& ctx, uint8_t* base, int32_t index) {
  return static_cast<uint32_t>(static_cast<uint64_t>(ToInt64(ToNumber(ctx, base, index))));
}

// Appends a chunk to a list {first, current, count} and makes it current; false (the list left
// as it was) when the heap has no room.
bool AppendChunk(kit::PPCContext& ctx, uint8_t* base, uint32_t header, uint32_t size) {
  const uint32_t chunk = kit::CallU32(ctx, base, Heap::Alloc_address, size, 0u);
  if (chunk == 0) return false;
  kit::StoreU32(base, chunk + BL::kChunkNext, 0);
  if (kit::LoadU32(base, header + BL::kCount) != 0) {
    const uint32_t current = kit::LoadU32(base, header + BL::kLast);
    kit::StoreU32(base, chunk + BL::kChunkPrevious, current);
    kit::StoreU32(base, current + BL::kChunkNext, chunk);
  } else {
    kit::StoreU32(base, chunk + BL::kChunkPrevious, 0);
    kit::StoreU32(base, header + BL::kFirst, chunk);
  }
  kit::StoreU32(base, header + BL::kLast, chunk);
  return true;
}

// The next slot of a chunked list: a new chunk every `per_chunk` entries; 0 when that chunk
// could not be made (the count is then left as it was).
uint32_t TakeSlot(kit::PPCContext& ctx, uint8_t* base, uint32_t header, uint32_t add_chunk,
                  uint32_t offset, uint32_t size, uint32_t per_chunk) {
  const uint32_t n = kit::LoadU32(base, header + BL::kCount);
  if (n % per_chunk == 0) {
    const uint32_t current = kit::LoadU32(base, header + BL::kLast);
    kit::Call(ctx, base, add_chunk, header);
    if (n != 0 ? kit::LoadU32(base, header + BL::kLast) == current
               : kit::LoadU32(base, header + BL::kFirst) == 0) {
      return 0;
    }
  }
  kit::StoreU32(base, header + BL::kCount, n + 1);
  return kit::LoadU32(base, header + BL::kLast) + offset + size * (n % per_chunk);
}

void NewListEntry(kit::PPCContext& ctx, uint8_t* base, uint32_t list) {
  const uint32_t record = TakeSlot(ctx, base, list, ScriptBindingList::AddChunk_address,
                                   BL::kRecordsOffset, BL::kRecordSize, BL::kRecordsPerChunk);
  uint32_t block = 0;
  if (record != 0) {
    block = TakeSlot(ctx, base, BB::kHeaderAddress, BB::AddChunk_address, BB::kBlocksOffset,
                     BB::kBlockSize, BB::kBlocksPerChunk);
  }
  if (block == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  kit::StoreU32(base, record + BL::kRecordSlot, block);
  ctx.r3.u64 = record;
}

}  // namespace

KIT_GUEST_DEFINE(SetScriptState) { H::kCurrentState.Set(base, ctx.r3.u32); }

KIT_GUEST_DEFINE(ScriptGetUpvalueObject) {
  kit::CallHost(ctx, base, &Lua::ToUserdata, State(base), H::kUpvalue1);
}

KIT_GUEST_DEFINE(ScriptCheckSelf) {
  const uint32_t state = State(base);
  if (kit::CallHost(ctx, base, &Lua::Type, state, 1) == static_cast<uint64_t>(Lua::kTypeUserdata)) {
    const uint32_t payload = static_cast<uint32_t>(kit::CallHost(ctx, base, &Lua::ToUserdata, state, 1));
    ctx.r3.u64 = kit::LoadU32(base, payload);
    return;
  }
  // Raised last, with nothing of ours left to undo: the error unwinds to the protected call.
  kit::CallHost(ctx, base, &Lua::ArgError, state, 1, H::kSelfErrorAddress);
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(ScriptPushBool) { kit::CallHost(ctx, base, &Lua::PushBoolean, State(base), uint32_t{ctx.r3.u8}); }
KIT_GUEST_DEFINE(ScriptPushByte) { PushNumber(ctx, base, ctx.r3.u32 & 0xFF); }
KIT_GUEST_DEFINE(ScriptPushInt) { PushNumber(ctx, base, ctx.r3.s32); }
KIT_GUEST_DEFINE(ScriptPushUInt) { PushNumber(ctx, base, ctx.r3.u32); }
KIT_GUEST_DEFINE(ScriptPushFloat) { PushNumber(ctx, base, ctx.f1.f64); }
KIT_GUEST_DEFINE(ScriptPushString) { kit::CallHost(ctx, base, &Lua::PushString, State(base), ctx.r3.u32); }

KIT_GUEST_DEFINE(ScriptGetBool) {
  ctx.r3.u64 = kit::CallHost(ctx, base, &Lua::ToBoolean, State(base), ctx.r3.s32) != 0 ? 1 : 0;
}
KIT_GUEST_DEFINE(ScriptGetByte) { ctx.r3.u64 = ToUInt32(ctx, base, ctx.r3.s32) & 0xFF; }
KIT_GUEST_DEFINE(ScriptGetUInt) { ctx.r3.u64 = ToUInt32(ctx, base, ctx.r3.s32); }
KIT_GUEST_DEFINE(ScriptGetInt) {
  const double value = ToNumber(ctx, base, ctx.r3.s32);
  int32_t result;
  if (value >= 2147483647.0) {
    result = INT32_MAX;
  } else if (!(value >= -2147483648.0)) {  // below the range, or NaN
    result = INT32_MIN;
  } else {
    result = static_cast<int32_t>(value);
  }
  ctx.r3.s64 = result;
}
KIT_GUEST_DEFINE(ScriptGetFloat) { ctx.f1.f64 = kit::RoundToSingle(ToNumber(ctx, base, ctx.r3.s32)); }
KIT_GUEST_DEFINE(ScriptGetNumber) { ctx.f1.f64 = ToNumber(ctx, base, ctx.r3.s32); }
KIT_GUEST_DEFINE(ScriptGetString) { kit::CallHost(ctx, base, &Lua::ToLString, State(base), ctx.r3.s32, 0u); }

KIT_GUEST_DEFINE(ScriptPushObject) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t state = State(base);
  if (object == 0) {
    kit::CallHost(ctx, base, &Lua::PushNil, state);
    return;
  }
  const uint32_t type = kit::CallVirtualU32(ctx, base, object, H::kSlotGetType);
  auto push_metatable = [&] {
    kit::CallHost(ctx, base, &Lua::PushLightUserdata, state, type);
    kit::CallHost(ctx, base, &Lua::RawGet, state, Lua::kRegistryIndex);
    return kit::CallHost(ctx, base, &Lua::Type, state, -1) != static_cast<uint64_t>(Lua::kTypeNil);
  };
  if (!push_metatable()) {
    kit::CallHost(ctx, base, &Lua::SetTop, state, -2);
    const uint32_t class_info = kit::CallVirtualU32(ctx, base, object, H::kSlotClassInfo);
    kit::Call(ctx, base, ScriptManager::RegisterClassChain_address, ScriptManager::kInstanceAddress, class_info);
    if (!push_metatable()) return;  // that nil is the value pushed
  }
  const uint32_t userdata = static_cast<uint32_t>(kit::CallHost(ctx, base, &Lua::NewUserdata, state, 4u));
  kit::StoreU32(base, userdata, object);
  kit::CallHost(ctx, base, &Lua::PushValue, state, -2);
  kit::CallHost(ctx, base, &Lua::SetMetatable, state, -2);
  kit::CallHost(ctx, base, &Lua::Remove, state, -2);
}

KIT_GUEST_DEFINE(ScriptDestroyUnlessKept) {
  const uint32_t object = ctx.r3.u32, flag = ctx.r4.u32;
  if (flag == 0 && object != 0) kit::CallVirtual(ctx, base, object, H::kSlotDestroy, 1u);
  ctx.r3.u64 = flag;
}

KIT_GUEST_DEFINE(ScriptBindingList::AddChunk) {
  AppendChunk(ctx, base, ctx.r3.u32, BL::kRecordsOffset + BL::kRecordSize * BL::kRecordsPerChunk);
}
KIT_GUEST_DEFINE(ScriptBindingBlocks::AddChunk) {
  AppendChunk(ctx, base, ctx.r3.u32, BB::kChunkSize);
}
KIT_GUEST_DEFINE(ScriptBindingListA::NewEntry) { NewListEntry(ctx, base, BL::kFunctionsAddress); }
KIT_GUEST_DEFINE(ScriptBindingListB::NewEntry) { NewListEntry(ctx, base, BL::kMethodsAddress); }

}  // namespace veskara::guest
