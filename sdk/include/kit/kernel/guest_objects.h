#pragma once
// Dispatcher objects that live in guest memory: a 16-byte dispatcher header that the game set
// up itself (type byte at +0, signal state at +4; a semaphore's limit follows at +16). The
// kernel's pointer-based calls (KeWaitForSingleObject) reach them by address.

#include <cstdint>
#include <memory>

#include "kit/kernel/dispatcher.h"

namespace kit::kernel {

// The host object behind the header at `header`, made on first use. Its state is taken from the
// header each time (the game may have rewritten it) and written back on every change. Events
// and semaphores are supported; other types give kStatusObjectTypeMismatch.
Status GuestDispatcherObject(uint8_t* base, uint32_t header,
                             std::shared_ptr<DispatcherObject>* out);

}  // namespace kit::kernel
