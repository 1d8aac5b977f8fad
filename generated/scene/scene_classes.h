#pragma once
// The classes the scene module defines beside the scene: the positioned group class of the root,
// a plain and a positioned node class, the snapshot class, and the 48-byte object factories the
// scene files under fixed ids. Each class has a type descriptor, a class record, a static word
// and a vtable; the records of the eight classes lie 16, 40 and 4 bytes apart.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct SceneClasses {
  static constexpr uint32_t kCount = 8;  // the scene, SceneNode, then classes 2 to 7
  static constexpr uint32_t kFirstTypeAddress = 0x8200F310;
  static constexpr uint32_t kFirstClassInfoAddress = 0x82559920;
  static constexpr uint32_t kFirstStaticWordAddress = 0x8263F920;
  static constexpr uint32_t kTypeStride = 16;
  static constexpr uint32_t kClassInfoStride = 40;
  static constexpr uint32_t kStaticWordStride = 4;
};

// The positioned group class; the scene's root is one (the root's class elsewhere).
struct SceneGroup {
  static constexpr uint32_t kVtableAddress = 0x8200F500;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x8263FC80};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8263FC84};
  KIT_GUEST_METHOD(Create, 0x8232A0A8);               // () -> object or 0
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x8232D828);  // (0 or object) -> object or 0
  // The deleting destructor of the module's positioned classes, and its entry through the
  // second base at +108.
  KIT_GUEST_METHOD(DeletingDestructor, 0x823299B0);
  KIT_GUEST_METHOD(DeletingDestructorThunk, 0x82329998);
};

struct SceneSpatialNode {
  static constexpr uint32_t kVtableAddress = 0x8200F618;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x8263FCA0};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8263FCA4};
  KIT_GUEST_METHOD(Create, 0x8232A188);
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x8232DBD0);
};

struct SceneNode {
  static constexpr uint32_t kVtableAddress = 0x8200F590;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x8263FC90};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8263FC94};
  KIT_GUEST_CONSTRUCTOR(0x82329AA8);                  // (memory) -> object
  KIT_GUEST_METHOD(Create, 0x8232A120);
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x8232DA00);
  // The deleting destructor of the module's plain scene-object classes.
  KIT_GUEST_METHOD(DeletingDestructor, 0x82329B28);
};

// A scene object that holds a frozen object's saved image in the tree in its place.
struct ObjectSnapshot {
  static constexpr uint32_t kImage = 108;      // heap block, owned, or 0
  static constexpr uint32_t kImageSize = 112;
  static constexpr uint32_t kSize = 116;
  static constexpr uint32_t kVtableAddress = 0x8200F470;
  static constexpr uint32_t kTypeAddress = 0x8200F380;
  static constexpr uint32_t kClassInfoAddress = 0x82559A38;
  static constexpr uint32_t kDefaultNameAddress = 0x8200F748;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x8263FCB0};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8263FCB4};
  KIT_GUEST_METHOD(New, 0x8232A200);                  // () -> object or 0
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x8232DDA8);
  KIT_GUEST_METHOD(DeletingDestructor, 0x82329C88);   // (snapshot, flag) -> snapshot
  // (snapshot, mode, size, buffer) -> bytes: 0 the size, 1 copy out, 2 replace the image
  KIT_GUEST_METHOD(AccessData, 0x82329CF8);
  KIT_GUEST_METHOD(Restore, 0x8232AE60);              // (out slot, snapshot) -> out slot
};

// The scene's 48-byte object factories; their slot 16 creates an object of one class.
struct ObjectFactory {
  static constexpr uint32_t kVtableAddress = 0x8200F398;
  static constexpr uint32_t kVtableAddressA = 0x8200F3E0;
  static constexpr uint32_t kVtableAddressB = 0x8200F428;  // the snapshot factory
  static constexpr uint32_t kSlotCreate = 16;  // (out slot, factory, id, argument, name)
  static constexpr uint32_t kSlotInitialise = 6;
  static constexpr uint32_t kClass3InfoAddress = 0x82559998;
  static constexpr uint32_t kClass5InfoAddress = 0x825599E8;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x8263FC88};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8263FC8C};
  static constexpr kit::GuestGlobal<uint32_t> kPoolA{0x8263FC98};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuardA{0x8263FC9C};
  static constexpr kit::GuestGlobal<uint32_t> kPoolB{0x8263FCA8};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuardB{0x8263FCAC};
  KIT_GUEST_METHOD(New, 0x82329A40);
  KIT_GUEST_METHOD(CreateA, 0x82329B78);
  KIT_GUEST_METHOD(CreateB, 0x82329C20);
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x8232D918);
  KIT_GUEST_METHOD(PoolCreateOrDestroyA, 0x8232DAE8);
  KIT_GUEST_METHOD(PoolCreateOrDestroyB, 0x8232DCC0);
  // The create operation for the classes 5 and snapshot (the class-3 one is the scene's).
  KIT_GUEST_METHOD(CreateSet5, 0x8232AC00);
  KIT_GUEST_METHOD(CreateSnapshot, 0x8232AD30);
};

// (object): a scene object's time factor from the engine's per-frame value and its parent's
// factor; registered as SceneObject::ResetTimeFactor.
constexpr uint32_t kSceneObjectResetTimeFactorAddress = 0x82329A00;

}  // namespace veskara::guest
