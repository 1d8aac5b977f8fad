#pragma once
// A 48-byte managed object with no fields of its own, and two small virtual bodies of this
// group of engine classes.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct PlainManagedObject {
  static constexpr uint32_t kVtableAddress = 0x8200E480;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x8263F794};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8263F798};
  KIT_GUEST_METHOD(Create, 0x823227E8);              // () -> object or 0
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x82324A30); // (0 or object) -> object or 0
  KIT_GUEST_METHOD(DeletingDestructor, 0x82322BB8);  // (object, flag) -> object
  KIT_GUEST_METHOD(GetWord152, 0x823224A8);          // (object) -> its word +152
  KIT_GUEST_METHOD(Empty, 0x82323350);
};

}  // namespace veskara::guest
