#pragma once
// Engine classes that add no fields to their bases: a managed object made from data, a scene
// object with a pool of its own, and the pooled creators of two managed-object classes.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// The 48-byte managed object the id-category lookup returns for its category.
struct DataManagedObject {
  static constexpr uint32_t kVtableAddress = 0x82010038;
  static constexpr uint32_t kTypeDescriptorAddress = 0x82010020;
  static constexpr uint32_t kClassInfoAddress = 0x82559C64;
  static constexpr uint32_t kClassWordAddress = 0x82642A58;
  static constexpr uint32_t kLinkedRecord = 32;  // the record whose +36 is the linked value
  static constexpr uint32_t kLinkedValue = 36;

  KIT_GUEST_METHOD(Create, 0x82341688);          // () -> object or 0
  KIT_GUEST_DESTRUCTOR(0x823416F0);              // deleting: (object, flag) -> object
  KIT_GUEST_METHOD(HasLinkedValue, 0x82341750);  // (object) -> 1 or 0
  KIT_GUEST_METHOD(GetType, 0x82341648);
  KIT_GUEST_METHOD(GetClassInfo, 0x82341658);
  KIT_GUEST_METHOD(GetClassWord, 0x82341668);
  KIT_GUEST_METHOD(GetClassInfoWord, 0x82341678);
};

// Data managed objects from a pool of their own: (0 or object) -> new object, the object given
// (released), or 0.
struct PooledManagedObject {
  static constexpr uint32_t kPoolAddress = 0x82642B54;
  static constexpr uint32_t kGuardAddress = 0x82642B58;
  KIT_GUEST_METHOD(Create, 0x823436A0);
};

// Script managed objects (ScriptManagedObject's vtable) from a pool of their own.
struct ScriptPooledObject {
  static constexpr uint32_t kPoolAddress = 0x826428D8;
  static constexpr uint32_t kGuardAddress = 0x826428DC;
  KIT_GUEST_METHOD(Create, 0x823407F8);
};

// A 108-byte scene object with no fields of its own.
struct PlainSceneObject {
  static constexpr uint32_t kVtableAddress = 0x8200FE68;
  static constexpr uint32_t kPoolAddress = 0x826428E0;
  static constexpr uint32_t kGuardAddress = 0x826428E4;
  KIT_GUEST_METHOD(Create, 0x8233F198);               // () -> object from the heap, or 0
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x823408E0);  // (0 or object) -> object or 0
};

}  // namespace veskara::guest
