#pragma once
// The live options object: sound levels, a float option and bytes per controller slot.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct GameOptions {
  static constexpr uint32_t kAddress = 0x82FC4A04;
  static constexpr uint32_t kOptionByte = 132;
  static constexpr uint32_t kSoundLevel1 = 136;  // f32
  static constexpr uint32_t kSoundLevel2 = 140;
  static constexpr uint32_t kSoundLevel3 = 144;
  static constexpr uint32_t kOptionFloat = 152;
  static constexpr uint32_t kControllerOptionA = 156;  // one byte per controller slot
  static constexpr uint32_t kControllerOptionB = 158;
  static constexpr uint32_t kControllerIndex = 164;
  KIT_GUEST_METHOD(SetSoundLevel1, 0x8208F078);  // (options, setting)
  KIT_GUEST_METHOD(SetSoundLevel2, 0x8208EFA8);
  KIT_GUEST_METHOD(SetSoundLevel3, 0x8208F010);
  KIT_GUEST_METHOD(SetControllerOptionA, 0x8208EF98);  // (options, byte)
  KIT_GUEST_METHOD(SetControllerOptionB, 0x8208EF88);
  static constexpr kit::ImageConstant<float> kLevelToSettingScale{0x8202ECAC};
  static constexpr kit::ImageConstant<double> kLevelToSettingBias{0x82030640};
  static constexpr kit::ImageConstant<float> kSettingToLevelScale{0x8202ECC4};
};

KIT_GUEST_FUNCTION(GetSoundLevel1Setting, 0x8208EEC8);  // () -> integer setting
KIT_GUEST_FUNCTION(GetSoundLevel2Setting, 0x8208EF18);
KIT_GUEST_FUNCTION(GetSoundLevel3Setting, 0x8208EE78);
KIT_GUEST_FUNCTION(IsSoundSuspended, 0x8208F0E0);    // () -> the sound manager's suspended byte
KIT_GUEST_FUNCTION(ScriptSuspendSound, 0x8208F128);  // ()
KIT_GUEST_FUNCTION(ScriptResumeSound, 0x8208F0F0);   // ()
KIT_GUEST_FUNCTION(CheckProfileSettingsChanged, 0x8208D110);  // ()

// The options record saved in the player's profile, inside the registry.
struct ProfileSettings {
  static constexpr uint32_t kBlock = 204;  // handed to the profile storage
  static constexpr uint32_t kMagic = 208;
  static constexpr uint32_t kLevel1 = 212;
  static constexpr uint32_t kLevel3 = 216;
  static constexpr uint32_t kLevel2 = 220;
  static constexpr uint32_t kOptionFloat = 224;
  static constexpr uint32_t kControllerOptionB = 228;  // byte
  static constexpr uint32_t kControllerOptionA = 229;  // byte
  static constexpr uint32_t kOptionByte = 230;         // byte
  static constexpr uint32_t kDefaultControllerOptionA = 3310;  // byte of the registry
  static constexpr uint32_t kMagicValue = 0xDEADBEEF;
  static constexpr kit::GuestGlobal<uint8_t> kReading{0x826AB6D4};
  static constexpr kit::GuestGlobal<uint8_t> kLoaded{0x826AB6D5};
  static constexpr kit::GuestGlobal<uint8_t> kDirty{0x826AB6D6};
  static constexpr kit::GuestGlobal<uint8_t> kSaving{0x826AB6D7};
};

KIT_GUEST_FUNCTION(ApplyOptionFloat, 0x820ABAA0);  // (f1 the float): stores and applies it

}  // namespace veskara::guest
