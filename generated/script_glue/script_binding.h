#pragma once
// The script binding of an engine object (nine callback slots and an id) and the glue that
// calls its script on the main Lua state: methods of the object's script, the functions
// registered under its slots, loading a chunk into the object's own environment table.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ScriptBinding {
  static constexpr uint32_t kSlots = 0;  // nine callback slots, one per engine event
  static constexpr uint32_t kSlotCount = 9;
  static constexpr uint32_t kSlotSize = 4;
  static constexpr uint32_t kId = 36;
  static constexpr uint32_t kSize = 40;

  KIT_GUEST_CONSTRUCTOR(0x82377F78);  // (block): slots 0, id -1
};

// The main state and the object a protected call runs for (the script manager's +128, +132).
struct ScriptCalls {
  static constexpr kit::GuestGlobal<uint32_t> kMainState{0x826428D0};
  static constexpr kit::GuestGlobal<uint32_t> kCallContext{0x826428D4};
  // Nine entries {name text, slot index}: the slot functions' names.
  static constexpr uint32_t kSlotNamesAddress = 0x8255BA68;
  static constexpr uint32_t kSlotNameEntrySize = 8;
  static constexpr uint32_t kSlotNameText = 0;
  static constexpr uint32_t kSlotNameIndex = 4;
  // Texts of the image.
  static constexpr uint32_t kMethodErrorFormatAddress = 0x82033F64;
  static constexpr uint32_t kSlotErrorFormatAddress = 0x820131C0;
  static constexpr uint32_t kIndexKeyAddress = 0x8200FF0C;      // the metatable's index key
  static constexpr uint32_t kFallbackGlobalAddress = 0x820131B0;  // the global T falls back to
  static constexpr uint32_t kObjectNameAddress = 0x820131A8;      // the bound object's name in T
  static constexpr uint32_t kDefaultChunkNameAddress = 0x820131B4;
  static constexpr uint32_t kEmptyTextAddress = 0x820323A0;
  // Script resources: the id and the chunk stored in the resource itself.
  static constexpr uint32_t kResourceId = 16;
  static constexpr uint32_t kResourceLength = 36;
  static constexpr uint32_t kResourceChunk = 40;
  static constexpr uint32_t kDebugLevel = 3;
  static constexpr uint32_t kSlotGetClassInfo = 4;
};

KIT_GUEST_FUNCTION(UseMainScriptState, 0x82377F50);  // () -> main state, made current
KIT_GUEST_FUNCTION(ScriptPopMain, 0x82377F60);       // (n)
// (binding, name, arguments pushed, results wanted, calling object) -> 1 ran, 0 missing or failed
KIT_GUEST_FUNCTION(ScriptCallMethod, 0x82377E00);
// (binding, slot index, current object): calls the Lua function registered for the slot in a
// protected call; a slot whose function fails is switched off.
KIT_GUEST_FUNCTION(ScriptCallSlotFunction, 0x823781C0);
// (binding): removes the environment table and the functions registered for the nine slots.
KIT_GUEST_FUNCTION(ScriptClearSlotFunctions, 0x82377A80);
KIT_GUEST_FUNCTION(ScriptClearSlotFunctionsEntry, 0x82377FB8);  // a second entry of the same
// (binding, bytes, length, context object or 0, error String slot) -> 1 ran, 0 failed
KIT_GUEST_FUNCTION(ScriptRunChunk, 0x82377FC0);
KIT_GUEST_FUNCTION(ScriptRunResource, 0x823782C8);  // (binding, script resource, context object)
KIT_GUEST_FUNCTION(ScriptRunBuffer, 0x82378330);    // (binding, bytes, length, context object)
KIT_GUEST_FUNCTION(ScriptBindObject, 0x82377AF8);   // (binding, object or 0)
KIT_GUEST_FUNCTION(ScriptBindSlotFunctions, 0x82377C88);  // (binding)
KIT_GUEST_FUNCTION(ScriptSetNumberField, 0x82377D60);     // (binding, name, number f1)
KIT_GUEST_FUNCTION(ScriptSetStringField, 0x82378138);     // (binding, name, String slot)
KIT_GUEST_FUNCTION(ScriptCollectVariables, 0x82377DF0);   // (binding, variable list, flag)


}  // namespace veskara::guest
