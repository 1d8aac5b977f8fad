#include "kit/kernel/thread_identity.h"

#include <atomic>

#include "kit/memory.h"

namespace kit::kernel {

uint32_t HostThreadToken() {
  static std::atomic<uint32_t> next_token{1};
  thread_local const uint32_t token =
      next_token.fetch_add(1, std::memory_order_relaxed) % (memory::kNullPageSize - 1) + 1;
  return token;
}

}  // namespace kit::kernel
