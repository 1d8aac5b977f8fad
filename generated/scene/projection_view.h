#pragma once
// The projection view: a view's projection parameters and every matrix derived from them
// (camera, view, projection, their products, last frame's camera and view) with the view volume
// used for visibility tests.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ProjectionView {
  static constexpr uint32_t kParams = 8;        // a copy of the ProjectionParams block
  static constexpr uint32_t kVerticalFov = 8;   // f32
  static constexpr uint32_t kHorizontalFov = 12;
  static constexpr uint32_t kNear = 16;
  static constexpr uint32_t kFar = 20;
  static constexpr uint32_t kWidth = 28;
  static constexpr uint32_t kHeight = 32;
  static constexpr uint32_t kPerspective = 36;   // byte
  static constexpr uint32_t kReversedDepth = 37;  // byte
  static constexpr uint32_t kParamsSize = 32;
  static constexpr uint32_t kViewVolume = 48;
  static constexpr uint32_t kCameraToWorld = 304;
  static constexpr uint32_t kView = 368;
  static constexpr uint32_t kProjection = 432;
  static constexpr uint32_t kProjection2 = 496;
  static constexpr uint32_t kViewProjection = 560;
  static constexpr uint32_t kViewProjection2 = 624;
  static constexpr uint32_t kPreviousCameraToWorld = 688;
  static constexpr uint32_t kPreviousView = 752;
  static constexpr uint32_t kMatrixSize = 64;
  static constexpr uint32_t kSize = 816;

  // Constants of the image the set-up reads on every call.
  static constexpr kit::ImageConstant<float> kK1{0x8200F0C0};
  static constexpr kit::ImageConstant<float> kK2{0x8200134C};
  static constexpr kit::ImageConstant<float> kK3{0x82001ED0};
  static constexpr kit::ImageConstant<float> kK4{0x82000734};
  static constexpr kit::ImageConstant<float> kK5{0x82002530};

  static constexpr uint32_t kVtableAddress = 0x8200F218;
  static constexpr uint32_t kRefCount = 4;
  static constexpr uint32_t kVector272 = 272;   // a copy of the image's 16-byte constant
  static constexpr uint32_t kPlaneCount = 288;
  static constexpr uint32_t kVectorConstantAddress = 0x82012350;
  // The point projection's divide threshold.
  static constexpr kit::ImageConstant<float> kDivideThreshold{0x8200F0C4};

  KIT_GUEST_CONSTRUCTOR(0x823290F0);    // (memory) -> view: defaults, then the set-up
  // (view, x and y as one 64-bit value, z and w as one, out): four floats of the point
  // projected through the matrix at +560, divided by its w unless w is near zero.
  KIT_GUEST_METHOD(ProjectPoint, 0x823281F8);
  KIT_GUEST_METHOD(Setup, 0x823288C8);  // (view, parameter block, camera-to-world matrix)
  // (view, x term f1, y term f2, near f3, far f4, placing matrix r8, perspective byte r9)
  KIT_GUEST_METHOD(BuildViewVolume, 0x82328428);
  // (object holding the view at +3588, parameter block, matrix): Setup on that view
  KIT_GUEST_METHOD(SetupHeld, 0x82330190);
};

struct ViewVolume {
  KIT_GUEST_METHOD(SetFromCorners, 0x822FE200);  // (volume, eight 16-byte corners, 1)
};

// The host's patch point between the projection's two terms and their use: it may replace the
// vertical term (f1) or the horizontal one. Without one the terms stay as the console has them.
using ProjectionAspectHook = void (*)(double* vertical, double* horizontal);
void SetProjectionAspectHook(ProjectionAspectHook hook);

}  // namespace veskara::guest
