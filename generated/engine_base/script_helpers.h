#pragma once
// The helpers that script-callable C functions use: the current script state, the value bound
// to the running closure, argument readers and result pushers, the self check, the push of a game
// object with its class's metatable, and the start-up lists that announce script functions.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ScriptHelpers {
  static constexpr kit::GuestGlobal<uint32_t> kCurrentState{0x826433F8};
  // The argument-error message of a call whose first argument is no object.
  static constexpr uint32_t kSelfErrorAddress = 0x82010B04;
  static constexpr int32_t kUpvalue1 = -10003;
  // Slots of a game object that the helpers call.
  static constexpr uint32_t kSlotGetType = 0;
  static constexpr uint32_t kSlotDestroy = 1;    // with 1: destroy and free
  static constexpr uint32_t kSlotClassInfo = 4;  // the class's script registration record
};

KIT_GUEST_FUNCTION(SetScriptState, 0x82349468);          // (state) -> state
KIT_GUEST_FUNCTION(ScriptGetUpvalueObject, 0x82349478);  // () -> upvalue 1's pointer
KIT_GUEST_FUNCTION(ScriptCheckSelf, 0x82349488);         // () -> argument 1's object
KIT_GUEST_FUNCTION(ScriptPushBool, 0x82349108);          // (byte)
KIT_GUEST_FUNCTION(ScriptPushByte, 0x82349118);          // (value): its low byte
KIT_GUEST_FUNCTION(ScriptPushInt, 0x82349158);           // (s32)
KIT_GUEST_FUNCTION(ScriptPushUInt, 0x82349190);          // (u32)
KIT_GUEST_FUNCTION(ScriptPushFloat, 0x823491C8);         // (f1)
KIT_GUEST_FUNCTION(ScriptPushString, 0x823491D8);        // (text or 0)
KIT_GUEST_FUNCTION(ScriptPushObject, 0x82349330);        // (object or 0)
KIT_GUEST_FUNCTION(ScriptGetBool, 0x823491E8);           // (stack index) -> 1 or 0
KIT_GUEST_FUNCTION(ScriptGetByte, 0x82349220);           // (stack index) -> u8
KIT_GUEST_FUNCTION(ScriptGetInt, 0x82349260);            // (stack index) -> s32, saturating
KIT_GUEST_FUNCTION(ScriptGetUInt, 0x823492A0);           // (stack index) -> u32
KIT_GUEST_FUNCTION(ScriptGetFloat, 0x823492E0);          // (stack index) -> f1 single
KIT_GUEST_FUNCTION(ScriptGetNumber, 0x82349310);         // (stack index) -> f1
KIT_GUEST_FUNCTION(ScriptGetString, 0x82349320);         // (stack index) -> text or 0
// (object, flag) -> flag: with flag 0 the object (when there is one) is destroyed and freed.
KIT_GUEST_FUNCTION(ScriptDestroyUnlessKept, 0x82349728);

// The lists' headers are {first chunk, current chunk, count} (ScriptBindingList); both lists
// take their records' 16-byte blocks from one block list.
struct ScriptBindingBlocks {
  static constexpr uint32_t kHeaderAddress = 0x826433D4;
  static constexpr uint32_t kChunkSize = 2064;
  static constexpr uint32_t kBlocksOffset = 16;
  static constexpr uint32_t kBlockSize = 16;
  static constexpr uint32_t kBlocksPerChunk = 128;
  KIT_GUEST_METHOD(AddChunk, 0x823494F8);  // (header)
};
struct ScriptBindingListA {
  KIT_GUEST_METHOD(NewEntry, 0x823495C8);  // () -> a new record whose +4 holds its block, or 0
};
struct ScriptBindingListB {
  KIT_GUEST_METHOD(NewEntry, 0x82349678);  // () -> a new record whose +4 holds its block, or 0
};

}  // namespace veskara::guest
