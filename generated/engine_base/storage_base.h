#pragma once
// The storage base class of the save storage, its listener base, the listener list it joins
// and the table of signed-in users.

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

struct ListenerList {
  KIT_GUEST_METHOD(Add, 0x82348AA8);  // (list, listener interface)
};

struct SignInTable {
  static constexpr uint32_t kAddress = 0x82643194;
  KIT_GUEST_METHOD(Refresh, 0x82348A08);  // (table)
};

}  // namespace veskara::guest
