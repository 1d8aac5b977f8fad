#include "xlib/crt/crt_errors.h"

#include "veskara_pch.h"

namespace veskara::guest::crt {

namespace {
// The console's invalid-parameter handler, with no handler installed, ends in this trap.
constexpr uint16_t kInvalidParameterTrap = 22;
}  // namespace

int32_t& ErrorNumber() {
  thread_local int32_t error_number = 0;
  return error_number;
}

int32_t ReportInvalidParameter(kit::PPCContext& ctx, uint8_t* base, int32_t error) {
  ErrorNumber() = error;
  ppc_trap(ctx, base, kInvalidParameterTrap);
  return error;
}

}  // namespace veskara::guest::crt
