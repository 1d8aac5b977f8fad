#include "object_model/game_flags.h"

#include "veskara_pch.h"

namespace veskara::guest {
namespace {

// The refusals also go to the game's debug print, which prints nothing in this build, so they
// have no effect beyond the result.
void LocateBit(kit::PPCContext& ctx, uint8_t* base, uint32_t bits) {
  const auto [word_out, mask_out, bit] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  if (bit >= bits) {
    ctx.r3.u64 = 0;
    return;
  }
  kit::StoreU32(base, word_out, bit >> 5);
  kit::StoreU32(base, mask_out, 1u << (bit & 31));
  ctx.r3.u64 = 1;
}

struct FlagBit {
  uint32_t word = 0;  // byte offset of the word within the set
  uint32_t mask = 0;
};

// The id's word and mask through the set's locate routine, or nothing for a refused id.
bool FindFlag(kit::PPCContext& ctx, uint8_t* base, uint32_t id, uint32_t first_id,
              uint32_t locate, FlagBit& out) {
  const uint32_t bit = id - first_id;
  if (static_cast<int32_t>(bit) < 0) return false;
  kit::GuestFrame frame(ctx, base, 8);
  if (kit::CallU32(ctx, base, locate, frame.Local(0), frame.Local(4), bit) == 0) return false;
  out.word = kit::LoadU32(base, frame.Local(0)) * 4;
  out.mask = kit::LoadU32(base, frame.Local(4));
  return true;
}

void TestFlag(kit::PPCContext& ctx, uint8_t* base, uint32_t first_id, uint32_t locate) {
  const uint32_t set = ctx.r3.u32;
  const uint32_t id = ctx.r4.u32;
  FlagBit flag;
  const bool set_bit = id != GameFlags::kNoFlag &&
                       FindFlag(ctx, base, id, first_id, locate, flag) &&
                       (kit::LoadU32(base, set + flag.word) & flag.mask) != 0;
  ctx.r3.u64 = set_bit ? 1 : 0;
}

void ChangeFlag(kit::PPCContext& ctx, uint8_t* base, uint32_t first_id, uint32_t locate, bool on) {
  const uint32_t set = ctx.r3.u32;
  const uint32_t id = ctx.r4.u32;
  FlagBit flag;
  if (!FindFlag(ctx, base, id, first_id, locate, flag)) return;
  const uint32_t word = kit::LoadU32(base, set + flag.word);
  kit::StoreU32(base, set + flag.word, on ? (word | flag.mask) : (word & ~flag.mask));
}

}  // namespace

KIT_GUEST_DEFINE(FlagBits::Locate) { LocateBit(ctx, base, GameFlags::kBits); }
KIT_GUEST_DEFINE(FlagBits32::Locate) { LocateBit(ctx, base, GameFlags32::kBits); }

KIT_GUEST_DEFINE(GameFlags::Test) {
  TestFlag(ctx, base, GameFlags::kFirstId, FlagBits::Locate_address);
}
KIT_GUEST_DEFINE(GameFlags::Set) {
  ChangeFlag(ctx, base, GameFlags::kFirstId, FlagBits::Locate_address, true);
}
KIT_GUEST_DEFINE(GameFlags::Clear) {
  ChangeFlag(ctx, base, GameFlags::kFirstId, FlagBits::Locate_address, false);
}
KIT_GUEST_DEFINE(GameFlags32::Test) {
  TestFlag(ctx, base, GameFlags32::kFirstId, FlagBits32::Locate_address);
}
KIT_GUEST_DEFINE(GameFlags32::Set) {
  ChangeFlag(ctx, base, GameFlags32::kFirstId, FlagBits32::Locate_address, true);
}

}  // namespace veskara::guest
