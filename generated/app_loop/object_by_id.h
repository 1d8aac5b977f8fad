#pragma once
// Engine objects named by 32-bit ids whose bits 24 to 29 give a category: each category that
// holds objects has a class record naming its manager and its creator.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ObjectIds {
  static constexpr uint32_t kCategoryShift = 24;
  static constexpr uint32_t kCategoryMask = 0x3F;
  static constexpr uint32_t kCategories = 64;
  // The name the created objects get (the id is their hash).
  static constexpr uint32_t kCreatedNameAddress = 0x8200CE24;
  static constexpr uint32_t kSlotLookupById = 20;
  static constexpr uint32_t kSlotSetName = 9;

  // The class record of a category (0 when it has none).
  static uint32_t ClassRecordOfCategory(uint32_t category);
};

KIT_GUEST_FUNCTION(GetClassForId, 0x823119A8);     // (id) -> class record or 0
KIT_GUEST_FUNCTION(GetManagerForId, 0x82311EF0);   // (id) -> manager or 0
KIT_GUEST_FUNCTION(FindOrCreateById, 0x82312300);  // (out reference slot, id, create byte)

}  // namespace veskara::guest
