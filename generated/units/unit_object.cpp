#include "units/unit_object.h"

#include "async_requests/scheduled_unit.h"
#include "engine_base/spatial_object.h"
#include "heap/heap.h"
#include "managers/manager.h"
#include "units/unit_scheduler.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadF32;
using kit::LoadU32;
using kit::StoreU32;
using O = UnitObject;

namespace {

// Takes the unit out of the scheduler's list and tells it it was detached.
void LeaveScheduler(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  const uint32_t unit = object + O::kUnit;
  kit::Call(ctx, base, UnitScheduler::Remove_address, UnitScheduler::kAddress, unit);
  kit::CallVirtual(ctx, base, unit, ScheduledUnit::kSlotDetach);
}

}  // namespace

KIT_GUEST_DEFINE_DESTRUCTOR(UnitObject) {
  const uint32_t object = ctx.r3.u32;
  StoreU32(base, object, O::kVtableAddress);
  StoreU32(base, object + O::kSecondBase, O::kSecondVtableAddress);
  LeaveScheduler(ctx, base, object);
  kit::Call(ctx, base, ScheduledUnit::Destruct_address, object + O::kUnit);
  kit::Call(ctx, base, SpatialObject::Destruct_address, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(UnitObject::DeletingDestructor) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flag = ctx.r4.u32;
  kit::Call(ctx, base, O::Destruct_address, object);
  if (flag & 1) kit::Call(ctx, base, Heap::Free_address, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(UnitObject::DeletingDestructorSecond) {
  const uint32_t object = ctx.r3.u32 - O::kSecondBase;
  ctx.r3.u64 = kit::Call(ctx, base, O::DeletingDestructor_address, object, ctx.r4.u32);
}

KIT_GUEST_DEFINE(UnitObject::Deactivate) {
  const uint32_t object = ctx.r3.u32;
  LeaveScheduler(ctx, base, object);
  kit::Call(ctx, base, SpatialObject::Deactivate_address, object);
}

KIT_GUEST_DEFINE(UnitObject::ApplyParameters) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  const uint32_t unit = object + O::kUnit;
  const auto real = [&](uint32_t offset) { return static_cast<double>(LoadF32(base, record + offset)); };
  const auto flag = [&](uint32_t offset) { return static_cast<uint32_t>(LoadU32(base, record + offset) != 0); };
  kit::Call(ctx, base, ScheduledUnit::SetParameterA_address, unit, real(4));
  kit::Call(ctx, base, ScheduledUnit::SetParameterB_address, unit, real(8));
  kit::Call(ctx, base, ScheduledUnit::SetParameterC_address, unit, real(12));
  kit::Call(ctx, base, ScheduledUnit::SetParameterD_address, unit, real(16));
  kit::Call(ctx, base, ScheduledUnit::SetFlag400_address, unit, flag(20));
  kit::Call(ctx, base, ScheduledUnit::SetParameterE_address, unit, real(24));
  StoreU32(base, object + O::kWord848, LoadU32(base, record + 28));
  StoreU32(base, object + O::kWord852, LoadU32(base, record + 32));
  kit::Call(ctx, base, ScheduledUnit::SetOptionA_address, unit, flag(36));
  const uint32_t flags = LoadU32(base, object + O::kUnitFlags);
  StoreU32(base, object + O::kUnitFlags, flag(40) ? flags | 0x100 : flags & ~0x100u);
  kit::Call(ctx, base, ScheduledUnit::SetOptionB_address, unit, flag(44));
  kit::Call(ctx, base, ScheduledUnit::SetOptionC_address, unit, flag(48));
  kit::Call(ctx, base, ScheduledUnit::SetOptionD_address, unit, flag(52));
  const float value = LoadF32(base, record + 56);
  const float low = LoadF32(base, O::kClampLowAddress);
  const float high = LoadF32(base, O::kClampHighAddress);
  kit::StoreF32(base, object + O::kClamped, value < low ? low : value > high ? high : value);
  if (kit::LoadU8(base, object + O::kIntegerEnabled) != 0) {
    kit::Call(ctx, base, ScheduledUnit::SetInteger_address, object + O::kIntegerRecord, LoadU32(base, record + 68));
  }
}

KIT_GUEST_DEFINE(UnitObject::SpatialUpdate) {
  const uint32_t object = ctx.r3.u32;
  kit::Call(ctx, base, SpatialObject::PrepareLinkedDraw_address, object);
  kit::Call(ctx, base, ScheduledUnit::SpatialStep_address, object + O::kUnit);
}

KIT_GUEST_DEFINE(UnitObject::ForwardUpdate) {
  const auto [object, word, second] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const double value = ctx.f1.f64;
  kit::CallVirtual(ctx, base, object, 13, word);
  ctx.r5.u64 = second;
  ctx.f1.f64 = value;
  kit::Call(ctx, base, EmptyCallback_address);
}

namespace {

// The unit takes the object's place in r3; every other register goes on unchanged.
void ForwardToUnit(kit::PPCContext& ctx, uint8_t* base, uint32_t offset, uint32_t target) {
  ctx.r3.u64 = ctx.r3.u32 + offset;
  kit::detail::Resolve(base, target)(ctx, base);
}

}  // namespace

KIT_GUEST_DEFINE(UnitObject::UnitOperation) { ForwardToUnit(ctx, base, O::kUnit, ScheduledUnit::OperationA_address); }
KIT_GUEST_DEFINE(UnitObject::UnitOperation2) { ForwardToUnit(ctx, base, O::kUnit, ScheduledUnit::OperationB_address); }

KIT_GUEST_DEFINE(UnitHolder::SetFlag2) { ForwardToUnit(ctx, base, UnitHolder::kUnit, ScheduledUnit::SetFlag2_address); }
KIT_GUEST_DEFINE(UnitHolder::GetFlag2) { ctx.r3.u64 = (LoadU32(base, ctx.r3.u32 + UnitHolder::kUnitFlags) >> 1) & 1; }

}  // namespace veskara::guest
