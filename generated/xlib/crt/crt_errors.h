#pragma once
// The C runtime's error numbers and its handling of invalid parameters.
//
// The console's secure routines do not stop the program on a bad argument: they set the
// thread's error number, call the invalid-parameter handler (none is installed, so it raises
// trap 22, which the trap handler logs) and return an error with an empty result.

#include <cstdint>

#include "kit/ppc/context.h"

namespace veskara::guest::crt {

inline constexpr int32_t kEinval = 22;
inline constexpr int32_t kErange = 34;

// The calling thread's C runtime error number (errno).
int32_t& ErrorNumber();

// Sets the error number and raises the invalid-parameter trap. Returns the error number.
int32_t ReportInvalidParameter(kit::PPCContext& ctx, uint8_t* base, int32_t error);

}  // namespace veskara::guest::crt
