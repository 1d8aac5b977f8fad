#pragma once
// The "kernel" log category, shared by the kernel's services; log through KIT_LOG.

#include <spdlog/logger.h>

#include "kit/logging.h"

namespace kit::kernel {

inline spdlog::logger* KernelLog() {
  static spdlog::logger* const log = RegisterLogCategory("kernel");
  return log;
}

}  // namespace kit::kernel
