// Smaller resource routines: removing one dependency, the pooled creator, a two-form callback
// record, the vector copied from a source object, and the stop step.
#include <cstring>

#include "async_requests/async_requests.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "heap/chunk_pool.h"
#include "lists/owned_arrays.h"
#include "managers/resource.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::LoadU32;
using kit::StoreU32;

void ConstructResource(kit::PPCContext& ctx, uint8_t* base, uint32_t resource) {
  kit::Call(ctx, base, DataBlockObject::Construct_address, resource);
  StoreU32(base, resource + Resource::kDependencies, 0);
  StoreU32(base, resource + Resource::kLoadedData, 0);
  kit::StoreU8(base, resource + Resource::kMoved, 0);
  StoreU32(base, resource, Resource::kVtableAddress);
}

}  // namespace

KIT_GUEST_DEFINE(Resource::RemoveDependency) {
  const uint32_t resource = ctx.r3.u32;
  const uint32_t key = ctx.r4.u32;
  ctx.r3.u64 = 0;
  if (resource == 0) return;
  const uint32_t loaded = LoadU32(base, resource + Resource::kLoadedData);
  const uint32_t table = LoadU32(base, resource + Resource::kDependencies);
  if (loaded == 0 || table == 0) return;
  const uint32_t count = LoadU32(base, table + PtrArray::kCount);
  const uint32_t data = LoadU32(base, table + PtrArray::kData);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = LoadU32(base, data + 4 * i);
    if (LoadU32(base, record + EngineObject::kHash) != key) continue;
    kit::Call(ctx, base, LoadedData::ReleaseKey_address, loaded, key);
    std::memmove(kit::HostAddress(base, data + 4 * i), kit::HostAddress(base, data + 4 * (i + 1)), 4 * (count - i - 1));
    StoreU32(base, table + PtrArray::kCount, count - 1);
    ctx.r3.u64 = kit::CallVirtual(ctx, base, record, DependencyRecord::kSlotDestroy, 1u);
    return;
  }
}

KIT_GUEST_DEFINE(Resource::PoolNewOrDelete) {
  static constexpr PooledClass kPool{Resource::kPoolGuard, Resource::kPool, 8, ChunkPool72::AllocElement_address,
                                     ChunkPool72::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructResource);
}

KIT_GUEST_DEFINE(Callback::Invoke) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t argument = ctx.r4.u32;
  const uint32_t second = ctx.r5.u32;
  if (const uint32_t function = LoadU32(base, record + Callback::kFunctionA)) {
    kit::Call(ctx, base, function, LoadU32(base, record + Callback::kTargetA) + argument, second);
  } else if (const uint32_t function_b = LoadU32(base, record + Callback::kFunctionB)) {
    kit::Call(ctx, base, function_b, argument + LoadU32(base, record + Callback::kOffsetB),
              LoadU32(base, record + Callback::kBoundB));
  }
}

KIT_GUEST_DEFINE(Callback::IsEmpty) {
  const uint32_t record = ctx.r3.u32;
  ctx.r3.u64 = LoadU32(base, record + Callback::kFunctionA) == 0 && LoadU32(base, record + Callback::kFunctionB) == 0;
}

KIT_GUEST_DEFINE(CopyVectorFromSource) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t source = LoadU32(base, ctx.r4.u32 + Resource::kLoadedData);
  AddRef(base, source);
  std::memcpy(kit::HostAddress(base, out), kit::HostAddress(base, source + Resource::kSourceVector), 16);
  ReleaseRef(ctx, base, source);
}

KIT_GUEST_DEFINE(StopResourceObject) {
  const uint32_t object = ctx.r3.u32;
  kit::CallVirtual(ctx, base, object, Resource::kSlotStop, 0u);
  kit::CallVirtual(ctx, base, object, Resource::kSlotAfterStop);
}

}  // namespace veskara::guest
