#pragma once
// The engine's input devices: the common base (kind, names, bindings of device codes to the
// game's logical buttons, event records), the key device with its listeners and character
// map, the pad device, and the input manager that files and updates them.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct InputDevice {
  static constexpr uint32_t kButtons = 4;        // logical button mask of the last poll
  static constexpr uint32_t kButtons2 = 8;
  static constexpr uint32_t kReleased = 12;      // complement of +4
  static constexpr uint32_t kState = 16;         // 128 bytes
  static constexpr uint32_t kStateSize = 128;
  static constexpr uint32_t kButtonNames = 144;  // StringArray, count +152
  static constexpr uint32_t kAxisNames = 160;    // StringArray, count +168
  static constexpr uint32_t kKind = 176;
  static constexpr uint32_t kName = 180;         // String
  static constexpr uint32_t kFlag = 184;         // byte
  static constexpr uint32_t kButtonCount = 188;
  static constexpr uint32_t kButtonBindings = 192;
  static constexpr uint32_t kAxisCount = 196;
  static constexpr uint32_t kAxisBindings = 200;
  static constexpr uint32_t kEventCount = 204;
  static constexpr uint32_t kEvents = 208;       // 32 records of 16 bytes
  static constexpr uint32_t kSize = 720;
  static constexpr uint32_t kMaxEvents = 32;
  static constexpr uint32_t kEventSize = 16;
  static constexpr uint32_t kBindingSize = 8;

  static constexpr uint32_t kSlotSetBindings = 1;
  static constexpr uint32_t kSlotQuery = 11;

  static constexpr uint32_t kVtableAddress = 0x8200E290;
  static constexpr uint32_t kLinkedParameterAddress = 0x82000734;  // f32
  static constexpr uint32_t kDefaultBindingsAddress = 0x825596D8;

  KIT_GUEST_CONSTRUCTOR(0x82320DC8);                  // (device) -> device
  KIT_GUEST_DESTRUCTOR(0x82320E88);                   // (device)
  KIT_GUEST_METHOD(ResetState, 0x82320B30);           // (device)
  KIT_GUEST_METHOD(ClearEventRecords, 0x82320E78);    // (device)
  KIT_GUEST_METHOD(FindButtonBinding, 0x82320AE0);    // (device, logical value) -> entry or 0
  // (device, button count, button entries, axis count, axis entries)
  KIT_GUEST_METHOD(SetBindings, 0x82320EF8);
  KIT_GUEST_METHOD(SetEventRecords, 0x82321038);      // (device, count, records)
  KIT_GUEST_METHOD(PollButtons, 0x82321570);          // (device)
  KIT_GUEST_METHOD(AddDefaultButtons, 0x823216C8);    // (device)
  // (device, raw button mask, raw analog values): buttons with their edges and the control
  // values passed through the device's control records.
  KIT_GUEST_METHOD(Update, 0x82321118);
  KIT_GUEST_METHOD(FindMaskEntry, 0x82320A88);        // (device, hardware mask) -> entry or 0
  KIT_GUEST_METHOD(Destroy, 0x82321B70);              // (device, flag) -> device

  // The edges of the last update (the poll by query leaves +8 clear and +12 the complement).
  static constexpr uint32_t kPressed = 8;
  static constexpr uint32_t kReleasedEdges = 12;
  // A control record: value index, kind, parameter (f32), extra (a value index or button bits).
  static constexpr uint32_t kControlIndex = 0;
  static constexpr uint32_t kControlKind = 4;
  static constexpr uint32_t kControlParameter = 8;
  static constexpr uint32_t kControlExtra = 12;
  // Constants of the image the controls are shaped with.
  static constexpr kit::ImageConstant<float> kAxisScale{0x82002530};
  static constexpr kit::ImageConstant<float> kAxisCentre{0x8200134C};
  static constexpr kit::ImageConstant<float> kZero{0x82000734};
  static constexpr kit::ImageConstant<float> kOne{0x82001ED0};
  static constexpr kit::ImageConstant<double> kLowFallback{0x82059BB0};
  static constexpr kit::ImageConstant<double> kTriggerFallback{0x82007B88};
  static constexpr kit::ImageConstant<double> kHighFallback{0x82002368};
  static constexpr uint32_t kTriggerValue = 5;  // the value slot the trigger control writes
};

// The keyboard of the platform input code: publishes the mapped keys into the global key array.
struct Keyboard {
  static constexpr uint32_t kSlotGetKeyState = 11;  // (keyboard, key code) -> state byte
  // 82 pairs {key code, slot of the global key array}.
  static constexpr uint32_t kPublicationTableAddress = 0x82559010;
  static constexpr uint32_t kPublicationCount = 82;
  static constexpr uint32_t kKeyArrayAddress = 0x825BD5E0;  // 255 words
  KIT_GUEST_METHOD(PublishKeyStates, 0x82320BE8);  // (keyboard)
};

struct KeyInputDevice {
  static constexpr uint32_t kKind = 2;
  static constexpr uint32_t kCharTable = 720;   // 256 entries of 8 bytes
  static constexpr uint32_t kKeyTable = 724;
  static constexpr uint32_t kKeyCount = 728;
  static constexpr uint32_t kCharCount = 732;
  static constexpr uint32_t kListeners = 736;
  static constexpr uint32_t kSize = 740;
  // Key states the derived keyboard class provides.
  static constexpr uint32_t kCurrentStates = 740;
  static constexpr uint32_t kPreviousStates = 996;
  // Listener nodes: {vtable, next, u16 first code, u16 last code}; slot 0 is told.
  static constexpr uint32_t kListenerNext = 4;
  static constexpr uint32_t kListenerFirst = 8;
  static constexpr uint32_t kListenerLast = 10;
  static constexpr uint32_t kCharEntries = 256;
  static constexpr uint32_t kSlotSetCharMap = 21;
  static constexpr uint32_t kDefaultCharCount = 135;

  static constexpr uint32_t kVtableAddress = 0x8200E2E8;
  static constexpr uint32_t kDefaultCharsAddress = 0x825592A0;

  KIT_GUEST_CONSTRUCTOR(0x82321510);                 // (device) -> device
  KIT_GUEST_METHOD(AddListener, 0x82320C50);         // (device, node or 0)
  KIT_GUEST_METHOD(NotifyListeners, 0x82320C68);     // (device, code, state, third)
  KIT_GUEST_METHOD(KeyDown, 0x82320D28);             // (device, code)
  KIT_GUEST_METHOD(GetKeyChar, 0x82320BB0);          // (device, code, shift byte) -> character
  KIT_GUEST_METHOD(GetKeyEntry, 0x82320B60);         // (device, index) -> entry or 0
  KIT_GUEST_METHOD(SetCharMap, 0x82321968);          // (device, count, entries)
  KIT_GUEST_METHOD(SetDefaultCharMap, 0x82320B90);   // (device)
  // (device, pair count, pairs {code, value}): the 256-entry key map at +724.
  KIT_GUEST_METHOD(SetKeyMap, 0x82321618);
  KIT_GUEST_METHOD(ReleaseKey, 0x82320CD8);          // (device with key states, code)
};

struct PadInputDevice {
  static constexpr uint32_t kKind = 3;
  static constexpr uint32_t kInUse = 184;  // byte: the controller is in use
  static constexpr uint32_t kVtableAddress = 0x8200E37C;
  KIT_GUEST_CONSTRUCTOR(0x82321A08);  // (device) -> device
};

struct InputManager {
  static constexpr uint32_t kAddress = 0x8263F5D4;
  static constexpr uint32_t kDevices = 128;  // PtrArray
  static constexpr uint32_t kKindSlots = 144;  // three blocks of eight slots, by kind 1 to 3
  static constexpr uint32_t kKindCounts = 252;  // three counters, by kind 1 to 3
  static constexpr uint32_t kSlotsPerKind = 8;
  static constexpr uint32_t kPadSlots = 208;  // the controllers' devices: the slots of kind 3
  static constexpr uint32_t kSlotUpdate = 7;
  static constexpr uint32_t kDefaultDevices = 240;  // the owned defaults of kinds 1 to 3
  static constexpr uint32_t kFlag264 = 264;  // byte
  static constexpr int32_t kOrdering = -972;
  static constexpr uint32_t kDeviceGrowthStep = 4;
  static constexpr uint32_t kFlagCleared = 0x8;
  static constexpr uint32_t kVtableAddress = 0x8200E3A8;
  static constexpr uint32_t kNameAddress = 0x8200E40C;
  static constexpr uint32_t kDeviceNameAddress = 0x8200E404;
  // The default devices: {size, kind, vtable}; the first kind also sets its byte +720.
  static constexpr uint32_t kKind1Size = 724;
  static constexpr uint32_t kKind1Vtable = 0x8200E2B8;
  static constexpr uint32_t kKind1Flag = 720;

  KIT_GUEST_CONSTRUCTOR(0x82321D80);            // (manager)
  KIT_GUEST_DESTRUCTOR(0x82321A50);             // (manager)
  KIT_GUEST_METHOD(Destroy, 0x82321C00);        // (manager, flag) -> manager
  KIT_GUEST_METHOD(AddDevice, 0x82321C50);      // (manager, device)
  KIT_GUEST_METHOD(UpdateDevices, 0x82320D78);  // (manager)
};

}  // namespace veskara::guest
