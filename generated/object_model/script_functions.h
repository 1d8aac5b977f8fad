#pragma once
// Plain guest functions shown to the scripts by name: the registration routines that fill a
// script binding record with a call thunk chosen by the function's signature, the thunks, the
// member-binding record builders that append to the current class's binding table, and a few
// readers of a table of words.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// A script binding record of the first binding list: +0 0, +4 the companion slot (its first
// word is the bound function), +8 the thunk, +12 the name (at most 42 characters).
struct ScriptFunctionRecord {
  static constexpr uint32_t kClass = 0;
  static constexpr uint32_t kSlot = 4;
  static constexpr uint32_t kThunk = 8;
  static constexpr uint32_t kName = 12;
  static constexpr uint32_t kNameSize = 43;
};

// (function, name): one record per call; names are not checked for duplicates.
KIT_GUEST_FUNCTION(RegisterScriptFunctionUIntUInt, 0x8208DD48);
KIT_GUEST_FUNCTION(RegisterScriptFunctionVoid, 0x8208DDB8);
KIT_GUEST_FUNCTION(RegisterScriptFunctionUInt, 0x8208DE28);
KIT_GUEST_FUNCTION(RegisterScriptFunctionFloatBool, 0x8208DE98);
KIT_GUEST_FUNCTION(RegisterScriptFunctionFloat, 0x8208DF08);
KIT_GUEST_FUNCTION(RegisterScriptFunctionRetUInt, 0x8208DF78);
KIT_GUEST_FUNCTION(RegisterScriptFunctionRetFloat, 0x8208DFE8);
KIT_GUEST_FUNCTION(RegisterScriptFunctionBool, 0x8208E058);
KIT_GUEST_FUNCTION(RegisterScriptFunctionUIntRetBool, 0x8208E0C8);
KIT_GUEST_FUNCTION(RegisterScriptFunctionFloat4, 0x8208E138);
KIT_GUEST_FUNCTION(RegisterScriptFunctionRetInt, 0x82094668);

// Fills a record of the first binding list with the function, the thunk and the name.
void RegisterScriptFunctionWith(kit::PPCContext& ctx, uint8_t* base, uint32_t function, uint32_t name, uint32_t thunk);

// Lua C functions (state) -> number of results: make the state current, convert the script's
// arguments (the last first), call the function of the companion slot, push its result.
// The two-word thunk that pushes nothing; the script manager's ScriptThunkUIntUInt, which
// pushes the result, keeps that name.
KIT_GUEST_FUNCTION(ScriptThunkUIntUIntNoResult, 0x8208E1F8);
KIT_GUEST_FUNCTION(ScriptThunkVoid, 0x8208E278);
KIT_GUEST_FUNCTION(ScriptThunkUInt, 0x8208E2B0);
KIT_GUEST_FUNCTION(ScriptThunkFloatBool, 0x8208E308);
KIT_GUEST_FUNCTION(ScriptThunkFloat, 0x8208E388);
KIT_GUEST_FUNCTION(ScriptThunkRetUInt, 0x8208E3E0);
KIT_GUEST_FUNCTION(ScriptThunkRetFloat, 0x8208E418);
KIT_GUEST_FUNCTION(ScriptThunkRetBool, 0x8208E450);
KIT_GUEST_FUNCTION(ScriptThunkUIntRetBool, 0x8208E488);
KIT_GUEST_FUNCTION(ScriptThunkFloat4, 0x8208E4E8);
KIT_GUEST_FUNCTION(ScriptThunkUIntInt, 0x820946D8);
KIT_GUEST_FUNCTION(ScriptThunkIntIntUInt, 0x82094758);
KIT_GUEST_FUNCTION(ScriptThunkRetInt, 0x820947D8);

// Builders of member-binding records for the class being registered (the binding table in
// the word 0x8263FCC8): (-, name, getter, setter, -, type word, third accessor), the 64-bit
// accessor values whole. Each row fixes the record's value type and some of the words.
struct CurrentClassRecordAdders {
  static constexpr uint32_t kValueVtableAddress = 0x82046E64;
  static constexpr uint32_t kPresetAVtableAddress = 0x82046E64;
  static constexpr uint32_t kPresetANameAddress = 0x82031E74;
  static constexpr uint32_t kPresetATypeWordAddress = 0x82FCFB20;
  static constexpr uint32_t kPresetBVtableAddress = 0x82032300;
  static constexpr uint32_t kPresetBNameAddress = 0x82031D94;
  static constexpr uint32_t kPresetBTypeWordAddress = 0x82565DCC;
  static constexpr uint32_t kPresetCVtableAddress = 0x82032318;
  static constexpr uint32_t kPresetCNameAddress = 0x82031EC0;
  static constexpr uint32_t kTypedVtableAddress = 0x82039850;

  KIT_GUEST_METHOD(AddPresetA, 0x8208E618);
  KIT_GUEST_METHOD(AddPresetB, 0x8208E700);
  KIT_GUEST_METHOD(AddPresetC, 0x8208E8C8);
  KIT_GUEST_METHOD(AddNamed, 0x8208E9A8);       // name r4, type word 0
  KIT_GUEST_METHOD(AddNamedTyped, 0x8208E7E8);  // name r4, type word r8
  KIT_GUEST_METHOD(AddNamedValue, 0x82094880);  // name r4, type word r8
};

// Readers of single words of a table at 0x82559B10 .. 0x82559B40 (reached through vtables).
struct WordTableReaders {
  KIT_GUEST_METHOD(Word14, 0x8208E1A8);
  KIT_GUEST_METHOD(Word2C, 0x8208E1B8);
  KIT_GUEST_METHOD(Word40, 0x8208E1C8);
  KIT_GUEST_METHOD(Word1C, 0x8208E1D8);
  KIT_GUEST_METHOD(Word24, 0x8208E1E8);
};

}  // namespace veskara::guest
