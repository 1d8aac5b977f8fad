// The matrix lists' accessors: every one reads the shared byte first and then either the
// object's own lists or the description inside its source's data block.

#include "script_glue/matrix_list.h"

#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using M = MatrixList;

namespace {

bool Shared(const uint8_t* base, uint32_t list) { return kit::LoadU8(base, list + M::kShared) != 0; }

// The source's data block, or 0 when the list has no description.
uint32_t Block(const uint8_t* base, uint32_t list) {
  const uint32_t source = LoadU32(base, list + M::kSource);
  return source != 0 ? LoadU32(base, source + M::kSourceBlock) : 0;
}

// The target of a self-relative link, 0 for a link of 0.
uint32_t LinkTarget(const uint8_t* base, uint32_t link) {
  const uint32_t offset = LoadU32(base, link);
  return offset != 0 ? link + offset : 0;
}

uint32_t EntryCount(const uint8_t* base, uint32_t list) {
  if (!Shared(base, list)) return LoadU32(base, list + M::kEntryCount);
  const uint32_t block = Block(base, list);
  return block != 0 ? LoadU32(base, block + M::kDescriptionEntryCount) : 0;
}

uint32_t EntryAt(const uint8_t* base, uint32_t list, uint32_t n) {
  if (Shared(base, list)) {
    const uint32_t block = Block(base, list);
    if (block == 0 || n >= LoadU32(base, block + M::kDescriptionEntryCount)) return 0;
    return LinkTarget(base, block + M::kDescriptionEntries) + M::kEntrySize * n;
  }
  if (n >= LoadU32(base, list + M::kEntryCount)) return 0;
  return LoadU32(base, list + M::kEntryData) + M::kEntrySize * n;
}

// The shared path of the pair accessors; 0 when there is no pair n.
uint32_t SharedPairAt(const uint8_t* base, uint32_t list, uint32_t n) {
  const uint32_t block = Block(base, list);
  if (block == 0 || n >= LoadU32(base, block + M::kDescriptionPairCount)) return 0;
  return LinkTarget(base, block + M::kDescriptionPairs) + M::kPairSize * n;
}

bool ScriptFlag(const uint8_t* base, uint32_t list) {
  if (!Shared(base, list)) return (kit::LoadU8(base, list + M::kFlags) & M::kScriptFlag) != 0;
  const uint32_t block = Block(base, list);
  return block != 0 && (kit::LoadU8(base, block + M::kDescriptionFlags) & M::kScriptFlag) != 0;
}

}  // namespace

KIT_GUEST_DEFINE(MatrixList::Count) { ctx.r3.u64 = EntryCount(base, ctx.r3.u32); }
KIT_GUEST_DEFINE(MatrixList::LastIndex) { ctx.r3.u64 = static_cast<uint32_t>(EntryCount(base, ctx.r3.u32) - 1); }
KIT_GUEST_DEFINE(MatrixList::At) { ctx.r3.u64 = EntryAt(base, ctx.r3.u32, ctx.r4.u32); }
KIT_GUEST_DEFINE(MatrixList::First) {
  const uint32_t list = ctx.r3.u32;
  ctx.r3.u64 = EntryCount(base, list) != 0 ? EntryAt(base, list, 0) : 0;
}

KIT_GUEST_DEFINE(MatrixList::GetFirstRow) {
  const uint32_t entry = EntryAt(base, ctx.r3.u32, ctx.r4.u32);
  const uint32_t out = ctx.r5.u32;
  if (entry != 0) {
    kit::StoreU64(base, out, kit::LoadU64(base, entry));
    kit::StoreU64(base, out + 8, kit::LoadU64(base, entry + 8));
  }
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(MatrixList::GetKind) {
  const uint32_t list = ctx.r3.u32;
  if (!Shared(base, list)) {
    ctx.r3.u64 = kit::LoadU16(base, list + M::kKind);
    return;
  }
  const uint32_t block = Block(base, list);
  ctx.r3.u64 = block != 0 ? kit::LoadU16(base, block + M::kDescriptionKind) : 0xFFFFFFFF;
}

KIT_GUEST_DEFINE(MatrixList::IsScriptFlagSet) { ctx.r3.u64 = ScriptFlag(base, ctx.r3.u32) ? 1 : 0; }
KIT_GUEST_DEFINE(MatrixList::GetScriptFlag) { ctx.r3.u64 = ScriptFlag(base, ctx.r3.u32) ? 1 : 0; }

KIT_GUEST_DEFINE(MatrixList::SetScriptFlag) {
  const uint32_t list = ctx.r3.u32;
  if (Shared(base, list)) return;
  const uint8_t flags = kit::LoadU8(base, list + M::kFlags) & ~M::kScriptFlag;
  kit::StoreU8(base, list + M::kFlags, static_cast<uint8_t>(flags | (ctx.r4.u8 != 0 ? M::kScriptFlag : 0)));
}

KIT_GUEST_DEFINE(MatrixList::GetScriptValue) { ctx.r3.u64 = kit::LoadU16(base, ctx.r3.u32 + M::kScriptValue); }
KIT_GUEST_DEFINE(MatrixList::SetScriptValue) {
  kit::StoreU16(base, ctx.r3.u32 + M::kScriptValue, static_cast<uint16_t>(ctx.r4.u32));
}

KIT_GUEST_DEFINE(MatrixList::AttachSharedDescription) {
  const uint32_t list = ctx.r3.u32;
  if (Block(base, list) != 0) kit::StoreU8(base, list + M::kShared, 1);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(MatrixList::PairAt) {
  const uint32_t list = ctx.r3.u32;
  ctx.r3.u64 = Shared(base, list) ? SharedPairAt(base, list, ctx.r4.u32) : 0;
}

KIT_GUEST_DEFINE(MatrixListC::PairCount) {
  const uint32_t list = ctx.r3.u32;
  if (!Shared(base, list)) {
    ctx.r3.u64 = LoadU32(base, list + MatrixListC::kPairCount);
    return;
  }
  const uint32_t block = Block(base, list);
  ctx.r3.u64 = block != 0 ? LoadU32(base, block + M::kDescriptionPairCount) : 0;
}

KIT_GUEST_DEFINE(MatrixListC::PairAt) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t n = ctx.r4.u32;
  if (Shared(base, list)) {
    ctx.r3.u64 = SharedPairAt(base, list, n);
    return;
  }
  ctx.r3.u64 = n < LoadU32(base, list + MatrixListC::kPairCount)
                   ? LoadU32(base, list + MatrixListC::kPairData) + M::kPairSize * n
                   : 0;
}

KIT_GUEST_DEFINE(MatrixList::PassValue) { ctx.r3.u64 = ctx.r4.u64; }

KIT_GUEST_DEFINE(MatrixList::NextIndex) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t index = ctx.r4.u32;
  const uint32_t bound = kit::CallVirtualU32(ctx, base, list, M::kSlotIndexBound);
  ctx.r3.u64 = bound == index ? 0 : index + 1;
}

KIT_GUEST_DEFINE(MatrixList::FirstItem) {
  const uint32_t list = ctx.r3.u32;
  ctx.r3.u64 = kit::CallVirtualU32(ctx, base, list, M::kSlotIndexBound) != 0
                   ? kit::CallVirtualU32(ctx, base, list, M::kSlotItemAt, 0u)
                   : 0;
}

namespace {
// The item of the object's slot 37 at the incoming index; a missing item reads as 0 rather
// than through a null address.
uint32_t ItemAt(kit::PPCContext& ctx, uint8_t* base) {
  return kit::CallVirtualU32(ctx, base, ctx.r3.u32, M::kSlotItemAt, ctx.r4.u32);
}
}  // namespace

KIT_GUEST_DEFINE(MatrixList::ItemWord0) {
  const uint32_t item = ItemAt(ctx, base);
  ctx.r3.u64 = item != 0 ? kit::LoadU16(base, item + M::kItemWord0) : 0;
}
KIT_GUEST_DEFINE(MatrixList::ItemWord2) {
  const uint32_t item = ItemAt(ctx, base);
  ctx.r3.u64 = item != 0 ? kit::LoadU16(base, item + M::kItemWord2) : 0;
}
KIT_GUEST_DEFINE(MatrixList::ItemByte8) {
  const uint32_t item = ItemAt(ctx, base);
  ctx.r3.s64 = item != 0 ? kit::LoadS8(base, item + M::kItemByte8) : 0;
}

}  // namespace veskara::guest
