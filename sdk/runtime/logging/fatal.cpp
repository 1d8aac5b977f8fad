#include "kit/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/logging.h"

namespace kit {

void Fatal(std::string_view text) {
  if (spdlog::logger* log = RegisterLogCategory("core")) {
    log->critical("{}", text);
  }
  FlushLogging();
  std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace kit
