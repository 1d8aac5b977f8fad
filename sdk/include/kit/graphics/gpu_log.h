#pragma once
// The "gpu" log category of the kit's graphics code.

#include "kit/logging.h"

namespace kit::graphics {

inline spdlog::logger* GpuLogger() {
  static spdlog::logger* const logger = ::kit::RegisterLogCategory("gpu");
  return logger;
}

}  // namespace kit::graphics
