#include "units/unit_scheduler.h"

#include <algorithm>
#include <cstring>

#include "app_loop/application.h"
#include "async_requests/scheduled_unit.h"
#include "heap/heap.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "renderer_base/renderer_settings.h"
#include "units/plain_classes.h"
#include "units/unit_object.h"
#include "script_glue/entry_array.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadF32;
using kit::LoadU32;
using kit::StoreU32;
using U = UnitScheduler;

namespace {

uint32_t EntryAt(const uint8_t* base, uint32_t scheduler, uint32_t i) {
  return LoadU32(base, scheduler + U::kEntries) + U::kEntrySize * i;
}
uint32_t EntryCount(const uint8_t* base, uint32_t scheduler) { return LoadU32(base, scheduler + U::kCount); }

// Visits every entry, re-reading the count and the entries after each visit.
template <typename Visit>
void ForEachEntry(const uint8_t* base, uint32_t scheduler, Visit visit) {
  for (uint32_t i = 0; i < EntryCount(base, scheduler); ++i) visit(EntryAt(base, scheduler, i));
}

uint32_t Unit(const uint8_t* base, uint32_t entry) { return LoadU32(base, entry + U::kEntryUnit); }
uint32_t State(const uint8_t* base, uint32_t entry) { return LoadU32(base, entry + U::kEntryState); }
void SetState(uint8_t* base, uint32_t entry, uint32_t state) { StoreU32(base, entry + U::kEntryState, state); }
bool Stepped(const uint8_t* base, uint32_t entry) { return kit::LoadU8(base, entry + U::kEntryStep) != 0; }

}  // namespace

KIT_GUEST_DEFINE(UnitObject::Schedule) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t argument = ctx.r4.u32;
  const uint32_t unit = object + UnitObject::kUnit;
  kit::Call(ctx, base, U::Remove_address, U::kAddress, unit);
  if (static_cast<uint8_t>(kit::Call(ctx, base, ScheduledUnit::Start_address, unit, argument, object)) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t n = EntryCount(base, U::kAddress);
  kit::Call(ctx, base, EntryArray::Resize_address, U::kAddress + U::kEntriesVtable, n + 1, -1);
  if (EntryCount(base, U::kAddress) != n + 1) {  // no room: the unit stays unlisted
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t entry = EntryAt(base, U::kAddress, n);
  StoreU32(base, entry + U::kEntryUnit, unit);
  StoreU32(base, entry + U::kEntryState, U::kPending);
  StoreU32(base, entry + U::kEntryStep, 0);
  StoreU32(base, unit + ScheduledUnit::kListIndex, n);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(UnitScheduler::Remove) {
  const uint32_t scheduler = ctx.r3.u32;
  const uint32_t unit = ctx.r4.u32;
  const uint32_t count = EntryCount(base, scheduler);
  uint32_t i = 0;
  while (i < count && Unit(base, EntryAt(base, scheduler, i)) != unit) ++i;
  if (i == count) {
    ctx.r3.u64 = 0;
    return;
  }
  if (i + 1 < count) {
    std::memmove(kit::HostAddress(base, EntryAt(base, scheduler, i)), kit::HostAddress(base, EntryAt(base, scheduler, i + 1)),
                 U::kEntrySize * (count - i - 1));
  }
  StoreU32(base, scheduler + U::kCount, count - 1);
  StoreU32(base, unit + ScheduledUnit::kListIndex, 0);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(UnitScheduler::Clear) {
  const uint32_t scheduler = ctx.r3.u32;
  kit::Call(ctx, base, Heap::Free_address, LoadU32(base, scheduler + U::kEntries));
  StoreU32(base, scheduler + U::kEntries, 0);
  StoreU32(base, scheduler + U::kCapacity, 0);
  StoreU32(base, scheduler + U::kCount, 0);
  kit::Call(ctx, base, Manager::ReleaseAll_address, scheduler);
}

KIT_GUEST_DEFINE(UnitScheduler::SetRate) {
  const uint32_t scheduler = ctx.r3.u32;
  const double rate = ctx.f1.f64;
  const float low = LoadF32(base, U::kRateLowAddress);
  const float high = LoadF32(base, U::kRateHighAddress);
  const float stored = rate < low ? low : rate > high ? high : static_cast<float>(rate);
  kit::StoreF32(base, scheduler + U::kRate, stored);
}

KIT_GUEST_DEFINE_DESTRUCTOR(UnitScheduler) {
  const uint32_t scheduler = ctx.r3.u32;
  const uint32_t flag = ctx.r4.u32;
  StoreU32(base, scheduler, U::kVtableAddress);
  StoreU32(base, scheduler + U::kEntriesVtable, U::kEntriesVtableAddress);
  if (const uint32_t entries = LoadU32(base, scheduler + U::kEntries)) {
    kit::Call(ctx, base, Heap::Free_address, entries);
    StoreU32(base, scheduler + U::kEntries, 0);
  }
  kit::Call(ctx, base, Manager::Destruct_address, scheduler);
  if (flag & 1) kit::Call(ctx, base, Heap::Free_address, scheduler);
  ctx.r3.u64 = scheduler;
}

KIT_GUEST_DEFINE(UnitScheduler::Update) {
  const uint32_t scheduler = ctx.r3.u32;
  if (kit::LoadU8(base, scheduler + U::kMode) == 0) {
    ForEachEntry(base, scheduler, [&](uint32_t entry) {
      const uint32_t unit = Unit(base, entry);
      kit::Call(ctx, base, ScheduledUnit::Prepare_address, unit, 0u);
      kit::CallVirtual(ctx, base, unit, ScheduledUnit::kSlotUpdate);
      kit::Call(ctx, base, UnitCounters::Reset_address, unit + ScheduledUnit::kCounters);
    });
    return;
  }
  ForEachEntry(base, scheduler, [&](uint32_t entry) {
    kit::Call(ctx, base, ScheduledUnit::Prepare_address, Unit(base, entry), static_cast<uint32_t>(Stepped(base, entry)));
  });
  const float step = static_cast<float>(static_cast<double>(LoadF32(base, U::kStepNumeratorAddress)) /
                                        LoadF32(base, scheduler + U::kRate));
  ForEachEntry(base, scheduler, [&](uint32_t entry) {
    if (Stepped(base, entry)) {
      kit::Call(ctx, base, ScheduledUnit::Step_address, Unit(base, entry), static_cast<double>(step));
    } else {
      SetState(base, entry, U::kFinished);
    }
  });
  ForEachEntry(base, scheduler, [&](uint32_t entry) {
    if (Stepped(base, entry)) SetState(base, entry, U::kPending);
  });
  for (bool done = false; !done;) {
    ForEachEntry(base, scheduler, [&](uint32_t entry) {
      if (State(base, entry) != U::kFinished) SetState(base, entry, U::kPending);
    });
    done = true;
    bool waiting = false;
    ForEachEntry(base, scheduler, [&](uint32_t entry) {
      if (State(base, entry) == U::kFinished) return;
      const uint32_t result = kit::CallU32(ctx, base, ScheduledUnit::Pass_address, Unit(base, entry), 1u);
      if (result == U::kPassFinished) {
        SetState(base, entry, U::kFinished);
      } else if (result == U::kPassWait) {
        SetState(base, entry, U::kWaiting);
        waiting = true;
        done = false;
      } else {
        done = false;
      }
    });
    for (uint32_t i = 0; i < EntryCount(base, scheduler); ++i) {
      const uint32_t entry = EntryAt(base, scheduler, i);
      const uint32_t state = State(base, entry);
      if (state == U::kWaiting || state == U::kFinished) continue;
      const uint32_t result = kit::CallU32(ctx, base, ScheduledUnit::Pass_address, Unit(base, entry), 2u);
      if (result == U::kPassFinished) {
        SetState(base, EntryAt(base, scheduler, i), U::kFinished);
      } else {
        done = false;
      }
      if (waiting && static_cast<uint8_t>(kit::Call(ctx, base, FrameMemory::Service_address, FrameMemory::kServiceAddress,
                                                     0u, 2u, 0u)) != 0) {
        break;
      }
    }
    if (waiting) kit::Call(ctx, base, FrameMemory::Wait_address, FrameMemory::kAddress, 2u);
  }
  ForEachEntry(base, scheduler, [&](uint32_t entry) { kit::Call(ctx, base, ScheduledUnit::Finish_address, Unit(base, entry)); });
  ForEachEntry(base, scheduler, [&](uint32_t entry) { kit::StoreU8(base, entry + U::kEntryStep, 0); });
}


KIT_GUEST_DEFINE(UnitScheduler::RegisterMembers) {
  const uint32_t table = HandleTable::kCurrentBindingTable.Get(base);
  kit::Call(ctx, base, BindingRecordAdders::AddWordRecord_address, table, U::kWordMemberNameAddress,
            uint64_t{PlainManagedObject::GetWord152_address} << 32, uint64_t{U::kWordSetterAddress} << 32, 0u,
            U::kWordMemberTypeAddress, uint64_t{0});
  const uint32_t current = HandleTable::kCurrentBindingTable.Get(base);
  kit::Call(ctx, base, BindingRecordAdders::AddFloatRecord_address, current, U::kRateMemberNameAddress,
            uint64_t{U::kRateGetterAddress} << 32, uint64_t{UnitScheduler::SetRate_address} << 32, 1u,
            U::kRateMemberTypeAddress, uint64_t{0});
}

}  // namespace veskara::guest
