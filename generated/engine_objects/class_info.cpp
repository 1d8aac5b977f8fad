#include "engine_objects/class_info.h"

#include "engine_objects/engine_object.h"
#include "managers/manager.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

uint32_t TypeOf(const uint8_t* base, uint32_t info) { return kit::LoadU32(base, info + ClassInfo::kTypeDescriptor); }

// True when the class's type chain (the class itself included) reaches the base class's type.
bool DerivesFrom(const uint8_t* base, uint32_t info, uint32_t base_info) {
  const uint32_t target = TypeOf(base, base_info);
  for (uint32_t type = TypeOf(base, info); type != 0; type = kit::LoadU32(base, type + ClassInfo::kTypeParent)) {
    if (type == target) return true;
  }
  return false;
}

void ReportMismatch(kit::PPCContext& ctx, uint8_t* base, uint32_t info, uint32_t base_info) {
  kit::Call(ctx, base, EmptyCallback_address, ClassInfo::kReportLevel, ClassInfo::kMismatchFormatAddress,
            kit::LoadU32(base, TypeOf(base, info) + ClassInfo::kTypeName),
            kit::LoadU32(base, TypeOf(base, base_info) + ClassInfo::kTypeName));
}

}  // namespace

KIT_GUEST_DEFINE(ClassInfo::CreateInstance) {
  const auto [maker, base_info, requested] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  uint32_t chosen = 0;
  if (requested != 0) {
    if (DerivesFrom(base, requested, base_info)) {
      chosen = requested;
    } else {
      ReportMismatch(ctx, base, requested, base_info);
    }
  }
  if (chosen == 0) {
    chosen = base_info;
    if (kit::CallVirtual(ctx, base, maker, EngineObject::kSlotMadeClassInfo) != 0) {
      const uint32_t made = kit::CallVirtualU32(ctx, base, maker, EngineObject::kSlotMadeClassInfo);
      if (DerivesFrom(base, made, base_info)) {
        chosen = made;
      } else {
        ReportMismatch(ctx, base, made, base_info);
      }
    }
  }
  const uint32_t object = kit::CallU32(ctx, base, kit::LoadU32(base, chosen + ClassInfo::kClassFunction), 0u);
  if (object != 0) {
    kit::StoreU32(base, object + EngineObject::kFlags,
                  kit::LoadU32(base, object + EngineObject::kFlags) | EngineObject::kFlagFromClass);
  }
  ctx.r3.u64 = object;
}

}  // namespace veskara::guest
