#pragma once
// The storage base class of the save storage and its listener base (the listeners join the
// profile manager's list: engine_base/profile_manager.h).

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct StorageBase {
  static constexpr uint32_t kVtableAddress = 0x82010D88;
  KIT_GUEST_CONSTRUCTOR(0x8234BB50);  // (object)
};

struct StorageListenerBase {
  KIT_GUEST_DESTRUCTOR(0x8234BBF0);  // (object)
};


}  // namespace veskara::guest
