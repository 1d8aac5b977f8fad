#pragma once
// What other code uses of the world queries.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct WorldQueryList {
  // (registered entry list): detaches it and removes it from the global list of such lists.
  KIT_GUEST_METHOD(Unregister, 0x822992F0);
};

// (object) -> byte: 0 while the object is still busy.
KIT_GUEST_FUNCTION(PendingObjectCheck, 0x82298888);

// The player's entity (0 when none).
struct PlayerEntity {
  static constexpr kit::GuestGlobal<uint32_t> kCurrent{0x82FC6A94};
  static constexpr uint32_t kHeight = 180;     // f32: the second float of the vector at +176
  static constexpr uint32_t kPositionX = 240;  // f32
  static constexpr uint32_t kPositionZ = 248;  // f32
};
KIT_GUEST_FUNCTION(GetPlayerEntity, 0x82295390);  // (out slot): the player with a reference, or 0

// The scripts' global variables as the progress records keep them.
struct ScriptVariables {
  KIT_GUEST_METHOD(ResetAll, 0x82295CA8);     // (): numbers to the image's default, strings empty
  KIT_GUEST_METHOD(LoadRecords, 0x82295AD0);  // (records, binding or 0) -> total size + 4
  KIT_GUEST_METHOD(LoadRecord, 0x82295870);   // (record, binding)
};
// (function name text, script resource key, argument) -> the call's result
KIT_GUEST_FUNCTION(RunScriptResourceFunction, 0x82298140);

// The byte +128 of an object, read and written (accessors of a bound property).
KIT_GUEST_FUNCTION(GetByte128, 0x82299FB8);  // (object) -> byte
KIT_GUEST_FUNCTION(SetByte128, 0x82235450);  // (object, byte)

}  // namespace veskara::guest
