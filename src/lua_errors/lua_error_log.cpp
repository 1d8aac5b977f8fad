#include "lua_errors/lua_error_log.h"

#include <algorithm>
#include <atomic>

#include "kit/ppc/guest.h"
#include "patch_support/patch_support.h"

namespace veskara {
namespace {

// The console build's Lua 5.1 layout.
constexpr uint32_t kStateTop = 8;
constexpr uint32_t kStateStack = 32;
constexpr uint32_t kSlotSize = 16;
constexpr uint32_t kSlotType = 8;
constexpr uint32_t kTypeString = 4;
constexpr uint32_t kStringLength = 12;
constexpr uint32_t kStringChars = 16;
constexpr uint32_t kMessageLimit = 4096;
constexpr uint32_t kLoggedCaughtErrors = 100;

std::atomic<uint32_t> caught_errors{0};

}  // namespace

const char* LuaStatusName(uint32_t status) {
  switch (status) {
    case 2: return "runtime error";
    case 3: return "syntax error";
    case 4: return "out of memory";
    case 5: return "error in the error handler";
    default: return "error";
  }
}

std::string LuaSlotMessage(const uint8_t* base, uint32_t slot) {
  const uint32_t type = kit::LoadU32(base, slot + kSlotType);
  if (type != kTypeString) return "(the error is not a string: Lua type " + std::to_string(type) + ")";
  const uint32_t string = kit::LoadU32(base, slot);
  const uint32_t length = std::min(kit::LoadU32(base, string + kStringLength), kMessageLimit);
  const auto* chars = reinterpret_cast<const char*>(kit::memory::HostAddress(base, string + kStringChars));
  return std::string(chars, length);
}

}  // namespace veskara

using namespace veskara;

extern "C" void VeskaraLuaCaughtErrorHook(kit::PPCRegister* status, kit::PPCRegister* error_value) {
  if (caught_errors.fetch_add(1) >= kLoggedCaughtErrors) return;
  const uint8_t* base = PatchGuestBase();
  if (base == nullptr) return;
  auto* log = kit::CoreLogger();
  if (log == nullptr || !log->should_log(spdlog::level::warn)) return;
  log->warn("[lua] {} caught by the game's protected call (code {}): {}", LuaStatusName(status->u32),
            status->u32, LuaSlotMessage(base, error_value->u32));
}

extern "C" void VeskaraLuaUnhandledErrorHook(kit::PPCRegister* state, kit::PPCRegister* status) {
  const uint8_t* base = PatchGuestBase();
  if (base == nullptr) return;
  const uint32_t top = kit::LoadU32(base, state->u32 + kStateTop);
  const uint32_t stack = kit::LoadU32(base, state->u32 + kStateStack);
  const std::string message = top > stack ? LuaSlotMessage(base, top - kSlotSize) : "(the Lua stack is empty)";
  PatchLog(spdlog::level::err, "[lua] {} that no script catches (code {}), so the game exits: {}",
           LuaStatusName(status->u32), status->u32, message);
}
