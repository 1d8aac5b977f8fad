// Physical and virtual memory over the kernel's exports.
#include "kit/kernel/memory.h"
#include "veskara_pch.h"
#include "xlib/xapi/xapi.h"

namespace veskara::guest {
namespace {

// Runs a virtual-memory export on guest words holding the region's address and size; returns
// the address the export left, or 0 when it failed.
template <typename... Args>
uint32_t CallOnRegion(kit::PPCContext& ctx, uint8_t* base, kit::PPCFunc* service, uint32_t address,
                      uint32_t size, Args... args) {
  kit::GuestFrame frame(ctx, base, 8);
  const uint32_t address_word = frame.Local(0);
  const uint32_t size_word = frame.Local(4);
  kit::StoreU32(base, address_word, address);
  kit::StoreU32(base, size_word, size);
  const uint64_t status = kit::CallHost(ctx, base, service, address_word, size_word, args..., 0u);
  return static_cast<uint32_t>(status) == kit::kernel::kStatusSuccess ? kit::LoadU32(base, address_word) : 0;
}

}  // namespace

KIT_GUEST_DEFINE(Xapi::XPhysicalAllocEx) {
  const auto [size, lowest, highest, alignment, protect] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  ctx.r3.u64 = static_cast<uint32_t>(kit::CallHost(ctx, base, &kit::kernel::MmAllocatePhysicalMemoryEx, 0u,
                                                   size, protect, lowest, highest, alignment));
}

KIT_GUEST_DEFINE(Xapi::XPhysicalFree) {
  kit::CallHost(ctx, base, &kit::kernel::MmFreePhysicalMemory, 0u, ctx.r3.u32);
}

KIT_GUEST_DEFINE(Xapi::VirtualAlloc) {
  const auto [address, size, type, protect] = kit::Args<uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  ctx.r3.u64 = CallOnRegion(ctx, base, &kit::kernel::NtAllocateVirtualMemory, address, size, type, protect);
}

KIT_GUEST_DEFINE(Xapi::VirtualFree) {
  const auto [address, size, type] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  ctx.r3.u64 = CallOnRegion(ctx, base, &kit::kernel::NtFreeVirtualMemory, address, size, type) != 0 ? 1 : 0;
}

}  // namespace veskara::guest
