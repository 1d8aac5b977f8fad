// A unit object made from a source object: the source's resource produces the object, a new
// unit object scheduled with the source is attached beneath it, and the produced object comes
// back.
#include "async_requests/scheduled_unit.h"
#include "engine_objects/class_info.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "scene_objects/scene_object.h"
#include "units/unit_object.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(UnitObject::Instantiate) {
  using U = UnitObject;
  const auto [out, source, id, argument, name] = kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  kit::StoreU32(base, out, 0);
  const uint32_t template_record = kit::LoadU32(base, source + U::kSourceTemplate);
  if (template_record == 0) {
    ctx.r3.u64 = out;
    return;
  }
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t resource_slot = frame.Local(0), made_slot = frame.Local(4), unit_slot = frame.Local(8);
  for (const uint32_t slot : {resource_slot, made_slot, unit_slot}) kit::StoreU32(base, slot, 0);
  const uint32_t resource = kit::LoadU32(base, template_record + U::kTemplateResource);
  kit::StoreU32(base, resource_slot, resource);
  if (resource != 0) {
    AddRef(base, resource);
    kit::Call(ctx, base, kit::VirtualFunction(base, resource, U::kSlotProduce), made_slot, resource, 0xFFFFFFFFu, 0u, 0u);
  }
  const uint32_t made = kit::LoadU32(base, made_slot);
  const uint32_t unit = kit::CallU32(ctx, base, ClassInfo::CreateInstance_address, source, U::kClassInfoAddress, argument);
  kit::StoreU32(base, unit_slot, unit);
  if (unit != 0) AddRef(base, unit);
  // Without either object there is nothing to attach: the caller gets none.
  if (made != 0 && unit != 0) {
    kit::Call(ctx, base, U::Schedule_address, unit, source);
    kit::Call(ctx, base, ManagedObject::SetSource_address, unit, source);
    kit::CallVirtual(ctx, base, unit, EngineObject::kSlotSetName, EngineObject::kNoHash, U::kInstanceNameAddress, 0u);
    kit::Call(ctx, base, ScheduledUnit::SetSource_address, unit + U::kUnit, made_slot);
    kit::CallVirtual(ctx, base, made, EngineObject::kSlotSetName, id, name, 0u);
    kit::Call(ctx, base, SceneObject::AppendChildRef_address, made, unit_slot);
    kit::Call(ctx, base, ViewEntryForwardShifted_address, made, unit_slot, 0u, 0xFFFFFFFFu);
    kit::StoreU32(base, out, made);
    AddRef(base, made);
  }
  for (const uint32_t slot : {unit_slot, made_slot, resource_slot}) ReleaseSlot(ctx, base, slot);
  ctx.r3.u64 = out;
}

}  // namespace veskara::guest
