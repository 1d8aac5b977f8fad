#pragma once
// The helpers that script-callable C functions use: the current script state, the companion
// slot of the running closure, argument readers and result pushers, and the binding lists.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

KIT_GUEST_FUNCTION(SetScriptState, 0x82349468);          // (state) -> state
KIT_GUEST_FUNCTION(ScriptGetUpvalueObject, 0x82349478);  // () -> upvalue 1's pointer
// The readers take the stack index in r3 (callers elsewhere describe it in r4).
KIT_GUEST_FUNCTION(ScriptGetUInt, 0x823492A0);           // (stack index) -> u32
KIT_GUEST_FUNCTION(ScriptGetInt, 0x82349260);            // (stack index) -> s32
KIT_GUEST_FUNCTION(ScriptGetBool, 0x823491E8);           // (stack index) -> 0 or 1
KIT_GUEST_FUNCTION(ScriptGetFloat, 0x823492E0);          // (stack index) -> f1, a single
KIT_GUEST_FUNCTION(ScriptPushInt, 0x82349158);           // (value)
KIT_GUEST_FUNCTION(ScriptPushFloat, 0x823491C8);         // (number f1)
KIT_GUEST_FUNCTION(ScriptPushUInt, 0x82349190);          // (value)
KIT_GUEST_FUNCTION(ScriptCheckSelf, 0x82349488);         // () -> argument 1's object
KIT_GUEST_FUNCTION(ScriptPushString, 0x823491D8);        // (text)
KIT_GUEST_FUNCTION(ScriptPushBool, 0x82349108);          // (byte)
KIT_GUEST_FUNCTION(ScriptPushObject, 0x82349330);        // (object or 0)

struct ScriptBindingListA {
  KIT_GUEST_METHOD(NewEntry, 0x823495C8);  // () -> a new record whose +4 holds its slot
};
struct ScriptBindingListB {
  KIT_GUEST_METHOD(NewEntry, 0x82349678);  // () -> a new record whose +4 holds its slot
};

}  // namespace veskara::guest
