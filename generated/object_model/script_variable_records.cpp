// The scripts' global variables stored in a progress record as compact records, and the merge
// of a section's results into the level-start record.

#include <cstring>
#include <vector>

#include "kit/fatal.h"
#include "object_model/game_flags.h"
#include "object_model/game_managers.h"
#include "object_model/progress_record.h"
#include "object_model/score_book.h"
#include "object_model/score_values.h"
#include "script_manager/script_manager.h"
#include "strings/string.h"
#include "veskara_pch.h"
#include "world_queries/world_queries.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using A = StringPairArray;
using R = ProgressRecord;

namespace {

constexpr uint8_t kKindNumber = 0;
constexpr uint8_t kKindText = 1;
constexpr uint8_t kEndKind = 255;
constexpr uint32_t kRecordHeader = 4;
constexpr uint32_t kNumberBytes = 8;
constexpr uint32_t kLargestRecord = 252;  // the size byte holds multiples of 4 up to here

// The global variables collected into a list on the guest stack, freed when the scope ends.
class CollectedVariables {
 public:
  CollectedVariables(kit::PPCContext& ctx, uint8_t* base) : ctx_(ctx), base_(base), frame_(ctx, base, 24) {
    StoreU32(base, list(), A::kVtableAddress);
    for (uint32_t w = 4; w < 20; w += 4) StoreU32(base, list() + w, 0);
    kit::Call(ctx, base, ScriptManager::ReadStringTableFromStart_address, ScriptManager::kInstanceAddress, list(), 0u);
  }
  ~CollectedVariables() { kit::Call(ctx_, base_, A::Destruct_address, list()); }
  CollectedVariables(const CollectedVariables&) = delete;
  CollectedVariables& operator=(const CollectedVariables&) = delete;

  uint32_t list() const { return frame_.Local(0); }
  uint32_t count() const { return LoadU32(base_, list() + A::kCount); }
  uint32_t entry(uint32_t i) const { return LoadU32(base_, list() + A::kEntries) + A::kEntrySize * i; }

 private:
  kit::PPCContext& ctx_;
  uint8_t* base_;
  kit::GuestFrame frame_;
};

// The collector keeps names and texts as 16-bit characters (String::AssignCStr); a record holds
// their low bytes, as the scripts' own names are.
void WriteLowBytes(uint8_t* base, uint32_t to, uint32_t text, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) kit::StoreU8(base, to + i, static_cast<uint8_t>(kit::LoadU16(base, text + 2 * i)));
}

// One variable's record as it will be written.
struct VariableRecord {
  uint32_t entry;
  uint8_t kind;
  uint32_t value_bytes;
  uint32_t name_bytes;
  uint32_t size;
};

// The records of the collected variables. A variable whose name or text is longer than its
// one-byte length can say, or whose record would not fit the one-byte size, cannot be stored
// and is left out.
std::vector<VariableRecord> PlanRecords(kit::PPCContext& ctx, uint8_t* base, const CollectedVariables& variables) {
  std::vector<VariableRecord> records;
  for (uint32_t i = 0; i < variables.count(); ++i) {
    const uint32_t entry = variables.entry(i);
    const uint32_t kind = LoadU32(base, entry + A::kEntryIsText);
    if (kind != kKindNumber && kind != kKindText) kit::Fatal("a script variable of an unknown kind");
    const uint32_t name_bytes = kit::CallU32(ctx, base, String::Length_address, entry + A::kEntryName);
    const uint32_t value_bytes =
        kind == kKindNumber ? kNumberBytes : kit::CallU32(ctx, base, String::Length_address, entry + A::kEntryText);
    const uint32_t size = (kRecordHeader + value_bytes + name_bytes + 3) & ~3u;
    if (name_bytes > 0xFF || value_bytes > 0xFF || size > kLargestRecord) continue;
    records.push_back({entry, static_cast<uint8_t>(kind), value_bytes, name_bytes, size});
  }
  return records;
}

}  // namespace

KIT_GUEST_DEFINE(ProgressManager::StoreScriptVariables) {
  const uint32_t record = ctx.r3.u32 + ProgressManager::kCurrent;
  CollectedVariables variables(ctx, base);
  const std::vector<VariableRecord> records = PlanRecords(ctx, base, variables);
  uint32_t total = kRecordHeader;
  for (const VariableRecord& r : records) total += r.size;
  if (total >= R::kVariablesCapacity) {
    StoreU32(base, record + R::kVariablesSize, 0);  // too many to keep: none are stored
    return;
  }
  uint32_t p = record + R::kVariables;
  for (const VariableRecord& r : records) {
    kit::StoreU8(base, p + 3, 0);
    if (r.kind == kKindText) {
      WriteLowBytes(base, p + kRecordHeader, LoadU32(base, r.entry + A::kEntryText), r.value_bytes);
      kit::StoreU8(base, p + 3, static_cast<uint8_t>(r.value_bytes));
    } else {
      kit::Call(ctx, base, Crt::Memcpy_address, p + kRecordHeader, r.entry + A::kEntryNumber, kNumberBytes);
    }
    WriteLowBytes(base, p + kRecordHeader + r.value_bytes, LoadU32(base, r.entry + A::kEntryName), r.name_bytes);
    kit::StoreU8(base, p, r.kind);
    kit::StoreU8(base, p + 1, static_cast<uint8_t>(r.size));
    kit::StoreU8(base, p + 2, static_cast<uint8_t>(r.name_bytes));
    p += r.size;
  }
  StoreU32(base, p, static_cast<uint32_t>(kEndKind) << 24);
  StoreU32(base, record + R::kVariablesSize, total);
}

KIT_GUEST_DEFINE(ProgressManager::LoadScriptVariables) {
  const uint32_t record = ctx.r3.u32 + ProgressManager::kCurrent;
  if (LoadU32(base, record + R::kVariablesSize) == 0) return;
  CollectedVariables variables(ctx, base);
  kit::Call(ctx, base, ScriptVariables::LoadRecords_address, record + R::kVariables, 0u);
}

namespace {

bool Test(kit::PPCContext& ctx, uint8_t* base, uint32_t set, uint32_t id) {
  return kit::CallBool(ctx, base, GameFlags::Test_address, set, id);
}

void Copy(kit::PPCContext& ctx, uint8_t* base, uint32_t to, uint32_t from, uint32_t id) {
  kit::Call(ctx, base, Test(ctx, base, from, id) ? GameFlags::Set_address : GameFlags::Clear_address, to, id);
}

constexpr uint32_t kCurrentSectionAddress = 0x8256593C;
constexpr uint32_t kCarriedFlagsAddress = 0x82565564;
constexpr uint32_t kCarriedFlagCount = 9;
constexpr uint32_t kCarriedSectionBits = 0x000FFFFF;  // bits 0..19 of the collected word
constexpr uint32_t kRowBestWord = 21;

}  // namespace

KIT_GUEST_DEFINE(MergeSectionFlags) {
  const uint32_t dst = ctx.r3.u32;
  const uint32_t src = ctx.r4.u32;
  for (uint32_t i = 0; i < SectionFlagTable::kEntries; ++i) {
    const uint32_t id = LoadU32(base, SectionFlagTable::kAddress + SectionFlagTable::kEntrySize * i + SectionFlagTable::kFlagId);
    if (id == GameFlags::kNoFlag || Test(ctx, base, dst + R::kFlagsB, id)) continue;
    if (!Test(ctx, base, dst + R::kFlagsA, id) || Test(ctx, base, src + R::kFlagsB, id)) {
      Copy(ctx, base, dst + R::kFlagsA, src + R::kFlagsA, id);
      Copy(ctx, base, dst + R::kFlagsB, src + R::kFlagsB, id);
    }
  }
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(MergeSectionProgress) {
  const uint32_t dst = ctx.r3.u32;
  const uint32_t src = ctx.r5.u32;
  const uint32_t row = SectionRow(LoadU32(base, kCurrentSectionAddress));
  const uint32_t dst_row = dst + R::kScoreBook + ScoreBook::kRecordSize * row;
  const uint32_t src_row = src + R::kScoreBook + ScoreBook::kRecordSize * row;
  const int32_t dst_score = ScoreOfRecord(base, dst_row);
  const int32_t src_score = ScoreOfRecord(base, src_row);
  StoreU32(base, dst + R::kFlagWordB,
           LoadU32(base, dst + R::kFlagWordB) | (LoadU32(base, src + R::kFlagWordB) & kCarriedSectionBits));
  kit::Call(ctx, base, MergeSectionFlags_address, dst, src);
  for (uint32_t i = 0; i < kCarriedFlagCount; ++i) {
    const uint32_t id = LoadU32(base, kCarriedFlagsAddress + 4 * i);
    if (id == GameFlags::kNoFlag) continue;
    if (Test(ctx, base, src + R::kFlagsA, id)) kit::Call(ctx, base, GameFlags::Set_address, dst + R::kFlagsA, id);
    if (Test(ctx, base, src + R::kFlagsB, id)) kit::Call(ctx, base, GameFlags::Set_address, dst + R::kFlagsB, id);
  }
  const int32_t src_best = kit::LoadS32(base, src_row + 4 * kRowBestWord);
  if (kit::LoadS32(base, dst_row + 4 * kRowBestWord) < src_best) {
    StoreU32(base, dst_row + 4 * kRowBestWord, static_cast<uint32_t>(src_best));
  }
  if (dst_score < src_score) {
    kit::Call(ctx, base, Crt::Memcpy_address, dst_row, src_row, ScoreBook::kRecordSize);
    ctx.r3.u64 = 1;
  } else {
    ctx.r3.u64 = 0;
  }
}

}  // namespace veskara::guest
