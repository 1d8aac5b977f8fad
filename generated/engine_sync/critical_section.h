#pragma once
// The console critical sections the engine guards its records with. The kernel serves them;
// translated code only calls them. A record is 28 bytes of guest memory owned by the object that
// embeds it; it is recursive, and an enter waits without time-out until the owner leaves.

#include <cstdint>

#include "kit/kernel/critical_section.h"
#include "kit/ppc/guest.h"

namespace veskara::guest {

struct CriticalSection {
  static constexpr uint32_t kSize = 28;
};

inline void InitializeCriticalSection(kit::PPCContext& ctx, uint8_t* base, uint32_t record) {
  kit::CallHost(ctx, base, &kit::kernel::RtlInitializeCriticalSection, record);
}

inline void InitializeCriticalSectionAndSpinCount(kit::PPCContext& ctx, uint8_t* base,
                                                  uint32_t record, uint32_t spin_count) {
  kit::CallHost(ctx, base, &kit::kernel::RtlInitializeCriticalSectionAndSpinCount, record,
                spin_count);
}

inline void EnterCriticalSection(kit::PPCContext& ctx, uint8_t* base, uint32_t record) {
  kit::CallHost(ctx, base, &kit::kernel::RtlEnterCriticalSection, record);
}

inline void LeaveCriticalSection(kit::PPCContext& ctx, uint8_t* base, uint32_t record) {
  kit::CallHost(ctx, base, &kit::kernel::RtlLeaveCriticalSection, record);
}

// Holds a critical section for a scope; leaves it also when unwinding. The leave keeps r3 and
// f1, so a function may store its result before its scope ends.
class CriticalSectionScope {
 public:
  CriticalSectionScope(kit::PPCContext& ctx, uint8_t* base, uint32_t record)
      : ctx_(ctx), base_(base), record_(record) {
    EnterCriticalSection(ctx_, base_, record_);
  }
  ~CriticalSectionScope() {
    const auto r3 = ctx_.r3;
    const auto f1 = ctx_.f1;
    LeaveCriticalSection(ctx_, base_, record_);
    ctx_.r3 = r3;
    ctx_.f1 = f1;
  }
  CriticalSectionScope(const CriticalSectionScope&) = delete;
  CriticalSectionScope& operator=(const CriticalSectionScope&) = delete;

 private:
  kit::PPCContext& ctx_;
  uint8_t* base_;
  uint32_t record_;
};

}  // namespace veskara::guest
