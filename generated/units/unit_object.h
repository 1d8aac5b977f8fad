#pragma once
// The unit object: a positioned scene object that embeds a scheduled unit at +512 and keeps it
// in the unit scheduler's list while it is active; its pool, overrides, bulk parameter setter
// and the properties it shows to the member-binding system.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct UnitObject {
  static constexpr uint32_t kSecondBase = 108;
  static constexpr uint32_t kUnit = 512;
  static constexpr uint32_t kSettings = 528;       // settings record, when +1160 is set
  static constexpr uint32_t kIntegerRecord = 536;  // unit +24
  static constexpr uint32_t kInteger = 548;
  static constexpr uint32_t kIntegerEnabled = 648; // byte
  static constexpr uint32_t kParameter724 = 724;   // f32
  static constexpr uint32_t kParameter752 = 752;
  static constexpr uint32_t kParameter772 = 772;
  static constexpr uint32_t kUnitFlags = 776;
  static constexpr uint32_t kUnitFlags2 = 780;
  static constexpr uint32_t kClamped = 824;        // f32
  static constexpr uint32_t kBoolean844 = 844;     // byte
  static constexpr uint32_t kWord848 = 848;
  static constexpr uint32_t kWord852 = 852;
  static constexpr uint32_t kValue1088 = 1088;     // 16 bytes
  static constexpr uint32_t kWord456 = 456;
  static constexpr uint32_t kWord1152 = 1152;
  static constexpr uint32_t kWord1156 = 1156;
  static constexpr uint32_t kHasSettings = 1160;   // byte
  static constexpr uint32_t kConstructedFlag = 0x80;          // of the flags word
  static constexpr uint32_t kConstructedState = 0x08;         // of the state word
  static constexpr uint32_t kConstructedWord456 = 0x02000000;
  static constexpr uint32_t kSourceTemplate = 32;    // in the source object
  static constexpr uint32_t kTemplateResource = 36;  // counted, in the template record
  static constexpr uint32_t kSlotProduce = 16;       // the resource's (out slot, resource, -1, 0, 0)
  static constexpr uint32_t kClassInfoAddress = 0x825597CC;
  static constexpr uint32_t kInstanceNameAddress = 0x8200ECB4;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x8263F79C};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8263F7A0};
  static constexpr uint32_t kSize = 1168;

  // Settings record fields.
  static constexpr uint32_t kSettingsByte8 = 8;
  static constexpr uint32_t kSettingsFloat12 = 12;
  static constexpr uint32_t kSettingsByte16 = 16;
  static constexpr uint32_t kSettingsHalf18 = 18;
  static constexpr uint32_t kSettingsFloat20 = 20;
  static constexpr uint32_t kSettingsByte24 = 24;
  static constexpr uint32_t kSettingsFloat28 = 28;

  static constexpr uint32_t kVtableAddress = 0x8200E6A8;
  static constexpr uint32_t kSecondVtableAddress = 0x8200E694;
  // Image constants.
  static constexpr uint32_t kClampLowAddress = 0x82007030;
  static constexpr uint32_t kClampHighAddress = 0x82001ED0;
  static constexpr uint32_t kSettingsLowAddress = 0x82000734;
  static constexpr uint32_t kSettingsHighAddress = 0x82059E98;
  static constexpr uint32_t kDefaultFloat12Address = 0x8200134C;
  static constexpr uint32_t kDefaultFloat20Address = 0x8200CC78;
  static constexpr uint32_t kNoneDescriptorAddress = 0x825597F4;

  KIT_GUEST_CONSTRUCTOR(0x82322C18);                   // (object) -> object
  KIT_GUEST_METHOD(Create, 0x82322F98);                // () -> object or 0
  KIT_GUEST_METHOD(PoolNewOrDelete, 0x82324B18);       // (0 or object) -> object or 0
  // (out slot, source, id, argument, name): the object the source's resource produces, with a
  // new unit object attached beneath it.
  KIT_GUEST_METHOD(Instantiate, 0x823245F8);
  // (object, ...): the positioned object's refresh with the caller's arguments, then the unit's.
  KIT_GUEST_METHOD(Refresh, 0x82322348);
  KIT_GUEST_DESTRUCTOR(0x823233C8);                    // (object)
  KIT_GUEST_METHOD(DeletingDestructor, 0x82323AE8);    // (object, flag) -> object
  KIT_GUEST_METHOD(DeletingDestructorSecond, 0x82322CE8);  // (object + 108, flag)
  KIT_GUEST_METHOD(Deactivate, 0x82323140);            // (object)
  KIT_GUEST_METHOD(ApplyParameters, 0x82322D00);       // (object, parameter record)
  KIT_GUEST_METHOD(SpatialUpdate, 0x82322380);         // (object)
  KIT_GUEST_METHOD(ForwardUpdate, 0x823223C0);         // (object, word, word, f1)
  KIT_GUEST_METHOD(UnitOperation, 0x823223B8);
  KIT_GUEST_METHOD(UnitOperation2, 0x82322488);
  KIT_GUEST_METHOD(Schedule, 0x82323C10);              // (object, start argument) -> 1 or 0
  KIT_GUEST_METHOD(RegisterProperties, 0x82323CB8);    // static initialiser
};

// Another class of this group, which keeps a unit at its +404.
struct UnitHolder {
  static constexpr uint32_t kUnit = 404;
  static constexpr uint32_t kUnitFlags = 668;  // the unit's +264
  KIT_GUEST_METHOD(SetFlag2, 0x82322490);  // (object, byte): bit 0x2 of the unit's flags
  KIT_GUEST_METHOD(GetFlag2, 0x82322E58);  // (object) -> 1 or 0
};

struct UnitObjectPool {
  static constexpr uint32_t kElementSize = 1168;
  KIT_GUEST_METHOD(Alloc, 0x82322E68);  // (pool) -> element or 0
  KIT_GUEST_METHOD(Free, 0x823231A0);   // (pool, element)
};

}  // namespace veskara::guest
