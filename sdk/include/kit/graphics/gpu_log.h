#pragma once
// The "gpu" log category of the kit's graphics code.

#include "kit/logging.h"

namespace kit::graphics {

// Appended to messages about guest behaviour nobody has seen yet.
inline constexpr char kReportRequest[] = " Report the game to the port's developers.";

inline spdlog::logger* GpuLogger() {
  static spdlog::logger* const logger = ::kit::RegisterLogCategory("gpu");
  return logger;
}

}  // namespace kit::graphics
