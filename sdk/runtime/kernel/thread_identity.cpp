#include "kit/kernel/thread_identity.h"

#include <atomic>

#include "kit/memory.h"
#include "kit/thread.h"

namespace kit::kernel {

uint32_t CurrentThreadIdentity() {
  if (const PPCContext* ctx = thread::CurrentContext(); ctx && ctx->r13.u32 != 0) {
    return ctx->r13.u32;
  }
  static std::atomic<uint32_t> next_token{1};
  thread_local const uint32_t token =
      next_token.fetch_add(1, std::memory_order_relaxed) % (memory::kNullPageSize - 1) + 1;
  return token;
}

}  // namespace kit::kernel
