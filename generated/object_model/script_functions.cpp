// Registration of plain guest functions as script functions, their call thunks, the
// member-binding record builders of the current class and the word-table readers.

#include "object_model/script_functions.h"

#include "engine_base/script_helpers.h"
#include "engine_objects/binding_records.h"
#include "engine_objects/class_accessors.h"
#include "managers/handle_table.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using R = ScriptFunctionRecord;

namespace {

void RegisterScriptFunction(kit::PPCContext& ctx, uint8_t* base, uint32_t thunk) {
  RegisterScriptFunctionWith(ctx, base, ctx.r3.u32, ctx.r4.u32, thunk);
}

}  // namespace

void RegisterScriptFunctionWith(kit::PPCContext& ctx, uint8_t* base, uint32_t function, uint32_t name, uint32_t thunk) {
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t word = frame.Local(0);
  StoreU32(base, word, function);
  const uint32_t record = kit::CallU32(ctx, base, ScriptBindingListA::NewEntry_address);
  if (record == 0) return;  // the list had no room
  kit::Call(ctx, base, Crt::Memcpy_address, LoadU32(base, record + R::kSlot), word, 4u);
  StoreU32(base, record + R::kClass, 0);
  StoreU32(base, record + R::kThunk, thunk);
  kit::Call(ctx, base, Crt::StrcpyS_address, record + R::kName, R::kNameSize, name);
}

namespace {

// Makes the calling state current and gives the bound function.
uint32_t BoundFunction(kit::PPCContext& ctx, uint8_t* base) {
  kit::Call(ctx, base, SetScriptState_address, ctx.r3.u32);
  return LoadU32(base, kit::CallU32(ctx, base, ScriptGetUpvalueObject_address));
}

uint32_t UInt(kit::PPCContext& ctx, uint8_t* base, uint32_t index) {
  return kit::CallU32(ctx, base, ScriptGetUInt_address, index);
}
uint32_t Int(kit::PPCContext& ctx, uint8_t* base, uint32_t index) {
  return kit::CallU32(ctx, base, ScriptGetInt_address, index);
}
float Float(kit::PPCContext& ctx, uint8_t* base, uint32_t index) {
  return static_cast<float>(kit::CallF(ctx, base, ScriptGetFloat_address, index));
}
uint8_t Bool(kit::PPCContext& ctx, uint8_t* base, uint32_t index) {
  return static_cast<uint8_t>(kit::Call(ctx, base, ScriptGetBool_address, index));
}

}  // namespace

KIT_GUEST_DEFINE(RegisterScriptFunctionUIntUInt) { RegisterScriptFunction(ctx, base, ScriptThunkUIntUIntNoResult_address); }
KIT_GUEST_DEFINE(RegisterScriptFunctionVoid) { RegisterScriptFunction(ctx, base, ScriptThunkVoid_address); }
KIT_GUEST_DEFINE(RegisterScriptFunctionUInt) { RegisterScriptFunction(ctx, base, ScriptThunkUInt_address); }
KIT_GUEST_DEFINE(RegisterScriptFunctionFloatBool) { RegisterScriptFunction(ctx, base, ScriptThunkFloatBool_address); }
KIT_GUEST_DEFINE(RegisterScriptFunctionFloat) { RegisterScriptFunction(ctx, base, ScriptThunkFloat_address); }
KIT_GUEST_DEFINE(RegisterScriptFunctionRetUInt) { RegisterScriptFunction(ctx, base, ScriptThunkRetUInt_address); }
KIT_GUEST_DEFINE(RegisterScriptFunctionRetFloat) { RegisterScriptFunction(ctx, base, ScriptThunkRetFloat_address); }
KIT_GUEST_DEFINE(RegisterScriptFunctionBool) { RegisterScriptFunction(ctx, base, ScriptThunkRetBool_address); }
KIT_GUEST_DEFINE(RegisterScriptFunctionUIntRetBool) {
  RegisterScriptFunction(ctx, base, ScriptThunkUIntRetBool_address);
}
KIT_GUEST_DEFINE(RegisterScriptFunctionFloat4) { RegisterScriptFunction(ctx, base, ScriptThunkFloat4_address); }
KIT_GUEST_DEFINE(RegisterScriptFunctionRetInt) { RegisterScriptFunction(ctx, base, ScriptThunkRetInt_address); }

KIT_GUEST_DEFINE(ScriptThunkUIntUIntNoResult) {
  const uint32_t function = BoundFunction(ctx, base);
  const uint32_t second = UInt(ctx, base, 2);
  const uint32_t first = UInt(ctx, base, 1);
  kit::Call(ctx, base, function, first, second);
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(ScriptThunkVoid) {
  kit::Call(ctx, base, BoundFunction(ctx, base));
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(ScriptThunkUInt) {
  const uint32_t function = BoundFunction(ctx, base);
  kit::Call(ctx, base, function, UInt(ctx, base, 1));
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(ScriptThunkFloatBool) {
  const uint32_t function = BoundFunction(ctx, base);
  const uint8_t flag = Bool(ctx, base, 2);
  const float value = Float(ctx, base, 1);
  kit::Call(ctx, base, function, value, uint32_t{flag});  // f1, and r4 for the second place
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(ScriptThunkFloat) {
  const uint32_t function = BoundFunction(ctx, base);
  kit::Call(ctx, base, function, Float(ctx, base, 1));
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(ScriptThunkRetUInt) {
  const uint32_t result = kit::CallU32(ctx, base, BoundFunction(ctx, base));
  kit::Call(ctx, base, ScriptPushUInt_address, result);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(ScriptThunkRetFloat) {
  const double result = kit::CallF(ctx, base, BoundFunction(ctx, base));
  kit::Call(ctx, base, ScriptPushFloat_address, result);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(ScriptThunkRetBool) {
  const uint8_t result = static_cast<uint8_t>(kit::Call(ctx, base, BoundFunction(ctx, base)));
  kit::Call(ctx, base, ScriptPushBool_address, uint32_t{result});
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(ScriptThunkUIntRetBool) {
  const uint32_t function = BoundFunction(ctx, base);
  const uint8_t result = static_cast<uint8_t>(kit::Call(ctx, base, function, UInt(ctx, base, 1)));
  kit::Call(ctx, base, ScriptPushBool_address, uint32_t{result});
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(ScriptThunkFloat4) {
  const uint32_t function = BoundFunction(ctx, base);
  const float d = Float(ctx, base, 4);
  const float c = Float(ctx, base, 3);
  const float b = Float(ctx, base, 2);
  const float a = Float(ctx, base, 1);
  kit::Call(ctx, base, function, a, b, c, d);
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(ScriptThunkUIntInt) {
  const uint32_t function = BoundFunction(ctx, base);
  const uint32_t second = Int(ctx, base, 2);
  const uint32_t first = UInt(ctx, base, 1);
  kit::Call(ctx, base, function, first, second);
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(ScriptThunkIntIntUInt) {
  const uint32_t function = BoundFunction(ctx, base);
  const uint32_t third = UInt(ctx, base, 3);
  const uint32_t second = Int(ctx, base, 2);
  const uint32_t first = Int(ctx, base, 1);
  kit::Call(ctx, base, function, first, second, third);
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(ScriptThunkRetInt) {
  const uint32_t result = kit::CallU32(ctx, base, BoundFunction(ctx, base));
  kit::Call(ctx, base, ScriptPushInt_address, result);
  ctx.r3.u64 = 1;
}

namespace {

// Appends a record for the class being registered. `name` and `type_word` of 0 take r4 and r8.
void AddCurrentClassRecord(kit::PPCContext& ctx, uint8_t* base, uint32_t vtable, uint32_t fixed_name,
                           uint32_t fixed_type_word, bool type_word_from_r8) {
  const uint32_t name = fixed_name != 0 ? fixed_name : ctx.r4.u32;
  const uint32_t type_word = type_word_from_r8 ? ctx.r8.u32 : fixed_type_word;
  const uint64_t getter = ctx.r5.u64, setter = ctx.r6.u64, third = ctx.r9.u64;
  const uint32_t record = NewBindingRecord(ctx, base, HandleTable::kCurrentBindingTable.Get(base));
  if (record == 0) return;
  WriteWideBindingRecord(base, record, {vtable, name, 0, type_word, getter, setter, third});
}

using A = CurrentClassRecordAdders;

}  // namespace

KIT_GUEST_DEFINE(CurrentClassRecordAdders::AddPresetA) {
  AddCurrentClassRecord(ctx, base, A::kPresetAVtableAddress, A::kPresetANameAddress, A::kPresetATypeWordAddress, false);
}
KIT_GUEST_DEFINE(CurrentClassRecordAdders::AddPresetB) {
  AddCurrentClassRecord(ctx, base, A::kPresetBVtableAddress, A::kPresetBNameAddress, A::kPresetBTypeWordAddress, false);
}
KIT_GUEST_DEFINE(CurrentClassRecordAdders::AddPresetC) {
  AddCurrentClassRecord(ctx, base, A::kPresetCVtableAddress, A::kPresetCNameAddress, 0, false);
}
KIT_GUEST_DEFINE(CurrentClassRecordAdders::AddNamed) {
  AddCurrentClassRecord(ctx, base, A::kValueVtableAddress, 0, 0, false);
}
KIT_GUEST_DEFINE(CurrentClassRecordAdders::AddNamedTyped) {
  AddCurrentClassRecord(ctx, base, A::kTypedVtableAddress, 0, 0, true);
}
KIT_GUEST_DEFINE(CurrentClassRecordAdders::AddNamedValue) {
  AddCurrentClassRecord(ctx, base, A::kValueVtableAddress, 0, 0, true);
}

KIT_GUEST_BIND(WordTableReaders::Word14_address, &ReturnWordAt<0x82559B14>, "WordTableReaders::Word14");
KIT_GUEST_BIND(WordTableReaders::Word2C_address, &ReturnWordAt<0x82559B2C>, "WordTableReaders::Word2C");
KIT_GUEST_BIND(WordTableReaders::Word40_address, &ReturnWordAt<0x82559B40>, "WordTableReaders::Word40");
KIT_GUEST_BIND(WordTableReaders::Word1C_address, &ReturnWordAt<0x82559B1C>, "WordTableReaders::Word1C");
KIT_GUEST_BIND(WordTableReaders::Word24_address, &ReturnWordAt<0x82559B24>, "WordTableReaders::Word24");

}  // namespace veskara::guest
