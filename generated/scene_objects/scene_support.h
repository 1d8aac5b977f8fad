#pragma once
// Small steps the scene-object routines share: reading and writing the state and flags words
// with their handle-table mirrors, and raising a script event.

#include <cstdint>

#include "engine_objects/engine_object.h"
#include "kit/ppc/guest.h"
#include "scene_objects/scene_object.h"
#include "script_glue/script_binding.h"

namespace veskara::guest::scene {

inline uint32_t Word(const uint8_t* base, uint32_t object, uint32_t offset) {
  return kit::LoadU32(base, object + offset);
}
inline uint32_t State(const uint8_t* base, uint32_t object) {
  return Word(base, object, SceneObject::kState);
}
inline uint32_t Flags(const uint8_t* base, uint32_t object) {
  return Word(base, object, SceneObject::kFlags);
}

// The object's handle-table entry, 0 when it has no handle.
inline uint32_t HandleEntry(const uint8_t* base, uint32_t object) {
  const uint32_t index = Word(base, object, SceneObject::kHandle) & EngineObject::kHandleIndexMask;
  if (index == 0) return 0;
  return EngineObject::kHandleTableBase.Get(base) + EngineObject::kHandleEntrySize * index;
}

// Writes the state word and its mirror.
inline void SetState(uint8_t* base, uint32_t object, uint32_t state) {
  kit::StoreU32(base, object + SceneObject::kState, state);
  if (const uint32_t entry = HandleEntry(base, object)) {
    kit::StoreU32(base, entry + EngineObject::kHandleEntryState, state);
  }
}
inline void SetStateBits(uint8_t* base, uint32_t object, uint32_t bits) {
  SetState(base, object, State(base, object) | bits);
}
inline void ClearStateBits(uint8_t* base, uint32_t object, uint32_t bits) {
  SetState(base, object, State(base, object) & ~bits);
}

// Writes the flags word and its mirror.
inline void SetFlags(uint8_t* base, uint32_t object, uint32_t flags) {
  kit::StoreU32(base, object + SceneObject::kFlags, flags);
  if (const uint32_t entry = HandleEntry(base, object)) {
    kit::StoreU32(base, entry + EngineObject::kHandleEntryFlags, flags);
  }
}

// Raises a script event: when the object has a binding whose slot for the event is set.
inline void RaiseEvent(kit::PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t event) {
  const uint32_t binding = Word(base, object, SceneObject::kScriptBinding);
  if (binding == 0 || kit::LoadU32(base, binding + ScriptBinding::kSlots + 4 * event) == 0) return;
  kit::Call(ctx, base, ScriptCallSlotFunction_address, binding, event, object);
}

// The object's children, first to last, each read before the visit of the one before runs
// (the next sibling is read after the visit).
template <typename Visit>
inline void ForEachChild(const uint8_t* base, uint32_t object, Visit visit) {
  for (uint32_t child = Word(base, object, SceneObject::kFirstChild); child != 0;) {
    visit(child);
    child = Word(base, child, SceneObject::kNextSibling);
  }
}

// out = left x right for 4x4 single-precision matrices of four rows: element (i, j) is row i
// of the left dotted with column j of the right, summed in order. `out` may be either factor.
inline void MultiplyMatrices(uint8_t* base, uint32_t out, uint32_t left, uint32_t right) {
  float product[16];
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (uint32_t k = 0; k < 4; ++k) {
        sum = sum + kit::LoadF32(base, left + 16 * i + 4 * k) * kit::LoadF32(base, right + 16 * k + 4 * j);
      }
      product[4 * i + j] = sum;
    }
  }
  for (uint32_t e = 0; e < 16; ++e) kit::StoreF32(base, out + 4 * e, product[e]);
}

}  // namespace veskara::guest::scene
