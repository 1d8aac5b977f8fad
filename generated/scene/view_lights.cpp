// The light assignment of a render view's frame: every light of the frame gets a pass record,
// at most one becomes the main light, each is handed the records it reaches, the main light's
// unreached records are noted, lights that need a pass of their own are queued, and the view
// lights add their entries.
#include "engine_objects/ref_counting.h"
#include "lists/owned_arrays.h"
#include "renderer_base/renderer_base.h"
#include "scene/culling_geometry.h"
#include "scene/draw_record.h"
#include "scene/render_view.h"
#include "scene/render_view_lists.h"
#include "scene_effects/scene_lighting.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::LoadU32;
using kit::StoreU32;
using R = RenderView;
using L = SceneLight;
using V = DrawRecordVector;

constexpr uint32_t kNoGroup = 0xFFFFFFFF;

uint32_t List(const uint8_t* base, uint32_t view, uint32_t offset) {
  return view + offset + R::kListStride * R::kFrameListIndex.Get(base);
}

// The masks of a light admit a record: its light mask meets the light's, and the light takes
// every group or one of the record's.
bool MasksAdmit(const uint8_t* base, uint32_t light, uint32_t record) {
  if (LoadU32(base, record + DrawRecord::kRouting) & DrawRecord::kFlagUnlit) return false;
  if ((LoadU32(base, record + DrawRecord::kLightMask) & LoadU32(base, light + L::kLightMask)) == 0) return false;
  const uint32_t groups = LoadU32(base, light + L::kGroupMask);
  return groups == 0 || (groups & kit::LoadU16(base, record + DrawRecord::kExtraBits)) != 0;
}

bool InRange(kit::PPCContext& ctx, uint8_t* base, uint32_t light, uint32_t record, uint32_t& relation) {
  relation = 1;
  if (kit::LoadU8(base, light + L::kHasBounds) == 0) return true;
  relation = kit::CallU32(ctx, base, SphereRelation_address, light + L::kRange, record + DrawRecord::kVector);
  return relation != 0;
}

void AppendIndex(kit::PPCContext& ctx, uint8_t* base, uint32_t list, uint32_t index) {
  const uint32_t count = LoadU32(base, list + PtrArray::kCount);
  if (LoadU32(base, list + PtrArray::kCapacity) < count + 1 && !GrowArrayByStep(ctx, base, list, count + 1, 4)) return;
  StoreU32(base, LoadU32(base, list + PtrArray::kData) + 4 * count, index);
  StoreU32(base, list + PtrArray::kCount, count + 1);
}

void Accept(kit::PPCContext& ctx, uint8_t* base, uint32_t light, uint32_t item) {
  kit::CallVirtual(ctx, base, light, L::kSlotAccept, item);
}

// A flagged entry that a light does not reach.
bool EntryUnreached(const uint8_t* base, uint32_t light, uint32_t entry) {
  const uint32_t object = LoadU32(base, entry + DrawEntry::kObject);
  uint32_t marks = LoadU32(base, object + DrawnObject::kDrawFlags) >> 8;
  if (const uint32_t holder = LoadU32(base, object + L::kObjectMaterialHolder)) {
    if (const uint32_t material = LoadU32(base, holder + L::kHolderMaterial)) {
      marks |= kit::LoadU16(base, material + L::kMaterialMarks);
    }
  }
  if (marks & L::kMarkUnlit) return true;
  if ((LoadU32(base, object + L::kObjectLightMask) & LoadU32(base, light + L::kLightMask)) == 0) return true;
  const uint32_t groups = LoadU32(base, light + L::kGroupMask);
  return groups != 0 && (groups & kit::LoadU16(base, object + L::kObjectGroups)) == 0;
}

void AssignOpaque(kit::PPCContext& ctx, uint8_t* base, uint32_t view, uint32_t light, bool main) {
  const uint32_t flags = LoadU32(base, light + L::kFlags);
  if (flags & L::kFlagSecondOpaqueList) {
    const uint32_t list = List(base, view, R::kExtraList);
    for (uint32_t k = 0; k < LoadU32(base, list + V::kCount); ++k) {
      const uint32_t record = LoadU32(base, list + V::kData) + DrawRecord::kSize * k;
      if (MasksAdmit(base, light, record)) Accept(ctx, base, light, record);
    }
    return;
  }
  const uint32_t list = List(base, view, R::kMainList);
  for (uint32_t k = 0; k < LoadU32(base, list + V::kCount);) {
    const uint32_t record = LoadU32(base, list + V::kData) + DrawRecord::kSize * k;
    uint32_t relation = 0;
    if (!InRange(ctx, base, light, record, relation)) {
      const uint32_t group_end = LoadU32(base, record + DrawRecord::kGroup);
      // Out of range: the rest of the record's group is skipped unless records go one by one.
      const bool skip_group = DrawListSettings::kOrderMainList.Get(base) == 0 && group_end != kNoGroup && group_end > k;
      k = skip_group ? group_end : k + 1;
      continue;
    }
    if (MasksAdmit(base, light, record)) {
      Accept(ctx, base, light, record);
    } else if (main) {
      AppendIndex(ctx, base, view + R::kIndexList3300, k);
    }
    ++k;
  }
}

}  // namespace

KIT_GUEST_DEFINE(RenderView::AssignLights) {
  const uint32_t view = ctx.r3.u32;
  const uint32_t lighting = SceneLighting::kAddress;
  const uint32_t count = kit::CallU32(ctx, base, SceneLighting::LightCount_address, lighting);
  bool main_chosen = false;
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t light_slot = frame.Local(0);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t light = LoadU32(base, kit::CallU32(ctx, base, SceneLighting::LightSlot_address, lighting, i));
    if (light == 0) continue;
    StoreU32(base, light_slot, light);
    AddRef(base, light);
    const uint32_t flags = LoadU32(base, light + L::kFlags);
    const uint32_t pass = kit::CallU32(ctx, base, R::AllocLightPass_address, view);
    if (pass != 0) {
      StoreU32(base, pass + L::kPassRecordWord, LoadU32(base, light + L::kPassWord));
      StoreU32(base, pass + L::kPassRecordFlags, flags);
    }
    const bool main = SceneLighting::kMainLightEnabled.Get(base) != 0 && !main_chosen && (flags & L::kFlagMayBeMain);
    main_chosen = main_chosen || main;
    kit::StoreU8(base, light + L::kMainLight, main ? 1 : 0);
    kit::CallVirtual(ctx, base, light, L::kSlotFillPass, pass, 0u);
    StoreU32(base, light + L::kPassRecord, pass);

    if (!(flags & L::kFlagNoOpaque)) {
      kit::CallVirtual(ctx, base, light, L::kSlotBegin);
      AssignOpaque(ctx, base, view, light, main);
      const uint32_t flagged = List(base, view, R::kSpecialEntries);
      if (DrawListSettings::kRenderMode.Get(base) == 0 && !(LoadU32(base, light + L::kGroupMask) & L::kGroupNoFlagged)) {
        for (uint32_t k = 0; k < LoadU32(base, flagged + V::kCount); ++k) {
          const uint32_t entry = LoadU32(base, flagged + V::kData) + DrawEntry::kSize * k;
          if (!EntryUnreached(base, light, entry)) {
            Accept(ctx, base, light, entry);
          } else if (main) {
            AppendIndex(ctx, base, view + R::kIndexList3316, k);
          }
        }
      }
    }
    const uint32_t blended = List(base, view, R::kFarToNearList);
    for (uint32_t k = 0; k < LoadU32(base, blended + V::kCount); ++k) {
      const uint32_t record = LoadU32(base, blended + V::kData) + DrawRecord::kSize * k;
      uint32_t relation = 0;
      if (!InRange(ctx, base, light, record, relation)) continue;
      if (MasksAdmit(base, light, record)) Accept(ctx, base, light, record);
    }
    const uint32_t finished = kit::CallVirtualU32(ctx, base, light, L::kSlotFinish);
    if (finished == 0 && (LoadU32(base, view + R::kFlags) & R::kFlagPassLights)) {
      kit::Call(ctx, base, SceneLighting::AddPassLight_address, lighting, light_slot);
    }
    ReleaseSlot(ctx, base, light_slot);
  }

  const uint32_t current = LoadU32(base, RendererBase::kAddress + RendererBase::kCurrentView);
  const uint32_t second = List(base, view, R::kExtraList);
  for (uint32_t v = 0; v < 2; ++v) {
    const uint32_t light = LoadU32(base, view + R::kViewLights + 4 * v);
    if (light == 0 || current == 0) continue;
    for (uint32_t k = 0; k < LoadU32(base, second + V::kCount); ++k) {
      const uint32_t record = LoadU32(base, second + V::kData) + DrawRecord::kSize * k;
      const uint32_t object = LoadU32(base, record + DrawRecord::kObject);
      if ((LoadU32(base, record + DrawRecord::kLightMask) & LoadU32(base, light + L::kLightMask)) == 0) continue;
      if (LoadU32(base, object + DrawnObject::kDrawFlags) & DrawnObject::kExcludedFromLights) continue;
      const uint32_t list = List(base, current, R::kLightEntries);
      const uint32_t n = LoadU32(base, list + V::kCount);
      kit::Call(ctx, base, DrawEntryVector::Resize_address, list, n + 1, V::kKeepStep);
      if (LoadU32(base, list + V::kCount) != n + 1) continue;
      const uint32_t entry = LoadU32(base, list + V::kData) + DrawEntry::kSize * n;
      StoreU32(base, entry + DrawEntry::kWord,
               (LoadU32(base, record + DrawRecord::kWord4) & 1) | LoadU32(base, light + L::kPassRecord));
      StoreU32(base, entry + DrawEntry::kObject, object);
    }
  }
}

}  // namespace veskara::guest
