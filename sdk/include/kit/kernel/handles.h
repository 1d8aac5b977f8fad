#pragma once
// The kernel's handle table: the handles the game holds for its events, semaphores and mutants.

#include <cstdint>
#include <memory>

#include "kit/kernel/dispatcher.h"

namespace kit::kernel {

// A new handle for the object (never 0 and never -1), or 0 when the table is full.
uint32_t InsertHandle(std::shared_ptr<DispatcherObject> object);
// The object behind a handle, or null for a handle that is not open.
std::shared_ptr<DispatcherObject> LookupHandle(uint32_t handle);
// Closes a handle; false when it was not open. The object lives on while a wait holds it.
bool CloseHandle(uint32_t handle);

}  // namespace kit::kernel
