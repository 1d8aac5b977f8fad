#include "kit/kernel/debug_output.h"

#include <algorithm>

#include "kit/guest_format.h"

#include "kernel_log.h"
#include "kit/kernel/status.h"
#include "kit/memory.h"

namespace kit::kernel {
namespace {

// A guest text longer than this is cut off (a missing terminator must not run through memory).
constexpr uint32_t kLongestGuestText = 64 * 1024;

std::string ReadGuestText(const uint8_t* base, uint32_t address) {
  std::string text;
  for (uint32_t i = 0; i < kLongestGuestText; ++i) {
    const char c = static_cast<char>(memory::Load<uint8_t>(base, address + i));
    if (c == '\0') break;
    text.push_back(c);
  }
  return text;
}

}  // namespace

void DebugOutput(std::string_view text) {
  // Strip the line ends the game's texts carry: the log adds its own.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  KIT_LOG(KernelLog(), spdlog::level::debug, "{}", text);
}

std::string FormatGuestText(const uint8_t* base, uint32_t format, GuestVaList& arguments) {
  // Measure first, then format into a buffer of that size: the engine counts what it produces.
  GuestVaList measuring = arguments;
  FormatOutput counter(nullptr, 0);
  uint32_t error_at = 0;
  const bool complete = kit::FormatGuestText(base, format, measuring, counter, &error_at);
  const uint64_t length = std::min<uint64_t>(counter.length(), kLongestGuestText);
  std::string out(length, '\0');
  FormatOutput output(out.data(), length);
  kit::FormatGuestText(base, format, arguments, output);
  if (!complete) {
    // A debug line is never lost to a bad conversion: the rest is printed as it stands.
    out += ReadGuestText(base, error_at);
  }
  return out;
}

void DbgPrint(PPCContext& ctx, uint8_t* base) {
  GuestVaList arguments(base, VaStart(ctx, base, 1));
  DebugOutput(FormatGuestText(base, ctx.r3.u32, arguments));
  ctx.r3.u64 = kStatusSuccess;
}

}  // namespace kit::kernel
