#include "app_loop/object_by_id.h"

#include <array>

#include "engine_objects/class_info.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/ref_counting.h"
#include "managers/manager.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

// The class records of the categories, by category number (categories 5 and 6 share one).
constexpr std::array<uint32_t, ObjectIds::kCategories> MakeCategoryTable() {
  std::array<uint32_t, ObjectIds::kCategories> table{};
  const std::pair<uint32_t, uint32_t> entries[] = {
      {2, 0x8255CF1C},  {3, 0x8255CC58},  {4, 0x8255B090},  {5, 0x8255AED0},  {6, 0x8255AED0},
      {7, 0x82558C38},  {8, 0x8255CE4C},  {9, 0x8255CF9C},  {10, 0x8255BAE0}, {13, 0x8255D438},
      {14, 0x82559C64}, {15, 0x8255CBD8}, {16, 0x8255BFF8}, {17, 0x825597A4}, {18, 0x8255BF68},
      {19, 0x8255D070}, {20, 0x82559E14}, {21, 0x8255BB60}, {22, 0x8255CDAC}, {23, 0x8255B6C8},
      {24, 0x8255AEF8}, {25, 0x82559BEC}, {26, 0x8255D3E0}, {28, 0x82559D5C}, {30, 0x8255AF20},
      {31, 0x8255D338}, {45, 0x82558E60},
  };
  for (const auto& [category, record] : entries) table[category] = record;
  return table;
}
constexpr auto kCategoryTable = MakeCategoryTable();

}  // namespace

uint32_t ObjectIds::ClassRecordOfCategory(uint32_t category) {
  return category < kCategoryTable.size() ? kCategoryTable[category] : 0;
}

KIT_GUEST_DEFINE(GetClassForId) {
  ctx.r3.u64 = ObjectIds::ClassRecordOfCategory((ctx.r3.u32 >> ObjectIds::kCategoryShift) & ObjectIds::kCategoryMask);
}

KIT_GUEST_DEFINE(GetManagerForId) {
  const uint32_t record = kit::CallU32(ctx, base, GetClassForId_address, ctx.r3.u32);
  ctx.r3.u64 = record ? kit::LoadU32(base, record + ClassInfo::kManager) : 0;
}

KIT_GUEST_DEFINE(FindOrCreateById) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t id = ctx.r4.u32;
  const bool create = ctx.r5.u8 != 0;
  kit::StoreU32(base, out, 0);
  const uint32_t manager = kit::CallU32(ctx, base, GetManagerForId_address, id);
  if (manager == 0) return;
  {
    kit::GuestFrame frame(ctx, base, 8);
    const uint32_t found = frame.Local(0);
    kit::StoreU32(base, found, 0);
    // The lookup takes the result slot first and the manager second.
    kit::Call(ctx, base, kit::VirtualFunction(base, manager, ObjectIds::kSlotLookupById), found, manager, id);
    // The lookup's reference passes to the caller.
    const uint32_t object = kit::LoadU32(base, found);
    if (object != 0 || !create) {
      kit::StoreU32(base, out, object);
      return;
    }
  }
  const uint32_t record = kit::CallU32(ctx, base, GetClassForId_address, id);
  if (record == 0) return;
  const uint32_t object = kit::CallU32(ctx, base, kit::LoadU32(base, record + ClassInfo::kClassFunction), 0u);
  if (object == 0) return;
  kit::StoreU32(base, object + EngineObject::kFlags,
                kit::LoadU32(base, object + EngineObject::kFlags) | EngineObject::kFlagFromClass);
  kit::CallVirtual(ctx, base, object, ObjectIds::kSlotSetName, id, ObjectIds::kCreatedNameAddress, 0u);
  kit::Call(ctx, base, Manager::Add_address, manager, object);
  kit::StoreU32(base, out, object);
  AddRef(base, object);
}

}  // namespace veskara::guest
