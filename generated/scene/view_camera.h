#pragma once
// The view camera: the positioned object a render view looks through, with its projection
// parameters at +512 (the layout of a projection view's block at +8), its seven script
// properties, its creators and pool; the camera manager that files the default entry; and the
// point projection through a projection view's matrix.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ViewCamera {
  static constexpr uint32_t kMatrix = 128;          // the camera's matrix, given to the set-up
  static constexpr uint32_t kParams = 512;          // the projection parameter block
  static constexpr uint32_t kVerticalFov = 512;     // f32
  static constexpr uint32_t kHorizontalFov = 516;   // f32
  static constexpr uint32_t kNear = 520;            // f32
  static constexpr uint32_t kFar = 524;             // f32
  static constexpr uint32_t kWidth = 532;           // f32
  static constexpr uint32_t kHeight = 536;          // f32
  static constexpr uint32_t kPerspective = 540;     // byte
  static constexpr uint32_t kReversedDepth = 541;   // byte
  static constexpr uint32_t kSize = 544;
  static constexpr uint32_t kSlotSetPerspective = 35;

  static constexpr uint32_t kVtableAddress = 0x8200F118;
  static constexpr uint32_t kTypeAddress = 0x8200F0A0;
  static constexpr uint32_t kClassInfoAddress = 0x825598F8;
  static constexpr uint32_t kClassStaticAddress = 0x8263F884;
  static constexpr uint32_t kBindingTableAddress = 0x8255990C;  // the class record's +20
  static constexpr uint32_t kSavedTagAddress = 0x8255991C;      // the class record's +36
  // The image's defaults, shared with a new projection view.
  static constexpr kit::ImageConstant<float> kDefaultFov{0x82059E44};
  static constexpr kit::ImageConstant<float> kDefaultNear{0x820075FC};
  static constexpr kit::ImageConstant<float> kDefaultFar{0x820013BC};
  static constexpr kit::ImageConstant<uint32_t> kDefaultExtent{0x82001ED0};
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x8263F914};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8263F918};

  KIT_GUEST_CONSTRUCTOR(0x82327FC0);                  // (memory) -> camera
  KIT_GUEST_METHOD(Create, 0x823281B0);               // () -> camera or 0
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x82329640);  // (0 or camera) -> camera or 0
  KIT_GUEST_METHOD(GetPerspective, 0x82327FB8);       // (camera) -> byte +540
  KIT_GUEST_METHOD(SetPerspective, 0x82328080);       // (camera, value): its slot 35
  KIT_GUEST_METHOD(RegisterBindings, 0x82329310);     // (): the seven properties
  // (out slot, factory, id, argument, name): the class record's create operation.
  KIT_GUEST_METHOD(FactoryCreate, 0x82328798);
  KIT_GUEST_METHOD(GetType, 0x82327F88);
  KIT_GUEST_METHOD(GetClassInfo, 0x82328060);
  KIT_GUEST_METHOD(GetClassStatic, 0x82328070);
};

// The static initialiser of the camera's class and its exit-time stub.
KIT_GUEST_FUNCTION(InitViewCameraClass, 0x82523440);
KIT_GUEST_FUNCTION(ExitViewCameraClass, 0x8252DD70);

// The class record 0x825598D0 the camera code's second accessor set answers (elsewhere said to
// be the camera's own; the camera's registration files its properties under 0x825598F8).
struct SceneCamera {
  static constexpr uint32_t kClassInfoAddress = 0x825598D0;
  static constexpr uint32_t kClassStaticAddress = 0x8263F880;
  KIT_GUEST_METHOD(GetClassInfo, 0x82327F98);
  KIT_GUEST_METHOD(GetClassStatic, 0x82327FA8);
  KIT_GUEST_METHOD(GetClassInfoWord, 0x82328090);
};

// The camera manager's owned entries: plain 48-byte managed objects keyed by name hash.
struct CameraManagerEntry {
  static constexpr uint32_t kVtableAddress = 0x8200F0D0;
  static constexpr uint32_t kTypeAddress = 0x8200F0B0;
  static constexpr uint32_t kDefaultId = 0x8B000004;
  static constexpr uint32_t kDefaultNameAddress = 0x8200F1A8;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x8263F90C};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8263F910};
  KIT_GUEST_METHOD(Create, 0x82328148);
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x82329558);
  KIT_GUEST_METHOD(GetType, 0x82328050);
  KIT_GUEST_METHOD(GetClassInfoWord, 0x823280A0);
};

// The static manager whose +128 holds the projection view being rendered.
struct CameraManager {
  static constexpr uint32_t kAddress = 0x8263F888;
  static constexpr uint32_t kActiveView = 128;  // counted reference
  static constexpr uint32_t kVtableAddress = 0x8200F1C0;
  static constexpr uint32_t kTypeAddress = 0x8200F090;
  static constexpr uint32_t kClassInfoAddress = 0x825598A8;
  static constexpr uint32_t kClassStaticAddress = 0x8263F87C;
  // Its initialise (slot 6): files the default entry; elsewhere the default-entry manager's.
  KIT_GUEST_METHOD(Initialize, 0x823280B0);
  KIT_GUEST_DESTRUCTOR(0x82328708);
  KIT_GUEST_METHOD(Destroy, 0x823290A0);
  KIT_GUEST_METHOD(GetType, 0x823286C8);
  KIT_GUEST_METHOD(GetClassInfo, 0x823286D8);
  KIT_GUEST_METHOD(GetClassStatic, 0x823286E8);
  KIT_GUEST_METHOD(GetClassInfoWord, 0x823286F8);
};

}  // namespace veskara::guest
