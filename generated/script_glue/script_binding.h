#pragma once
// The script binding of an engine object (nine callback slots and an id) and the glue that
// calls the Lua functions registered under its slots.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ScriptBinding {
  static constexpr uint32_t kSlots = 0;  // nine callback slots, one per engine event
  static constexpr uint32_t kSlotCount = 9;
  static constexpr uint32_t kId = 36;
  static constexpr uint32_t kSize = 40;

  KIT_GUEST_CONSTRUCTOR(0x82377F78);  // (block): slots 0, id -1
  // (binding, data, word, extra, message String slot) -> success byte
  KIT_GUEST_METHOD(SetUp, 0x82377FC0);
};

// (slot array, slot index, current object): calls the Lua function registered for the slot in
// a protected call; a script error is printed and dropped.
KIT_GUEST_FUNCTION(ScriptCallSlotFunction, 0x823781C0);
// (slot array): removes the Lua functions registered for the nine slots.
KIT_GUEST_FUNCTION(ScriptClearSlotFunctions, 0x82377FB8);

// A list of view regions: count at +4, 160-byte region records from +16.
struct RegionList {
  // (list, 16-byte sphere) -> -1 wholly inside, 1 partly inside, 0 outside
  KIT_GUEST_METHOD(ClassifySphere, 0x823783A8);
};

}  // namespace veskara::guest
