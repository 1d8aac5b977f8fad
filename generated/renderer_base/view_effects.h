#pragma once
// View effect settings: a scene object with one set of effect parameters (an enable byte, three
// floats and a colour) that it copies into the renderer's current view when applied, and the
// factory that makes such objects for the renderer base.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ViewEffectSettingsFactory {
  static constexpr uint32_t kSize = 48;
  static constexpr uint32_t kId = 0xAF000136;
  static constexpr uint32_t kNameAddress = 0x8200CFE0;
  static constexpr uint32_t kVtableAddress = 0x8200CEF8;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200CECC;
  static constexpr uint32_t kClassRecordAddress = 0x82558DA4;
  static constexpr kit::GuestGlobal<uint32_t> kClassWord{0x825BDB64};
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x825BE310};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x825BE314};
  static constexpr uint32_t kSlotSetName = 9;
  static constexpr uint32_t kSlotManager = 3;
  KIT_GUEST_METHOD(CreateOnHeap, 0x82313040);       // () -> factory or 0
  KIT_GUEST_METHOD(CreateAndRegister, 0x82313210);  // (renderer base) -> 1
  KIT_GUEST_METHOD(Create, 0x823144B0);             // slot 16 (out slot, factory, id, hint, name)
  KIT_GUEST_METHOD(Delete, 0x823132A8);             // (factory, flags)
  KIT_GUEST_METHOD(CreateOrDestroy, 0x82316298);    // (0 or object) -> object or 0
  KIT_GUEST_METHOD(GetType, 0x82312C90);
  KIT_GUEST_METHOD(GetClassRecord, 0x82312CA0);
  KIT_GUEST_METHOD(GetClassWord, 0x82312CB0);
  KIT_GUEST_METHOD(GetClassRecordHead, 0x82313540);
};

struct ViewEffectSettings {
  static constexpr uint32_t kDirty = 108;   // byte
  static constexpr uint32_t kEnable = 109;  // byte
  static constexpr uint32_t kFirst = 112;   // float
  static constexpr uint32_t kSecond = 116;  // float
  static constexpr uint32_t kThird = 120;   // float
  static constexpr uint32_t kColour = 128;  // 16 bytes
  static constexpr uint32_t kSize = 144;
  static constexpr uint32_t kVtableAddress = 0x8200CF40;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200CEDC;
  static constexpr uint32_t kClassRecordAddress = 0x82558DCC;
  static constexpr kit::GuestGlobal<uint32_t> kClassWord{0x825BDB68};
  static constexpr kit::ImageConstant<float> kFirstDefault{0x82001ED0};
  static constexpr kit::ImageConstant<float> kSecondDefault{0x8200252C};
  static constexpr kit::ImageConstant<float> kThirdDefault{0x82000730};
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x825BE318};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x825BE31C};
  KIT_GUEST_CONSTRUCTOR(0x82313308);                   // (object) -> object
  KIT_GUEST_METHOD(CreateOnHeap, 0x82313560);          // () -> object or 0
  KIT_GUEST_METHOD(Delete, 0x82313398);                // (object, flags)
  KIT_GUEST_METHOD(Apply, 0x82313C40);                 // (object)
  KIT_GUEST_METHOD(MarkDirty, 0x82312DA0);             // (object)
  KIT_GUEST_METHOD(MarkDirtyAndNotify, 0x82312D90);    // (object)
  KIT_GUEST_METHOD(CreateOrDestroy, 0x82316380);       // (0 or object) -> object or 0
  KIT_GUEST_METHOD(GetType, 0x82312CC0);
  KIT_GUEST_METHOD(GetClassRecord, 0x82312CD0);
  KIT_GUEST_METHOD(GetClassWord, 0x82312CE0);
  KIT_GUEST_METHOD(GetClassRecordHead, 0x82313550);
  KIT_GUEST_METHOD(GetEnable, 0x82312CF0);
  KIT_GUEST_METHOD(SetEnable, 0x82312D28);
  KIT_GUEST_METHOD(GetFirst, 0x82312CF8);
  KIT_GUEST_METHOD(SetFirst, 0x82312D38);
  KIT_GUEST_METHOD(GetSecond, 0x82312D00);
  KIT_GUEST_METHOD(SetSecond, 0x82312D48);
  KIT_GUEST_METHOD(GetThird, 0x82312D08);
  KIT_GUEST_METHOD(SetThird, 0x82312D58);
  KIT_GUEST_METHOD(GetColour, 0x82312D10);  // (result address, object)
  KIT_GUEST_METHOD(SetColour, 0x82312D68);  // (object, 16 bytes in two places)
  KIT_GUEST_METHOD(RegisterMembers, 0x82315818);  // ()
};

// The effect block of a render view that applying settings writes.
struct ViewEffectBlock {
  static constexpr uint32_t kColour = 2304;
  static constexpr uint32_t kSecond = 2320;
  static constexpr uint32_t kThird = 2324;
  static constexpr uint32_t kEnable = 2328;
  static constexpr uint32_t kFirst = 2332;
};

}  // namespace veskara::guest
