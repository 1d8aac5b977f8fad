#include "scene_draw/handle_table_iterator.h"

#include "engine_objects/engine_object.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(HandleTableIterator::Init) {
  const uint32_t iterator = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  const uint32_t table = EngineObject::kHandleTableBase.Get(base);
  const uint32_t index = kit::LoadU32(base, object + EngineObject::kHandle) & EngineObject::kHandleIndexMask;
  uint32_t current = table;
  uint32_t end = table;
  if (index != 0) {
    current = table + EngineObject::kHandleEntrySize * index;
    end = current + ((kit::LoadU32(base, current) * 2) & ~0xFu);
  }
  kit::StoreU32(base, iterator + HandleTableIterator::kCurrent, current);
  kit::StoreU32(base, iterator + HandleTableIterator::kEnd, end);
  kit::StoreU32(base, iterator + HandleTableIterator::kTop, 0xFFFFFFFF);
}

KIT_GUEST_DEFINE(HandleTableSubtreeRange) {
  const uint32_t range = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  const uint32_t table = EngineObject::kHandleTableBase.Get(base);
  const uint32_t index = kit::LoadU32(base, object + EngineObject::kHandle) & EngineObject::kHandleIndexMask;
  const uint32_t begin = table + EngineObject::kHandleEntrySize * index;
  const uint32_t end = index == 0 ? begin : begin + ((kit::LoadU32(base, begin) * 2) & ~0xFu);
  kit::StoreU32(base, range, begin);
  kit::StoreU32(base, range + 4, end);
}

}  // namespace veskara::guest
