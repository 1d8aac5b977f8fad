// The unit object's construction, its heap and pool creators, and its refresh, which runs the
// positioned object's and then the embedded unit's.
#include "async_requests/scheduled_unit.h"
#include "engine_base/spatial_object.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_creators.h"
#include "engine_objects/pooled_class.h"
#include "units/unit_object.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::LoadU32;
using kit::StoreU32;
using U = UnitObject;

void ConstructUnitObject(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, SpatialObject::Construct_address, object);
  StoreU32(base, object, U::kVtableAddress);
  StoreU32(base, object + U::kSecondBase, U::kSecondVtableAddress);
  kit::Call(ctx, base, ScheduledUnit::Construct_address, object + U::kUnit);
  StoreU32(base, object + U::kWord1152, 0);
  StoreU32(base, object + U::kWord1156, 0);
  StoreU32(base, object + EngineObject::kFlags, LoadU32(base, object + EngineObject::kFlags) | U::kConstructedFlag);
  kit::Call(ctx, base, EngineObject::SyncHandleFlags_address, object);
  StoreU32(base, object + EngineObject::kState, LoadU32(base, object + EngineObject::kState) | U::kConstructedState);
  kit::Call(ctx, base, EngineObject::SyncHandleState_address, object);
  StoreU32(base, object + U::kWord456, LoadU32(base, object + U::kWord456) | U::kConstructedWord456);
  kit::StoreU8(base, object + U::kHasSettings, 0);
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(UnitObject) {
  const uint32_t object = ctx.r3.u32;
  ConstructUnitObject(ctx, base, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(UnitObject::Create) { CreateOnHeap(ctx, base, U::kSize, &ConstructUnitObject); }

KIT_GUEST_DEFINE(UnitObject::PoolNewOrDelete) {
  static constexpr PooledClass kPool{U::kPoolGuard, U::kPool, 8, UnitObjectPool::Alloc_address,
                                     UnitObjectPool::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructUnitObject);
}

KIT_GUEST_DEFINE(UnitObject::Refresh) {
  const uint32_t object = ctx.r3.u32;
  kit::Call(ctx, base, SpatialObject::PrepareDraw_address);  // every argument as it came
  kit::Call(ctx, base, ScheduledUnit::Refresh_address, object + U::kUnit);
}

}  // namespace veskara::guest
