#pragma once
// The contact manager's record (its 11x11 pair-creator table and its array of link entries) and
// the batch calls the engine services make on it. Callers elsewhere call the record a renderer
// and these its batch calls.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ContactManager {
  static constexpr uint32_t kAddress = 0x82645E50;
  static constexpr uint32_t kLinkEntryCount = 96624;
  static constexpr uint32_t kLinkEntries = 96628;
  static constexpr uint32_t kBatchTime = 96700;   // f32
  static constexpr uint32_t kBatchIndex = 96704;  // u32

  KIT_GUEST_METHOD(EndBatch, 0x823B0238);               // (record)
  KIT_GUEST_METHOD(RemoveQueuedEntriesOf, 0x823B0678);  // (record, object)
  KIT_GUEST_METHOD(BeginBatch, 0x823B0950);             // (record)
};

}  // namespace veskara::guest
