// The 188-byte scripted scene object's heap factory and its pooled create-or-destroy function.

#include "engine_objects/managed_creators.h"
#include "engine_objects/pooled_class.h"
#include "heap/chunk_pool.h"
#include "object_model/scripted_scene_object.h"
#include "veskara_pch.h"

namespace veskara::guest {

using O = ScriptedSceneObject188;

KIT_GUEST_DEFINE(ScriptedSceneObject188::New) {
  CreateOnHeap(ctx, base, O::kSize, &ConstructThroughTable<O::Construct_address>);
}

KIT_GUEST_DEFINE(ScriptedSceneObject188::PoolCreateOrDestroy) {
  static constexpr PooledClass kPool{O::kPoolGuard, O::kPool, 8, ChunkPool188::Alloc_address, ChunkPool188::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructThroughTable<O::Construct_address>);
}

}  // namespace veskara::guest
