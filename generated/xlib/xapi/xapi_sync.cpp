// Events, semaphores, waits and handle closing over the kernel's exports.
#include "kit/kernel/status.h"
#include "kit/kernel/sync_exports.h"
#include "veskara_pch.h"
#include "xlib/xapi/xapi.h"

namespace veskara::guest {
namespace {

constexpr uint32_t kNotificationEvent = 0;
constexpr uint32_t kSynchronizationEvent = 1;
constexpr uint32_t kUserMode = 1;

bool Succeeded(uint64_t status) { return static_cast<uint32_t>(status) < 0x80000000u; }

// Runs a creation export with a guest local for the new handle; returns the handle or 0.
template <typename... Args>
uint32_t CreateObject(kit::PPCContext& ctx, uint8_t* base, kit::PPCFunc* create, Args... args) {
  kit::GuestFrame frame(ctx, base, 8);
  const uint32_t handle = frame.Local(0);
  kit::StoreU32(base, handle, 0);
  const uint64_t status = kit::CallHost(ctx, base, create, handle, 0u, args...);
  return Succeeded(status) ? kit::LoadU32(base, handle) : 0;
}

}  // namespace

KIT_GUEST_DEFINE(Xapi::CreateEvent) {
  const uint32_t type = ctx.r4.u32 != 0 ? kNotificationEvent : kSynchronizationEvent;
  const uint32_t signalled = ctx.r5.u32 != 0 ? 1 : 0;
  ctx.r3.u64 = CreateObject(ctx, base, &kit::kernel::NtCreateEvent, type, signalled);
}

KIT_GUEST_DEFINE(Xapi::SetEvent) {
  ctx.r3.u64 = Succeeded(kit::CallHost(ctx, base, &kit::kernel::NtSetEvent, ctx.r3.u32, 0u));
}

KIT_GUEST_DEFINE(Xapi::ResetEvent) {
  ctx.r3.u64 = Succeeded(kit::CallHost(ctx, base, &kit::kernel::NtClearEvent, ctx.r3.u32));
}

KIT_GUEST_DEFINE(Xapi::CreateSemaphore) {
  const uint32_t initial = ctx.r4.u32;
  const uint32_t maximum = ctx.r5.u32;
  ctx.r3.u64 = CreateObject(ctx, base, &kit::kernel::NtCreateSemaphore, initial, maximum);
}

void Xapi::ReleaseSemaphore(kit::PPCContext& ctx, uint8_t* base) {
  const auto [handle, count, previous] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  ctx.r3.u64 = Succeeded(
      kit::CallHost(ctx, base, &kit::kernel::NtReleaseSemaphore, handle, count, previous));
}

KIT_GUEST_DEFINE(Xapi::WaitForSingleObject) {
  const uint32_t handle = ctx.r3.u32;
  const uint32_t milliseconds = ctx.r4.u32;
  kit::GuestFrame frame(ctx, base, 8);
  uint32_t timeout = 0;  // no time-out: wait for ever
  if (milliseconds != kInfinite) {
    timeout = frame.Local(0);
    kit::StoreU64(base, timeout, static_cast<uint64_t>(-int64_t{milliseconds} * 10'000));
  }
  const uint64_t status = kit::CallHost(ctx, base, &kit::kernel::NtWaitForSingleObjectEx, handle,
                                        kUserMode, 0u, timeout);
  ctx.r3.u64 = Succeeded(status) ? static_cast<uint32_t>(status) : kWaitFailed;
}

KIT_GUEST_DEFINE(Xapi::CloseHandle) {
  ctx.r3.u64 = Succeeded(kit::CallHost(ctx, base, &kit::kernel::NtClose, ctx.r3.u32));
}

}  // namespace veskara::guest
