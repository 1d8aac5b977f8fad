#include <string_view>

#include "kit/logging.h"
#include "kit/memory.h"
#include "kit/ppc/support.h"

void ppc_trap(kit::PPCContext& ctx, uint8_t* base, uint16_t code) {
  static spdlog::logger* const log = kit::RegisterLogCategory("cpu");
  switch (code) {
    case 0:
    case 22:
      if (log->should_log(spdlog::level::warn)) log->warn("tw/td trap hit (type {})", code);
      break;
    case 20:
    case 26:
      if (log->should_log(spdlog::level::debug)) {
        const auto* text = reinterpret_cast<const char*>(kit::memory::HostAddress(base, ctx.r3.u32));
        log->debug("(service trap) {}", std::string_view(text, ctx.r4.u32 & 0xFFFF));
      }
      break;
    case 25:
      break;
    default:
      if (log->should_log(spdlog::level::warn)) log->warn("Unknown trap type {}", code);
      break;
  }
}
