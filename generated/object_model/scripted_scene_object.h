#pragma once
// The scripted scene object: a SceneObject with a second base interface at +108 and a script
// link at +120, the base of many game classes; its levels (the base with the interface, the
// variant with the link), and the 188-byte class that adds nothing to it.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ScriptedSceneObject {
  static constexpr uint32_t kInterface = 108;      // second base: its vtable
  static constexpr uint32_t kInterfaceByte = 116;  // cleared by the interface's destructor
  static constexpr uint32_t kLink = 120;           // ScriptLink: its vtable
  static constexpr uint32_t kLinkRefList = 124;
  static constexpr uint32_t kLinkOwner = 128;
  static constexpr uint32_t kLinkWord132 = 132;
  static constexpr uint32_t kLinkWord136 = 136;
  static constexpr uint32_t kLinkWord140 = 140;
  static constexpr uint32_t kLinkWord144 = 144;
  static constexpr uint32_t kLinkWord152 = 152;
  static constexpr uint32_t kLinkWord156 = 156;
  static constexpr uint32_t kLinkWord160 = 160;
  static constexpr uint32_t kLinkWord164 = 164;
  static constexpr uint32_t kLinkWord168 = 168;
  static constexpr uint32_t kLinkWord172 = 172;
  static constexpr uint32_t kLinkWord176 = 176;
  static constexpr uint32_t kLinkWord180 = 180;
  static constexpr uint32_t kWord184 = 184;
  static constexpr uint32_t kSize = 188;
  static constexpr uint32_t kInitialWord132 = 24;
  static constexpr uint32_t kInitialWord172 = 16;

  static constexpr uint32_t kVtableAddress = 0x820324A8;
  static constexpr uint32_t kInterfaceVtableAddress = 0x82032534;
  static constexpr uint32_t kLinkVtableAddress = 0x8205719C;
  static constexpr uint32_t kTypeDescriptorAddress = 0x82030954;
  static constexpr uint32_t kClassInfoAddress = 0x825675F0;

  static constexpr uint32_t kSlotForwarded = 3;

  KIT_GUEST_CONSTRUCTOR(0x82091620);  // (object)
  KIT_GUEST_METHOD(GetType, 0x82091938);
  KIT_GUEST_METHOD(GetTypeOfInterface, 0x82091978);  // the +108 entry
  KIT_GUEST_METHOD(GetClassInfo, 0x82091958);
  KIT_GUEST_METHOD(GetClassInfoHead, 0x82091948);
  KIT_GUEST_METHOD(GetStaticWord, 0x82091968);
  // Field accessors that other classes of the family reach through their vtables.
  KIT_GUEST_METHOD(GetId, 0x82090F90);        // (object) -> word +16
  KIT_GUEST_METHOD(HasWord144, 0x82090F70);   // (object) -> 1 when +144 is non-zero
  KIT_GUEST_METHOD(GetWord168, 0x82090F88);   // (object) -> word +168
  KIT_GUEST_METHOD(GetWord160, 0x820912B0);   // (object) -> word +160
  KIT_GUEST_METHOD(SetWord160, 0x820912C8);   // (object, value)
  KIT_GUEST_METHOD(SetWord164, 0x820912C0);   // (object, value)
};

// The clean-up every derived destructor runs last, after its own: the class's tables, the
// link's reference list, then the variant's destructor.
void DestroyScriptedSceneObjectPart(kit::PPCContext& ctx, uint8_t* base, uint32_t object);

struct ScriptedSceneObjectVariant {
  static constexpr uint32_t kVtableAddress = 0x82032638;
  static constexpr uint32_t kInterfaceVtableAddress = 0x820326C4;
  static constexpr uint32_t kLinkVtableAddress = 0x820326F4;

  KIT_GUEST_DESTRUCTOR(0x820918B0);                // (object)
  KIT_GUEST_METHOD(Destroy, 0x82091808);           // (object, flags) -> object: the deleting form
  KIT_GUEST_METHOD(DestroyFromInterface, 0x82091890);  // this + 108
  KIT_GUEST_METHOD(DestroyFromLink, 0x82091898);       // this + 120
  KIT_GUEST_METHOD(Deactivate, 0x82091858);        // (object)
  KIT_GUEST_METHOD(ForwardSlot3, 0x820918A0);      // (object, ...): the object's own slot 3
};

struct ScriptedSceneObjectBase {
  static constexpr uint32_t kVtableAddress = 0x820323F0;
  static constexpr uint32_t kInterfaceVtableAddress = 0x82032478;
  static constexpr uint32_t kTypeDescriptorAddress = 0x820074C0;
  static constexpr uint32_t kClassInfoAddress = 0x8255303C;

  KIT_GUEST_METHOD(Destroy, 0x82091748);                // (object, flags) -> object
  KIT_GUEST_METHOD(DestroyFromInterface, 0x82091800);   // this + 108
  KIT_GUEST_METHOD(GetType, 0x82091738);
  KIT_GUEST_METHOD(GetTypeOfInterface, 0x820917F8);
  KIT_GUEST_METHOD(GetClassInfo, 0x820917D8);
  KIT_GUEST_METHOD(GetClassInfoHead, 0x820917C8);
  KIT_GUEST_METHOD(GetStaticWord, 0x820917E8);
};

// The second base interface on its own.
struct ScriptedSceneInterface {
  static constexpr uint32_t kByte = 8;
  static constexpr uint32_t kVtableAddress = 0x820323C0;
  static constexpr uint32_t kTypeDescriptorAddress = 0x820074B0;

  KIT_GUEST_METHOD(Destroy, 0x820916E8);  // (interface, flags) -> interface
  KIT_GUEST_METHOD(GetType, 0x820916D8);
};

struct ScriptedSceneObject188 {
  static constexpr uint32_t kSize = 188;
  static constexpr uint32_t kVtableAddress = 0x82033178;
  static constexpr uint32_t kInterfaceVtableAddress = 0x82033204;
  static constexpr uint32_t kTypeDescriptorAddress = 0x82031754;
  static constexpr uint32_t kClassInfoAddress = 0x82566558;

  KIT_GUEST_CONSTRUCTOR(0x82098250);              // (object)
  KIT_GUEST_METHOD(Create, 0x820981D8);           // (RefPtr slot): a new object with one reference
  KIT_GUEST_METHOD(New, 0x82097420);              // () -> object or 0
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x82097468);  // (0 or object) -> object or 0
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x82FD009C};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x82FD00A0};
  KIT_GUEST_METHOD(GetType, 0x820982A8);
  KIT_GUEST_METHOD(GetTypeOfInterface, 0x820982E8);
  KIT_GUEST_METHOD(GetClassInfo, 0x820982C8);
  KIT_GUEST_METHOD(GetClassInfoHead, 0x820982B8);
  KIT_GUEST_METHOD(GetStaticWord, 0x820982D8);
};

}  // namespace veskara::guest
