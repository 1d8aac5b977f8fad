// Rotation matrices from angles, and the setters that turn or move a positioned object and
// pass the change on to its linked target.

#include "object_model/facing.h"

#include <cmath>
#include <numbers>

#include "engine_base/spatial_object.h"
#include "engine_objects/ref_counting.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadF32;
using kit::StoreF32;
using S = SpatialObject;

namespace {

constexpr uint32_t kRowSize = 16;
constexpr uint32_t kMatrixSize = 64;
// Whole-vector loads and stores ignore the low four address bits.
uint32_t VectorAddress(uint32_t address) { return address & ~15u; }

// The frame's locals start 8 bytes off a 16-byte boundary: vector temporaries take the next one.
uint32_t VectorLocals(const kit::GuestFrame& frame) { return (frame.Local(0) + 15) & ~15u; }

void StoreRow(uint8_t* base, uint32_t row, float x, float y, float z, float w) {
  StoreF32(base, row, x);
  StoreF32(base, row + 4, y);
  StoreF32(base, row + 8, z);
  StoreF32(base, row + 12, w);
}

void CopyBytes(uint8_t* base, uint32_t to, uint32_t from, uint32_t size) {
  for (uint32_t i = 0; i < size; i += 4) kit::StoreU32(base, to + i, kit::LoadU32(base, from + i));
}

}  // namespace

KIT_GUEST_DEFINE(VectorSinCos) {
  const uint32_t sines = VectorAddress(ctx.r3.u32);
  const uint32_t cosines = VectorAddress(ctx.r4.u32);
  constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
  for (uint32_t lane = 0; lane < 4; ++lane) {
    const float x = ctx.v[1].f32[lane];
    const float reduced = x - kTwoPi * std::nearbyint(x / kTwoPi);
    StoreF32(base, sines + 4 * lane, std::sin(reduced));
    StoreF32(base, cosines + 4 * lane, std::cos(reduced));
  }
}

KIT_GUEST_DEFINE(MatrixFromAngles) {
  const uint32_t out = VectorAddress(ctx.r3.u32);
  kit::GuestFrame frame(ctx, base, 32 + 16);
  const uint32_t sines = VectorLocals(frame);
  const uint32_t cosines = sines + 16;
  for (float& lane : ctx.v[1].f32) lane *= 0.5f;
  kit::Call(ctx, base, VectorSinCos_address, sines, cosines);
  const float sp = LoadF32(base, sines), sy = LoadF32(base, sines + 4), sr = LoadF32(base, sines + 8);
  const float cp = LoadF32(base, cosines), cy = LoadF32(base, cosines + 4), cr = LoadF32(base, cosines + 8);
  const float x = sp * cy * cr + cp * sy * sr;
  const float y = cp * sy * cr - sp * cy * sr;
  const float z = cp * cy * sr - sp * sy * cr;
  const float w = cp * cy * cr + sp * sy * sr;
  StoreRow(base, out, 1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0);
  StoreRow(base, out + 16, 2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0);
  StoreRow(base, out + 32, 2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0);
  StoreRow(base, out + 48, 0, 0, 0, 1);
}

KIT_GUEST_DEFINE(BuildFacingMatrix) {
  const uint32_t out = VectorAddress(ctx.r3.u32);
  ctx.v[1].u32[0] = static_cast<uint32_t>(ctx.r4.u64 >> 32);
  ctx.v[1].u32[1] = ctx.r4.u32;
  ctx.v[1].u32[2] = static_cast<uint32_t>(ctx.r5.u64 >> 32);
  ctx.v[1].u32[3] = ctx.r5.u32;
  kit::GuestFrame frame(ctx, base, kMatrixSize + 16);
  const uint32_t matrix = VectorLocals(frame);
  kit::Call(ctx, base, MatrixFromAngles_address, matrix);
  CopyBytes(base, out, matrix, kMatrixSize);
}

KIT_GUEST_DEFINE(SpatialObject::SetRotationFromAngles) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t angles = ctx.r4.u32;
  const uint32_t position = object + S::kPosition;
  const float px = LoadF32(base, position), py = LoadF32(base, position + 4), pz = LoadF32(base, position + 8);
  kit::GuestFrame frame(ctx, base, kMatrixSize + kRowSize + 16);
  const uint32_t matrix = VectorLocals(frame);
  const uint32_t quaternion = matrix + kMatrixSize;
  kit::Call(ctx, base, BuildFacingMatrix_address, matrix,
            kit::Arg128{kit::LoadU64(base, angles), kit::LoadU64(base, angles + 8)});
  StoreRow(base, matrix + 48, px, py, pz, 1.0f);
  kit::Call(ctx, base, S::SetTransform_address, object, matrix);
  const uint32_t target = kit::LoadU32(base, object + S::kLinkTarget);
  if (target == 0) return;
  AddRef(base, target);
  kit::Call(ctx, base, QuatFromMatrix_address, quaternion, matrix);
  CopyBytes(base, target + S::kTargetOrientation, quaternion, kRowSize);
  kit::StoreU8(base, target + S::kTargetSynced, 0);
  ReleaseRef(ctx, base, target);
}

KIT_GUEST_DEFINE(SpatialObject::SetPosition) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t position = ctx.r4.u32;
  const uint32_t target = kit::LoadU32(base, object + S::kLinkTarget);
  if (target != 0) {
    AddRef(base, target);
    CopyBytes(base, target + S::kTargetPosition, position, kRowSize);
    kit::StoreU8(base, target + S::kTargetSynced, 0);
  }
  kit::GuestFrame frame(ctx, base, kMatrixSize + 16);
  const uint32_t matrix = VectorLocals(frame);
  CopyBytes(base, matrix, object + S::kWorldTransform, 3 * kRowSize);
  StoreRow(base, matrix + 48, LoadF32(base, position), LoadF32(base, position + 4), LoadF32(base, position + 8),
           1.0f);
  kit::Call(ctx, base, S::SetTransform_address, object, matrix);
  if (target != 0) ReleaseRef(ctx, base, target);
}

}  // namespace veskara::guest
