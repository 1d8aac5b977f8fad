#include "engine_base/rotations.h"

#include <array>
#include <bit>
#include <cmath>

#include "object_root/quaternion_slerp.h"
#include "rotation_helpers/rotation_helpers.h"
#include "scripted_entity/euler_angles.h"
#include "trig_classes/euler_angles_b.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {
namespace {

using Vec = std::array<float, 4>;
using Row = std::array<float, 3>;

float FloatOfHigh(uint64_t word) { return std::bit_cast<float>(static_cast<uint32_t>(word >> 32)); }
float FloatOfLow(uint64_t word) { return std::bit_cast<float>(static_cast<uint32_t>(word)); }

Vec LoadVec(const uint8_t* base, uint32_t at) {
  return {kit::LoadF32(base, at), kit::LoadF32(base, at + 4), kit::LoadF32(base, at + 8),
          kit::LoadF32(base, at + 12)};
}
void StoreVec(uint8_t* base, uint32_t at, const Vec& v) {
  for (int i = 0; i < 4; ++i) kit::StoreF32(base, at + 4 * i, v[i]);
}

// The three angles of a triple passed by value: x and y in the first register, z in the second.
struct Angles {
  float x, y, z;
};
Angles TripleByValue(uint64_t first, uint64_t second) {
  return {FloatOfHigh(first), FloatOfLow(first), FloatOfHigh(second)};
}

float Sin(kit::PPCContext& ctx, uint8_t* base, double angle) {
  return static_cast<float>(kit::CallF(ctx, base, Crt::Sin_address, angle));
}
float Cos(kit::PPCContext& ctx, uint8_t* base, double angle) {
  return static_cast<float>(kit::CallF(ctx, base, Crt::Cos_address, angle));
}

// The reciprocal square root of the vector unit, refined by one Newton-Raphson step.
float RefinedRsqrt(float a) {
  const float e = 1.0f / std::sqrt(a);
  return e - e * ((0.5f * a) * (e * e) - 0.5f);
}

// The unit-quaternion kernel on rows 0 to 2 of a matrix (m[row][column]).
Vec QuaternionOfRows(const std::array<Row, 3>& m) {
  const float m00 = m[0][0], m11 = m[1][1], m22 = m[2][2];
  const Vec q0 = {m00 - m11 - m22, -m00 + m11 - m22, -m00 - m11 + m22, m00 + m11 + m22};
  Vec a{}, r{};
  for (int i = 0; i < 4; ++i) {
    a[i] = q0[i] + 1.0f;
    r[i] = RefinedRsqrt(a[i]);
  }
  int k;  // 0 x, 1 y, 2 z, 3 w
  if (q0[3] >= std::bit_cast<float>(RotationMath::kSmallestNormalBits)) {
    k = 3;
  } else if (q0[0] >= q0[1] && q0[0] >= q0[2]) {
    k = 0;
  } else if (q0[1] >= q0[2]) {
    k = 1;
  } else {
    k = 2;
  }
  const float chosen = 0.5f * (a[k] * r[k]);
  const float s = 0.5f * r[k];
  switch (k) {
    case 3:
      return {(m[1][2] - m[2][1]) * s, (m[2][0] - m[0][2]) * s, (m[0][1] - m[1][0]) * s, chosen};
    case 0:
      return {chosen, (m[0][1] + m[1][0]) * s, (m[0][2] + m[2][0]) * s, (m[1][2] - m[2][1]) * s};
    case 1:
      return {(m[0][1] + m[1][0]) * s, chosen, (m[1][2] + m[2][1]) * s, (m[2][0] - m[0][2]) * s};
    default:
      return {(m[0][2] + m[2][0]) * s, (m[1][2] + m[2][1]) * s, chosen, (m[0][1] - m[1][0]) * s};
  }
}

// One component of an Euler-to-quaternion variant: fma(a*b, c, +-(d*e)*f), each product of two
// rounded to single and the whole rounded once.
enum Trig { kSx, kCx, kSy, kCy, kSz, kCz };
struct Term {
  Trig a, b, c;
  float sign;
  Trig d, e, f;
};
float Component(const std::array<float, 6>& t, const Term& term) {
  const float second = (t[term.d] * t[term.e]) * t[term.f];
  return std::fma(t[term.a] * t[term.b], t[term.c], term.sign * second);
}

// Rows x, y, z, w per rotation order (the Hamilton products of the three axis rotations).
constexpr Term kEulerTerms[RotationMath::kOrderCount][4] = {
    {{kSy, kCx, kSz, +1, kSx, kCy, kCz}, {kSy, kCx, kCz, -1, kSx, kCy, kSz},
     {kCx, kCy, kSz, +1, kSx, kSy, kCz}, {kCx, kCy, kCz, -1, kSx, kSy, kSz}},
    {{kSx, kCy, kCz, -1, kCx, kSy, kSz}, {kCx, kSy, kCz, -1, kSx, kCy, kSz},
     {kCx, kCy, kSz, +1, kSx, kSy, kCz}, {kSx, kSy, kSz, +1, kCx, kCy, kCz}},
    {{kCx, kSy, kSz, +1, kSx, kCy, kCz}, {kCx, kSy, kCz, -1, kSx, kCy, kSz},
     {kCx, kCy, kSz, -1, kSx, kSy, kCz}, {kSx, kSy, kSz, +1, kCx, kCy, kCz}},
    {{kCx, kSy, kSz, +1, kSx, kCy, kCz}, {kSx, kCy, kSz, +1, kCx, kSy, kCz},
     {kCx, kCy, kSz, -1, kSx, kSy, kCz}, {kCx, kCy, kCz, -1, kSx, kSy, kSz}},
    {{kSx, kCy, kCz, -1, kCx, kSy, kSz}, {kSx, kCy, kSz, +1, kCx, kSy, kCz},
     {kCx, kCy, kSz, +1, kSx, kSy, kCz}, {kCx, kCy, kCz, -1, kSx, kSy, kSz}},
    {{kSx, kCy, kCz, -1, kCx, kSy, kSz}, {kSx, kCy, kSz, +1, kCx, kSy, kCz},
     {kCx, kCy, kSz, -1, kSx, kSy, kCz}, {kSx, kSy, kSz, +1, kCx, kCy, kCz}},
};

void QuatFromEulerOfOrder(kit::PPCContext& ctx, uint8_t* base, int order) {
  const uint32_t out = ctx.r3.u32;
  const Angles angles = TripleByValue(ctx.r4.u64, ctx.r5.u64);
  const float k = RotationMath::kHalfAngle.Get(base);
  const float hx = angles.x * k, hy = angles.y * k, hz = angles.z * k;
  std::array<float, 6> t{};
  t[kSx] = Sin(ctx, base, hx);
  t[kCx] = Cos(ctx, base, hx);
  t[kSy] = Sin(ctx, base, hy);
  t[kCy] = Cos(ctx, base, hy);
  t[kSz] = Sin(ctx, base, hz);
  t[kCz] = Cos(ctx, base, hz);
  Vec q{};
  for (int i = 0; i < 4; ++i) q[i] = Component(t, kEulerTerms[order][i]);
  StoreVec(base, out, q);
}

// Orders 1 to 5 by their own routine; every other value takes order 0.
int OrderOf(uint32_t order) { return order - 1u > 4u ? 0 : static_cast<int>(order); }

float Dot4(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }
float Dot3(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Scaled(const Vec& v, float s) { return {v[0] * s, v[1] * s, v[2] * s, v[3] * s}; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0f};
}
Vec VectorByValue(uint64_t first, uint64_t second) {
  return {FloatOfHigh(first), FloatOfLow(first), FloatOfHigh(second), FloatOfLow(second)};
}

// The angle whose cosine is d: the arc cosine above the lowest cosine (a cosine at or above one
// takes the no-angle value), the flat angle at or below it.
double GuardedArcCosine(kit::PPCContext& ctx, uint8_t* base, float d) {
  if (d > RotationMath::kLowestCosine.Get(base)) {
    double angle = kit::CallF(ctx, base, Crt::Acos_address, static_cast<double>(d));
    if (d - RotationMath::kOne.Get(base) >= 0.0f) angle = RotationMath::kNoAngle.Get(base);
    return angle;
  }
  return RotationMath::kFlatAngle.Get(base);
}

}  // namespace

KIT_GUEST_DEFINE(QuatFromMatrixValue) {
  std::array<Row, 3> m{};
  for (int row = 0; row < 3; ++row) {
    const uint64_t first = ctx.Gpr(3 + 2 * row).u64, second = ctx.Gpr(4 + 2 * row).u64;
    m[row] = {FloatOfHigh(first), FloatOfLow(first), FloatOfHigh(second)};
  }
  const Vec q = QuaternionOfRows(m);
  for (int i = 0; i < 4; ++i) ctx.v[1].f32[i] = q[i];
}

KIT_GUEST_DEFINE(QuatFromMatrix) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t matrix = ctx.r4.u32;
  std::array<uint64_t, 8> rows{};
  for (uint32_t i = 0; i < 8; ++i) rows[i] = kit::LoadU64(base, matrix + 8 * i);
  kit::Call(ctx, base, QuatFromMatrixValue_address, rows[0], rows[1], rows[2], rows[3], rows[4],
            rows[5], rows[6], rows[7]);
  Vec q = {ctx.v[1].f32[0], ctx.v[1].f32[1], ctx.v[1].f32[2], ctx.v[1].f32[3]};
  StoreVec(base, out, q);
  // The shorter of the two quaternions of the rotation: w not below zero.
  if (kit::LoadF32(base, out + 12) < RotationMath::kZero.Get(base)) StoreVec(base, out, Scaled(q, -1.0f));
}

KIT_GUEST_DEFINE(QuatFromEulerOrder0) { QuatFromEulerOfOrder(ctx, base, 0); }
KIT_GUEST_DEFINE(QuatFromEulerOrder1) { QuatFromEulerOfOrder(ctx, base, 1); }
KIT_GUEST_DEFINE(QuatFromEulerOrder2) { QuatFromEulerOfOrder(ctx, base, 2); }
KIT_GUEST_DEFINE(QuatFromEulerOrder3) { QuatFromEulerOfOrder(ctx, base, 3); }
KIT_GUEST_DEFINE(QuatFromEulerOrder4) { QuatFromEulerOfOrder(ctx, base, 4); }
KIT_GUEST_DEFINE(QuatFromEulerOrder5) { QuatFromEulerOfOrder(ctx, base, 5); }

KIT_GUEST_DEFINE(QuatFromEuler) {
  static constexpr uint32_t kVariants[RotationMath::kOrderCount] = {
      QuatFromEulerOrder0_address, QuatFromEulerOrder1_address, QuatFromEulerOrder2_address,
      QuatFromEulerOrder3_address, QuatFromEulerOrder4_address, QuatFromEulerOrder5_address};
  const uint32_t out = ctx.r3.u32;
  const uint64_t first = ctx.r4.u64, second = ctx.r5.u64;
  kit::Call(ctx, base, kVariants[OrderOf(ctx.r6.u32)], out, first, second);
}

KIT_GUEST_DEFINE(EulerFromQuat) {
  static constexpr uint32_t kExtractions[RotationMath::kOrderCount] = {
      MatrixToEulerOrder0_address, MatrixToEulerOrder1_address, MatrixToEulerAngles_address,
      MatrixToEulerAnglesB_address, MatrixToEulerOrder4_address, MatrixToEulerOrder5_address};
  const uint32_t quaternion = ctx.r3.u32;
  const uint32_t out = ctx.r4.u32;
  const int order = OrderOf(ctx.r5.u32);
  const Vec q = LoadVec(base, quaternion);
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  const float X = x + x, Y = y + y, Z = z + z;
  const float xX = x * X, yY = y * Y, zZ = z * Z, xY = x * Y, xZ = x * Z, yZ = y * Z;
  const float wX = w * X, wY = w * Y, wZ = w * Z;
  const float one = 1.0f;
  const float matrix[16] = {(one - yY) - zZ, xY + wZ,        xZ - wY,         0.0f,  //
                            xY - wZ,         (one - xX) - zZ, yZ + wX,         0.0f,  //
                            xZ + wY,         yZ - wX,        (one - xX) - yY, 0.0f,  //
                            0.0f,            0.0f,           0.0f,            one};
  kit::GuestFrame frame(ctx, base, 64);
  const uint32_t at = frame.Local(0);
  for (uint32_t i = 0; i < 16; ++i) kit::StoreF32(base, at + 4 * i, matrix[i]);
  kit::Call(ctx, base, kExtractions[order], at, out);
}

KIT_GUEST_DEFINE(MatrixFromEulerZXY) {
  const uint32_t out = ctx.r3.u32;
  const Angles angles = TripleByValue(ctx.r4.u64, ctx.r5.u64);
  const float sa = Sin(ctx, base, angles.x), ca = Cos(ctx, base, angles.x);
  const float sb = Sin(ctx, base, angles.y), cb = Cos(ctx, base, angles.y);
  const float sc = Sin(ctx, base, angles.z), cc = Cos(ctx, base, angles.z);
  const float zero = RotationMath::kZero.Get(base), one = RotationMath::kOne.Get(base);
  const float m[16] = {cb * cc - sb * sa * sc, cb * sc + sb * sa * cc, -sb * ca,     zero,  //
                       -ca * sc,               ca * cc,               sa,           zero,  //
                       sb * cc + cb * sa * sc, sb * sc - cb * sa * cc, cb * ca,     zero,  //
                       zero,                   zero,                  zero,         one};
  for (uint32_t i = 0; i < 16; ++i) kit::StoreF32(base, out + 4 * i, m[i]);
}

KIT_GUEST_DEFINE(QuatFromAxisAngle) {
  const uint32_t out = ctx.r3.u32;
  const Vec axis = LoadVec(base, ctx.r4.u32);
  const float angle = axis[3] * RotationMath::kHalfAngle.Get(base);
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t sine = frame.Local(0), cosine = frame.Local(4);
  kit::Call(ctx, base, ScalarSinCos_address, sine, cosine, static_cast<double>(angle));
  const float s = kit::LoadF32(base, sine);
  StoreVec(base, out, {axis[0] * s, axis[1] * s, axis[2] * s, kit::LoadF32(base, cosine)});
}

KIT_GUEST_DEFINE(QuatAngleBetween) {
  const Vec a = LoadVec(base, ctx.r3.u32);
  const Vec b = LoadVec(base, ctx.r4.u32);
  const float d = Dot4(a, b);
  // Rounding can push the dot product past one: no arc cosine outside its domain.
  if (std::fabs(d) > RotationMath::kOne.Get(base)) {
    ctx.f1.f64 = RotationMath::kZero.Get(base);
    return;
  }
  const double angle = GuardedArcCosine(ctx, base, d);
  ctx.f1.f64 = kit::RoundToSingle(angle * RotationMath::kHalfToFull.Get(base));
}

KIT_GUEST_DEFINE(QuatRotateTowards) {
  const auto [out, from, to, step, full_angle_out] =
      kit::Args<uint32_t, uint32_t, uint32_t, float, uint32_t>(ctx, base);
  const float angle = static_cast<float>(kit::CallF(ctx, base, QuatAngleBetween_address, from, to));
  kit::StoreF32(base, full_angle_out, angle);
  const float one = RotationMath::kOne.Get(base);
  float t = one;
  if (angle > RotationMath::kZero.Get(base)) t = static_cast<float>(static_cast<double>(one) / angle);
  t = t * step;
  if (-t >= 0.0f) t = static_cast<float>(RotationMath::kNoAngle.Get(base));
  if (t - one >= 0.0f) t = static_cast<float>(RotationMath::kFullStep.Get(base));
  const Vec a = LoadVec(base, from), b = LoadVec(base, to);
  for (int i = 0; i < 4; ++i) {
    ctx.v[1].f32[i] = a[i];
    ctx.v[2].f32[i] = b[i];
    ctx.v[3].f32[i] = t;
  }
  kit::Call(ctx, base, QuatSlerp_address);
  const Vec q = {ctx.v[1].f32[0], ctx.v[1].f32[1], ctx.v[1].f32[2], ctx.v[1].f32[3]};
  const float n = Dot4(q, q);
  StoreVec(base, out, n == 0.0f ? Vec{n, n, n, n} : Scaled(q, RefinedRsqrt(n)));
}

KIT_GUEST_DEFINE(QuatFromVectorPair) {
  const uint32_t out = ctx.r3.u32;
  const Vec a = VectorByValue(ctx.r4.u64, ctx.r5.u64);
  const Vec b = VectorByValue(ctx.r6.u64, ctx.r7.u64);
  const float zero = RotationMath::kZero.Get(base);
  const float la = Dot3(a, a), lb = Dot3(b, b);
  if (!(la > 0.0f) || !(lb > 0.0f)) {
    StoreVec(base, out, {zero, zero, zero, RotationMath::kOne.Get(base)});
    return;
  }
  const Vec unit_a = Scaled(a, 1.0f / std::sqrt(la)), unit_b = Scaled(b, 1.0f / std::sqrt(lb));
  const double angle = GuardedArcCosine(ctx, base, Dot3(unit_a, unit_b));
  Vec axis = Cross(unit_b, unit_a);
  const float length = Dot3(axis, axis);
  axis = length == 0.0f ? Vec{0.0f, 0.0f, 0.0f, 0.0f} : Scaled(axis, 1.0f / std::sqrt(length));
  const float half = static_cast<float>(angle * RotationMath::kHalfAngle.Get(base));
  const float s = Sin(ctx, base, half), c = Cos(ctx, base, half);
  StoreVec(base, out, {axis[0] * s, axis[1] * s, axis[2] * s, c});
}

}  // namespace veskara::guest
