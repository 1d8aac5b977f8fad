// Building a view's projection, view volume and matrices from its camera.
#include "scene/projection_view.h"

#include <atomic>
#include <cstring>

#include "scene/render_view.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {
namespace {

using V = ProjectionView;

std::atomic<ProjectionAspectHook> aspect_hook{nullptr};

float F(double value) { return kit::RoundToSingle(value); }

struct Mat {
  float m[4][4];
};

Mat LoadMat(const uint8_t* base, uint32_t at) {
  Mat r{};
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) r.m[i][j] = kit::LoadF32(base, at + 16 * i + 4 * j);
  }
  return r;
}

void StoreMat(uint8_t* base, uint32_t at, const Mat& r) {
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) kit::StoreF32(base, at + 16 * i + 4 * j, r.m[i][j]);
  }
}

void CopyBytes(uint8_t* base, uint32_t to, uint32_t from, uint32_t size) {
  std::memmove(kit::HostAddress(base, to), kit::HostAddress(base, from), size);
}

// a x b in single precision, each product and sum rounded.
Mat Multiply(const Mat& a, const Mat& b) {
  Mat r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum = F(sum + F(a.m[i][k] * b.m[k][j]));
      r.m[i][j] = sum;
    }
  }
  return r;
}

// The general inverse by cofactors, worked in double and rounded once; a singular matrix gives
// the non-finite elements a division by zero gives.
Mat Invert(const Mat& s) {
  double a[16];
  for (int i = 0; i < 16; ++i) a[i] = s.m[i / 4][i % 4];
  double inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat r{};
  for (int i = 0; i < 16; ++i) r.m[i / 4][i % 4] = F(inv[i] / det);
  return r;
}

}  // namespace

void SetProjectionAspectHook(ProjectionAspectHook hook) { aspect_hook.store(hook); }

KIT_GUEST_DEFINE(ProjectionView::Setup) {
  const uint32_t view = ctx.r3.u32;
  const uint32_t params = ctx.r4.u32;
  const uint32_t matrix = ctx.r5.u32;
  CopyBytes(base, view + V::kPreviousCameraToWorld, view + V::kCameraToWorld, V::kMatrixSize);
  CopyBytes(base, view + V::kPreviousView, view + V::kView, V::kMatrixSize);
  for (uint32_t i = 0; i < V::kParamsSize; i += 4) kit::StoreU32(base, view + V::kParams + i, kit::LoadU32(base, params + i));
  CopyBytes(base, view + V::kCameraToWorld, matrix, V::kMatrixSize);
  const float n = kit::LoadF32(base, view + V::kNear);
  const float f = kit::LoadF32(base, view + V::kFar);
  const bool reversed = kit::LoadU8(base, view + V::kReversedDepth) != 0;
  const float a = reversed ? f : n;
  const float b = reversed ? n : f;
  const float k2 = V::kK2.Get(base), k3 = V::kK3.Get(base), k4 = V::kK4.Get(base);
  Mat p{};
  for (int i = 0; i < 4; ++i) p.m[i][i] = 1.0f;
  if (kit::LoadU8(base, view + V::kPerspective) != 0) {
    const float k1 = V::kK1.Get(base);
    double h = F(kit::CallF(ctx, base, Crt::Tan_address, double(F(k2 * F(k1 * kit::LoadF32(base, view + V::kHorizontalFov))))));
    double v = kit::CallF(ctx, base, Crt::Tan_address, double(F(k2 * F(k1 * kit::LoadF32(base, view + V::kVerticalFov)))));
    if (const ProjectionAspectHook hook = aspect_hook.load()) hook(&v, &h);
    const float hs = F(h), vs = F(v);
    kit::Call(ctx, base, V::BuildViewVolume_address, view, hs, vs, n, f, view + V::kCameraToWorld, 1u);
    p.m[0][0] = F(k3 / hs);
    p.m[1][1] = F(k3 / vs);
    p.m[2][2] = F(b / F(b - a));
    p.m[2][3] = k3;
    p.m[3][2] = -F(p.m[2][2] * a);
    p.m[3][3] = k4;
  } else {
    const float width = kit::LoadF32(base, view + V::kWidth);
    const float height = kit::LoadF32(base, view + V::kHeight);
    const float k5 = V::kK5.Get(base);
    kit::Call(ctx, base, V::BuildViewVolume_address, view, F(k2 * width), F(k2 * height), n, f,
              view + V::kCameraToWorld, 0u);
    p.m[0][0] = F(k5 / width);
    p.m[1][1] = F(k5 / height);
    p.m[2][2] = F(k3 / F(b - a));
    p.m[3][2] = -F(p.m[2][2] * a);
    p.m[3][3] = k3;
  }
  StoreMat(base, view + V::kProjection, p);
  StoreMat(base, view + V::kProjection2, p);
  const Mat inverse = Invert(LoadMat(base, view + V::kCameraToWorld));
  StoreMat(base, view + V::kView, inverse);
  StoreMat(base, view + V::kViewProjection, Multiply(inverse, p));
  StoreMat(base, view + V::kViewProjection2, Multiply(inverse, p));
}

KIT_GUEST_DEFINE(ProjectionView::BuildViewVolume) {
  const auto [view, x0, y0, near, far, placing, perspective] =
      kit::Args<uint32_t, float, float, float, float, uint32_t, bool>(ctx, base);
  const Mat r = LoadMat(base, placing);
  kit::GuestFrame frame(ctx, base, 8 * 16);
  const uint32_t corners = frame.Local(0);
  static constexpr float kSigns[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (uint32_t c = 0; c < 8; ++c) {
    const float z = c < 4 ? far : near;
    const float x = perspective ? F(x0 * z) : x0;
    const float y = perspective ? F(y0 * z) : y0;
    const float point[3] = {kSigns[c % 4][0] * x, kSigns[c % 4][1] * y, z};
    for (uint32_t lane = 0; lane < 4; ++lane) {
      float sum = r.m[3][lane];
      for (uint32_t k = 0; k < 3; ++k) sum = F(sum + F(point[k] * r.m[k][lane]));
      kit::StoreF32(base, corners + 16 * c + 4 * lane, sum);
    }
  }
  kit::Call(ctx, base, ViewVolume::SetFromCorners_address, view + V::kViewVolume, corners, 1u);
}

KIT_GUEST_DEFINE(ProjectionView::SetupHeld) {
  const uint32_t projection = kit::LoadU32(base, ctx.r3.u32 + RenderView::kVectorSource);
  kit::Call(ctx, base, ProjectionView::Setup_address, projection, ctx.r4.u32, ctx.r5.u32);
}

}  // namespace veskara::guest
