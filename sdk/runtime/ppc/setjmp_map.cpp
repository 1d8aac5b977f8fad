#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "kit/ppc/support.h"

namespace {
// One map per host thread: guest jump-buffer address -> host jump buffer.
struct HostJumpBuffer {
  std::jmp_buf buffer;
};
thread_local std::unordered_map<uint32_t, std::unique_ptr<HostJumpBuffer>> t_setjmp_map;
}  // namespace

namespace kit {
std::jmp_buf& GuestSetjmpBuffer(uint32_t guest_buffer) {
  auto& entry = t_setjmp_map[guest_buffer];
  if (!entry) entry = std::make_unique<HostJumpBuffer>();  // value-initialised: zero-filled
  return entry->buffer;
}
}  // namespace kit

void ppc_longjmp(uint32_t guest_buffer, int value) {
  auto it = t_setjmp_map.find(guest_buffer);
  if (it == t_setjmp_map.end()) std::abort();
  std::longjmp(it->second->buffer, value);
}
