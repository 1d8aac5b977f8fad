#pragma once
// Checked down-casts along the type-descriptor parent chain: an object passes when its class is
// the target class or derives from it. A cast never changes a reference count.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// A type descriptor: a 16-byte record of the image whose first word is the parent class's
// descriptor (0 at a root). Descriptors are compared by address only.
struct TypeDescriptor {
  static constexpr uint32_t kParent = 0;
  // Every guest class's virtual slot 0 (GetType) returns its class's descriptor.
  static constexpr uint32_t kSlotGetType = 0;
};

// The cast's shape: r3 = object or 0; r3 = the object when it is of `target`'s class, else 0.
void CheckedCast(kit::PPCContext& ctx, uint8_t* base, uint32_t target);

struct FamilyEntity {
  // Its GetType also has a secondary-base entry at offset 512.
  static constexpr uint32_t kTypeDescriptorAddress = 0x82030500;
};
struct ScriptAwareObject {
  // Its GetType also has a secondary-base entry at offset 108.
  static constexpr uint32_t kTypeDescriptorAddress = 0x82030A70;
};
struct Component {
  static constexpr uint32_t kTypeDescriptorAddress = 0x8202E680;
};
struct Actor {
  static constexpr uint32_t kTypeDescriptorAddress = 0x8202FAC4;
  KIT_GUEST_METHOD(PostScoreEvent, 0x821BCC60);  // (actor, score event id)
};

KIT_GUEST_FUNCTION(CastToFamilyEntity, 0x8208DC48);       // (object or 0) -> object or 0
KIT_GUEST_FUNCTION(CastToScriptAwareObject, 0x8208DCC8);  // (object or 0) -> object or 0
KIT_GUEST_FUNCTION(CastToComponent, 0x820915A0);          // (object or 0) -> object or 0
KIT_GUEST_FUNCTION(CastToActor, 0x820949D8);              // (object or 0) -> object or 0
KIT_GUEST_FUNCTION(CastToEntity, 0x821E3130);             // (object or 0) -> object or 0

}  // namespace veskara::guest
