// The linked body's values as properties of the positioned object: each accessor answers a
// default (getters) or does nothing (setters) while no body is linked.
#include "engine_base/spatial_body.h"

#include "engine_base/spatial_object.h"
#include "physics/physics_body.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {
namespace {

using S = SpatialObject;
using B = SpatialBody;

uint32_t Body(const uint8_t* base, uint32_t o) { return kit::LoadU32(base, o + S::kLinkTarget); }

template <uint32_t kField>
void SetFloat(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t body = Body(base, ctx.r3.u32);
  if (body != 0) kit::StoreF32(base, body + kField, static_cast<float>(ctx.f1.f64));
}

template <uint32_t kField, uint32_t kDefault>
void GetFloat(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t body = Body(base, ctx.r3.u32);
  ctx.f1.f64 = kit::LoadF32(base, body != 0 ? body + kField : kDefault);
}

template <uint32_t kField>
void SetVector(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t body = Body(base, ctx.r3.u32);
  if (body == 0) return;
  kit::StoreU64(base, body + kField, ctx.r4.u64);
  kit::StoreU64(base, body + kField + 8, ctx.r5.u64);
}

template <uint32_t kField>
void GetVector(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t body = Body(base, ctx.r4.u32);
  const uint32_t from = body != 0 ? body + kField : B::kDefaultVectorAddress;
  kit::StoreU64(base, out, kit::LoadU64(base, from));
  kit::StoreU64(base, out + 8, kit::LoadU64(base, from + 8));
  ctx.r3.u64 = out;
}

template <uint32_t kBuffer, uint32_t kLinkedText>
void GetText(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t text = Body(base, ctx.r3.u32) != 0 ? kLinkedText : B::kUnlinkedTextAddress;
  kit::Call(ctx, base, Crt::Snprintf_address, kBuffer, B::kTextBufferSize, text);
  ctx.r3.u64 = kBuffer;
}

void Nothing(kit::PPCContext&, uint8_t*) {}

}  // namespace

KIT_GUEST_DEFINE(SpatialObject::SetBodyMass) {
  const uint32_t body = Body(base, ctx.r3.u32);
  if (body != 0) kit::Call(ctx, base, PhysicsBody::SetMass_address, body, static_cast<float>(ctx.f1.f64), 1u);
}

KIT_GUEST_DEFINE(SpatialObject::SetBodyEnabled) {
  const uint32_t body = Body(base, ctx.r3.u32);
  const bool on = ctx.r4.u8 != 0;
  if (body == 0) return;
  kit::CallVirtual(ctx, base, body, B::kBodySlotActivate, 1u);
  const uint32_t flags = kit::LoadU32(base, body + B::kFlags);
  kit::StoreU32(base, body + B::kFlags, on ? flags & ~B::kSwitchedOff : flags | B::kSwitchedOff);
}

KIT_GUEST_DEFINE(SpatialObject::IsBodyEnabled) {
  const uint32_t body = Body(base, ctx.r3.u32);
  ctx.r3.u64 = body != 0 && (kit::LoadU8(base, body + B::kEnabledByte) & 0x01) &&
               !(kit::LoadU32(base, body + B::kFlags) & B::kSwitchedOff);
}

#define VESKARA_BIND_BODY_FLOAT(offset, default_address, setter, getter)                        \
  KIT_GUEST_BIND(S::setter##_address, &SetFloat<offset>, "SpatialObject::" #setter);           \
  KIT_GUEST_BIND(S::getter##_address, (&GetFloat<offset, default_address>), "SpatialObject::" #getter)

KIT_GUEST_BIND(S::GetBodyMass_address, (&GetFloat<B::kMass, B::kZeroAddress>), "SpatialObject::GetBodyMass");
VESKARA_BIND_BODY_FLOAT(632, B::kZeroAddress, SetBodyFloat632, GetBodyFloat632);
VESKARA_BIND_BODY_FLOAT(636, B::kZeroAddress, SetBodyFloat636, GetBodyFloat636);
VESKARA_BIND_BODY_FLOAT(640, B::kZeroAddress, SetBodyFloat640, GetBodyFloat640);
VESKARA_BIND_BODY_FLOAT(644, B::kOneAddress, SetBodyScale, GetBodyScale);
VESKARA_BIND_BODY_FLOAT(624, B::kZeroAddress, SetBodyFloat624, GetBodyFloat624);
VESKARA_BIND_BODY_FLOAT(628, B::kZeroAddress, SetBodyFloat628, GetBodyFloat628);
VESKARA_BIND_BODY_FLOAT(620, B::kOneAddress, SetBodyFloat620, GetBodyFloat620);
VESKARA_BIND_BODY_FLOAT(672, B::kOneAddress, SetBodyFloat672, GetBodyFloat672);
#undef VESKARA_BIND_BODY_FLOAT
KIT_GUEST_BIND(S::BodyNothing_address, &Nothing, "SpatialObject::BodyNothing");
KIT_GUEST_BIND(S::SetBodyVectorA_address, &SetVector<B::kVectorA>, "SpatialObject::SetBodyVectorA");
KIT_GUEST_BIND(S::GetBodyVectorA_address, &GetVector<B::kVectorA>, "SpatialObject::GetBodyVectorA");
KIT_GUEST_BIND(S::SetBodyVectorB_address, &SetVector<B::kVectorB>, "SpatialObject::SetBodyVectorB");
KIT_GUEST_BIND(S::GetBodyVectorB_address, &GetVector<B::kVectorB>, "SpatialObject::GetBodyVectorB");
KIT_GUEST_BIND(S::GetBodyText1_address, (&GetText<0x82642C88, 0x82033340>), "SpatialObject::GetBodyText1");
KIT_GUEST_BIND(S::GetBodyText2_address, (&GetText<0x82642D88, 0x820104F8>), "SpatialObject::GetBodyText2");
KIT_GUEST_BIND(S::GetBodyText3_address, (&GetText<0x82642E88, 0x82010504>), "SpatialObject::GetBodyText3");

}  // namespace veskara::guest
