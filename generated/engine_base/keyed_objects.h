#pragma once
// The platform group's second manager: it hands out 48-byte managed objects for keys, prepared
// by a callback of its own or the default preparation.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct KeyedObjectManager {
  static constexpr uint32_t kCallback = 128;  // key preparation callback, 0 for the default
  static constexpr uint32_t kSourceKey = 32;  // a source object's key word
  static constexpr uint32_t kObjectWord12 = 12;
  static constexpr uint32_t kObjectWord16 = 16;
  static constexpr uint32_t kObjectSlotApply = 9;
  static constexpr uint32_t kVtableAddress = 0x82010CA0;
  static constexpr uint32_t kInstanceAddress = 0x82643C2C;
  KIT_GUEST_METHOD(Acquire, 0x8234B7D0);             // (out slot, source, first or -1, -, second or 0)
  KIT_GUEST_METHOD(SetCallback, 0x8234B650);         // (manager, callback or 0)
  KIT_GUEST_METHOD(DeletingDestructor, 0x8234B708);  // (manager, flags) -> manager
};

struct KeyedManagedObject {
  static constexpr uint32_t kSize = 48;
  static constexpr uint32_t kVtableAddress = 0x82010CF8;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x82643CB0};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x82643CB4};
  static constexpr uint32_t kElementsPerChunk = 8;
  KIT_GUEST_METHOD(Create, 0x8234B768);               // () -> object or 0
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x8234B998);  // (0 or object) -> object or 0
  KIT_GUEST_METHOD(DeletingDestructor, 0x8234B6A8);   // (object, flags) -> object
};

}  // namespace veskara::guest
