#pragma once
// Holds a console critical section of a guest record for the lifetime of a scope (released also
// when unwinding).

#include <cstdint>

#include "kit/kernel/critical_section.h"
#include "kit/ppc/guest.h"

namespace veskara::guest {

class GuestLock {
 public:
  GuestLock(kit::PPCContext& ctx, uint8_t* base, uint32_t section)
      : ctx_(ctx), base_(base), section_(section) {
    kit::CallHost(ctx_, base_, &kit::kernel::RtlEnterCriticalSection, section_);
  }
  ~GuestLock() { kit::CallHost(ctx_, base_, &kit::kernel::RtlLeaveCriticalSection, section_); }
  GuestLock(const GuestLock&) = delete;
  GuestLock& operator=(const GuestLock&) = delete;

 private:
  kit::PPCContext& ctx_;
  uint8_t* base_;
  uint32_t section_;
};

}  // namespace veskara::guest
