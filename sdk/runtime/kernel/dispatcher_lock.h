#pragma once
// The one lock over every dispatcher object's state and wait queue.

#include <mutex>

namespace kit::kernel {

std::mutex& DispatcherLock();

}  // namespace kit::kernel
