#include <fmt/format.h>

#include "kit/fatal.h"
#include "kit/ppc/guest.h"

namespace kit {
namespace {

thread_local uint32_t t_stack_limit = 0;

uint32_t* AlignedWord(uint8_t* base, uint32_t a) {
  if (a & 3) Fatal(fmt::format("Atomic access to unaligned guest word {:08X}", a));
  return reinterpret_cast<uint32_t*>(HostAddress(base, a));
}

// Applies op to the host-order value of a big-endian guest word atomically; returns the old value.
template <typename Op>
uint32_t AtomicUpdate(uint8_t* base, uint32_t a, Op op) {
  uint32_t* word = AlignedWord(base, a);
  uint32_t raw = __atomic_load_n(word, __ATOMIC_RELAXED);
  for (;;) {
    const uint32_t old_value = __builtin_bswap32(raw);
    const uint32_t desired = __builtin_bswap32(op(old_value));
    if (__atomic_compare_exchange_n(word, &raw, desired, true, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED)) {
      return old_value;
    }
  }
}

}  // namespace

uint32_t AtomicFetchAdd32(uint8_t* base, uint32_t a, int32_t delta) {
  return AtomicUpdate(base, a, [delta](uint32_t v) { return v + static_cast<uint32_t>(delta); });
}
uint32_t AtomicExchange32(uint8_t* base, uint32_t a, uint32_t value) {
  return __builtin_bswap32(
      __atomic_exchange_n(AlignedWord(base, a), __builtin_bswap32(value), __ATOMIC_SEQ_CST));
}
uint32_t AtomicFetchOr32(uint8_t* base, uint32_t a, uint32_t bits) {
  return AtomicUpdate(base, a, [bits](uint32_t v) { return v | bits; });
}
uint32_t AtomicFetchAnd32(uint8_t* base, uint32_t a, uint32_t bits) {
  return AtomicUpdate(base, a, [bits](uint32_t v) { return v & bits; });
}
bool AtomicCompareExchange32(uint8_t* base, uint32_t a, uint32_t expected, uint32_t desired) {
  uint32_t raw_expected = __builtin_bswap32(expected);
  return __atomic_compare_exchange_n(AlignedWord(base, a), &raw_expected,
                                     __builtin_bswap32(desired), false, __ATOMIC_SEQ_CST,
                                     __ATOMIC_SEQ_CST);
}

void SetStackLimit(uint32_t limit) { t_stack_limit = limit; }
uint32_t StackLimit() { return t_stack_limit; }

GuestFrame::GuestFrame(PPCContext& ctx, uint8_t* base, uint32_t locals_size)
    : ctx_(ctx), saved_sp_(ctx.r1.u32) {
  const uint32_t size = (kLocalsOffset + locals_size + 15) & ~15u;
  sp_ = saved_sp_ - size;
  if (t_stack_limit != 0 && (sp_ < t_stack_limit || sp_ > saved_sp_)) {
    Fatal(fmt::format("Guest stack overflow: a frame of {} bytes at r1 {:08X} passes the limit {:08X}",
                      size, saved_sp_, t_stack_limit));
  }
  StoreU32(base, sp_, saved_sp_);  // back chain
  ctx_.r1.u64 = sp_;
}

GuestFrame::~GuestFrame() { ctx_.r1.u64 = saved_sp_; }

uint32_t VaStart(PPCContext& ctx, uint8_t* base, uint32_t first_variadic) {
  const uint32_t sp = ctx.r1.u32;
  for (uint32_t n = first_variadic; n < kParameterSlotCount; ++n) {
    StoreU64(base, ParameterSlot(sp, n), ctx.Gpr(3 + static_cast<int>(n)).u64);
  }
  return ParameterSlot(sp, first_variadic);
}

}  // namespace kit
