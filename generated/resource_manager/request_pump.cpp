// The resource manager's scheduler of file reads: the pending list sorted by data file and
// offset, at most 32 reads in flight, the pump that starts and collects them, and the waits.
#include <algorithm>

#include "app_loop/application.h"
#include "async_requests/async_requests.h"
#include "engine_objects/class_info.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "app_loop/application.h"
#include "engine_sync/critical_section.h"
#include "lists/owned_arrays.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "resource_manager/resource_manager.h"
#include "xlib/crt/crt.h"
#include "xlib/xapi/xapi.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using R = ResourceManager;
using Q = LoadRecord;
using A = AsyncRequest;


uint32_t Slot(uint32_t manager, uint32_t s) { return manager + R::kSlots + 4 * s; }

int32_t PendingIndex(const uint8_t* base, uint32_t manager, uint32_t request) {
  const uint32_t count = kit::LoadU32(base, manager + R::kPendingCount);
  const uint32_t data = kit::LoadU32(base, manager + R::kPendingData);
  for (uint32_t i = 0; i < count; ++i) {
    if (kit::LoadU32(base, data + 4 * i) == request) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t InFlightSlot(const uint8_t* base, uint32_t manager, uint32_t request) {
  for (uint32_t s = 0; s < R::kSlotCount; ++s) {
    if (kit::LoadU32(base, Slot(manager, s)) == request) return static_cast<int32_t>(s);
  }
  return -1;
}

void AddInFlight(uint8_t* base, uint32_t manager, int32_t delta) {
  kit::StoreU32(base, manager + R::kInFlight, kit::LoadU32(base, manager + R::kInFlight) + delta);
}

// Appends a request to the pending list; false when the list cannot grow.
bool AppendPending(kit::PPCContext& ctx, uint8_t* base, uint32_t manager, uint32_t request) {
  const uint32_t list = manager + R::kPending;
  const uint32_t count = kit::LoadU32(base, list + PtrArray::kCount);
  if (count >= kit::LoadU32(base, list + PtrArray::kCapacity)) {
    kit::Call(ctx, base, PtrArrayOps::Grow_address, list, count + 1);
    if (count >= kit::LoadU32(base, list + PtrArray::kCapacity)) return false;
  }
  kit::StoreU32(base, kit::LoadU32(base, list + PtrArray::kData) + 4 * count, request);
  kit::StoreU32(base, list + PtrArray::kCount, count + 1);
  return true;
}

uint8_t Notify(kit::PPCContext& ctx, uint8_t* base, uint32_t request, uint32_t code) {
  return static_cast<uint8_t>(kit::Call(ctx, base, NotifyRequestCallback_address, request, code));
}

}  // namespace

KIT_GUEST_DEFINE(NotifyRequestCallback) {
  const uint32_t request = ctx.r3.u32;
  const uint32_t code = ctx.r4.u32;
  const uint32_t callback = kit::LoadU32(base, request + Q::kCallback);
  ctx.r3.u64 = callback ? kit::Call(ctx, base, callback, kit::LoadU32(base, request + Q::kCallbackArgument), code) & 0xFF : 0;
}

KIT_GUEST_DEFINE(CompareRequestsByKey) {
  const uint64_t a = kit::LoadU64(base, kit::LoadU32(base, ctx.r3.u32) + Q::kKey);
  const uint64_t b = kit::LoadU64(base, kit::LoadU32(base, ctx.r4.u32) + Q::kKey);
  ctx.r3.s64 = a < b ? -1 : a > b ? 1 : 0;
}

KIT_GUEST_DEFINE(ResourceManager::QueueRequest) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t request = ctx.r4.u32;
  const bool no_wait = ctx.r5.u8 != 0;
  bool queued;
  {
    CriticalSectionScope lock(ctx, base, manager + R::kLock);
    queued = AppendPending(ctx, base, manager, request);
    if (queued) kit::StoreU8(base, manager + R::kNeedsSort, 1);
  }
  // A request the list had no room for is reported as a failed start; waiting for it would
  // never end.
  if (!queued) {
    Notify(ctx, base, request, R::kCodeStartFailed);
    return;
  }
  if (!no_wait) kit::Call(ctx, base, R::WaitForRequest_address, manager, request);
}

KIT_GUEST_DEFINE(ResourceManager::QueueDataBlock) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  const uint32_t no_wait = ctx.r5.u8;
  const uint32_t request = kit::LoadU32(base, object + DataBlockObject::kRecord);
  kit::StoreU8(base, object + DataBlockObject::kStatus, 1);
  kit::StoreU32(base, request + Q::kFile, kit::LoadU32(base, object + EngineObject::kHash));
  const uint8_t flags = kit::LoadU8(base, object + DataBlockObject::kRequestFlags);
  kit::StoreU8(base, object + DataBlockObject::kRequestFlags,
               static_cast<uint8_t>((flags & ~0x2u) | (no_wait ? 0x2u : 0u)));
  kit::Call(ctx, base, R::QueueRequest_address, manager, request, no_wait);
}

KIT_GUEST_DEFINE(ResourceManager::StartRequest) {
  const uint32_t request = ctx.r4.u32;
  ctx.r3.u64 = 0;
  if (kit::LoadU32(base, request + Q::kCallback) != 0 && Notify(ctx, base, request, R::kCodeStarting) == 0) return;
  const uint32_t count = kit::LoadU32(base, request + Q::kCount);
  if (kit::LoadU32(base, request + Q::kBuffer) == 0) {
    const uint32_t buffer = kit::CallU32(ctx, base, AllocArenaBlockRounded_address, count, 1u, 8u);
    if (buffer == 0) {
      kit::Call(ctx, base, EmptyCallback_address);
      ctx.r3.u64 = 0;
      return;
    }
    kit::StoreU32(base, request + Q::kBuffer, buffer);
  }
  kit::GuestFrame frame(ctx, base, R::kPathBufferSize + 16);
  const uint32_t path = frame.Local(0);
  const uint32_t local = frame.Local(R::kPathBufferSize);
  kit::Call(ctx, base, FormatFilePath_address, path, kit::LoadU32(base, request + Q::kLocationPath), R::kPathBufferSize);
  const uint32_t async = kit::CallU32(ctx, base, AsyncRequest::Create_address);
  if (async == 0) {
    kit::Call(ctx, base, EmptyCallback_address);
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t file = kit::LoadU32(base, request + Q::kFile);
  const uint32_t location_offset = kit::LoadU32(base, request + Q::kLocationOffset);
  const uint32_t destination = kit::LoadU32(base, request + Q::kBuffer) + kit::LoadU32(base, request + Q::kBufferOffset);
  kit::StoreU32(base, async + A::kFile, file);
  kit::StoreU32(base, async + A::kDestination, destination);
  kit::StoreU32(base, async + A::kDestinationStart, destination);
  kit::StoreU8(base, async + A::kKind, 2);
  kit::StoreU8(base, async + A::kFlags, kit::LoadU8(base, request + Q::kFlagBits) & 2);
  kit::StoreU64(base, async + A::kReadOffset, uint64_t(kit::LoadU32(base, request + Q::kStart)) + location_offset);
  kit::StoreU32(base, async + A::kReadLength, (count + A::kSectorSize - 1) & ~(A::kSectorSize - 1));
  // The destination takes exactly the bytes asked for; the rest of the last sector stays out.
  kit::StoreU32(base, async + A::kTransferred, count);
  kit::StoreU32(base, async + A::kDataFileOffset, location_offset);
  kit::StoreU8(base, async + A::kState, 1);
  for (uint32_t offset : {56u, 64u, 72u, 88u}) kit::StoreU64(base, async + offset, 0);
  kit::StoreU32(base, async + 80, 0);
  kit::StoreU32(base, local, async);
  kit::Call(ctx, base, RefPtr::CopyAssign_address, request + Q::kRequest, local);
  AddRef(base, async);  // the local slot's reference, which the submission takes over
  const uint32_t refused =
      static_cast<uint32_t>(file != A::kNoFile
                                ? kit::Call(ctx, base, AsyncRequestSystem::Submit_address, AsyncRequestSystem::kAddress, local)
                                : kit::Call(ctx, base, AsyncRequestSystem::SubmitFileRequest_address,
                                            AsyncRequestSystem::kAddress, path, 0u, local));
  ctx.r3.u64 = refused == 1 ? 0 : 1;
}

KIT_GUEST_DEFINE(ResourceManager::Pump) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t wanted = ctx.r4.u32;
  const uint32_t list = manager + R::kPending;
  if (kit::LoadU8(base, manager + R::kNeedsSort) != 0) {
    kit::Call(ctx, base, Crt::Qsort_address, kit::LoadU32(base, list + PtrArray::kData), kit::LoadU32(base, list + PtrArray::kCount), 4u,
              CompareRequestsByKey_address);
    kit::StoreU8(base, manager + R::kNeedsSort, 0);
  }
  bool started = false;
  bool completed = false;
  const uint32_t first = kit::LoadU32(base, manager + R::kFirstSlot);
  for (uint32_t k = 0; k < R::kSlotCount; ++k) {
    const uint32_t slot = Slot(manager, (first + k) & (R::kSlotCount - 1));
    if (kit::LoadU32(base, list + PtrArray::kCount) != 0 && kit::LoadU32(base, manager + R::kInFlight) < R::kSlotCount - 1 &&
        kit::LoadU32(base, slot) == 0) {
      const uint32_t request = kit::LoadU32(base, kit::LoadU32(base, list + PtrArray::kData));
      kit::Call(ctx, base, PtrArray::EraseRange_address, list, 0u, 1u);
      kit::StoreU32(base, slot, request);
      AddInFlight(base, manager, 1);
      if (kit::Call(ctx, base, R::StartRequest_address, manager, request) & 0xFF) {
        started = true;
      } else {
        AddInFlight(base, manager, -1);
        kit::StoreU32(base, slot, 0);
        if (AppendPending(ctx, base, manager, request)) Notify(ctx, base, request, R::kCodeStartFailed);
        continue;
      }
    }
    const uint32_t request = kit::LoadU32(base, slot);
    if (request == 0) continue;
    const uint32_t async = kit::LoadU32(base, request + Q::kRequest);
    if (async != 0 && kit::LoadU8(base, async + A::kDone) == 1) {
      AddInFlight(base, manager, -1);
      kit::StoreU32(base, slot, 0);
      if (request == wanted) completed = true;
      Notify(ctx, base, request, R::kCodeCompleted);
    }
  }
  if (started) kit::Call(ctx, base, Xapi::SetEvent_address, AsyncRequestSystem::kWakeEvent.Get(base));
  ctx.r3.u64 = completed ? 1 : 0;
}

KIT_GUEST_DEFINE(ResourceManager::WaitForRequest) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t request = ctx.r4.u32;
  for (;;) {
    CriticalSectionScope lock(ctx, base, manager + R::kLock);
    // A request that is neither queued nor in flight any more (cancelled or refused) will never
    // complete: waiting for it ends.
    if (PendingIndex(base, manager, request) < 0 && InFlightSlot(base, manager, request) < 0) return;
    if (kit::Call(ctx, base, R::Pump_address, manager, request) & 0xFF) return;
  }
}

KIT_GUEST_DEFINE(ResourceManager::WaitForAll) {
  const uint32_t manager = ctx.r3.u32;
  for (;;) {
    CriticalSectionScope lock(ctx, base, manager + R::kLock);
    kit::Call(ctx, base, R::Pump_address, manager, 0u);
    if (kit::LoadU32(base, manager + R::kPendingCount) == 0 && kit::LoadU32(base, manager + R::kInFlight) == 0) return;
  }
}

KIT_GUEST_DEFINE(ResourceManager::CancelRequest) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t request = ctx.r4.u32;
  if (request == 0) return;
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t held = frame.Local(0);
  kit::StoreU32(base, held, 0);
  if (kit::LoadU32(base, request + Q::kRequest) != 0) {
    kit::Call(ctx, base, RefPtr::CopyAssign_address, held, request + Q::kRequest);
    // The cancel takes over a reference of its own.
    const uint32_t given = frame.Local(4);
    kit::StoreU32(base, given, kit::LoadU32(base, held));
    AddRef(base, kit::LoadU32(base, held));
    if (kit::Call(ctx, base, AsyncRequestSystem::Cancel_address, AsyncRequestSystem::kAddress, given) & 0xFFFFFFFF) {
      kit::Call(ctx, base, R::WaitForRequest_address, manager, request);
    }
  }
  {
    CriticalSectionScope lock(ctx, base, manager + R::kLock);
    const int32_t index = PendingIndex(base, manager, request);
    if (index >= 0) kit::Call(ctx, base, PtrArray::EraseRange_address, manager + R::kPending, uint32_t(index), 1u);
    const int32_t slot = InFlightSlot(base, manager, request);
    if (slot >= 0) {
      kit::StoreU32(base, Slot(manager, uint32_t(slot)), 0);
      AddInFlight(base, manager, -1);
      Notify(ctx, base, request, R::kCodeCancelled);
    }
  }
  ReleaseSlot(ctx, base, held);
}

KIT_GUEST_DEFINE(ResourceManager::Update) {
  const uint32_t manager = ctx.r3.u32;
  CriticalSectionScope lock(ctx, base, manager + R::kLock);
  kit::Call(ctx, base, R::Pump_address, manager, 0u);
  for (uint32_t entry = kit::LoadU32(base, manager + Manager::kFirstEntry); entry != 0;) {
    const uint32_t next = kit::LoadU32(base, entry + Manager::kEntryNext);
    kit::CallVirtual(ctx, base, entry, R::kResourceSlotUpdate);
    entry = next;
  }
}

KIT_GUEST_DEFINE(ResourceManager::PreparePackages) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t application = Application::kInstancePointer.Get(base);
  const uint8_t answer =
      application ? static_cast<uint8_t>(kit::CallVirtual(ctx, base, application, R::kApplicationSlotPrepare)) : 0;
  if (answer != 0) kit::Call(ctx, base, EmptyCallback_address);
  kit::StoreU8(base, manager + R::kNeedsSort, 0);
  ctx.r3.u64 = answer;
}

KIT_GUEST_DEFINE(ResourceManager::Shutdown) {
  const uint32_t manager = ctx.r3.u32;
  for (uint32_t entry = kit::LoadU32(base, manager + Manager::kFirstEntry); entry != 0;) {
    const uint32_t next = kit::LoadU32(base, entry + Manager::kEntryNext);
    kit::CallVirtual(ctx, base, entry, R::kResourceSlotShutdown);
    entry = next;
  }
  const uint32_t count = kit::LoadU32(base, manager + R::kPackageCount);
  const uint32_t data = kit::LoadU32(base, manager + R::kPackageData);
  for (uint32_t i = 0; i < count; ++i) ReleaseSlot(ctx, base, data + 4 * i);
  kit::Call(ctx, base, HandleTable::SubmitPending_address, HandleTable::kAddress, 1u);
  kit::Call(ctx, base, Manager::ReleaseAll_address, manager);
}

KIT_GUEST_DEFINE(ResourceManager::FindOrLoad) {
  const auto [out, manager, id] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  CriticalSectionScope lock(ctx, base, manager + R::kLock);
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t found = frame.Local(0);
  kit::StoreU32(base, found, 0);
  kit::Call(ctx, base, Manager::FindRef_address, found, manager, id);
  if (const uint32_t object = kit::LoadU32(base, found)) {
    AddRef(base, object);
    kit::StoreU32(base, out, object);
    ReleaseSlot(ctx, base, found);
    return;
  }
  kit::StoreU32(base, out, 0);
  const uint32_t entry = kit::CallU32(ctx, base, R::FindEntryById_address, manager, id);
  if (entry == 0) return;
  const uint32_t record = ((id >> 24) & 0x3F) == 1 ? R::kCategory1ClassInfoAddress : DataBlockObject::kClassInfoAddress;
  const uint32_t creator = kit::LoadU32(base, record + ClassInfo::kClassFunction);
  const uint32_t object = creator ? kit::CallU32(ctx, base, creator, 0u) : 0;
  // A class that makes no object leaves the id unloaded: the caller gets 0 and may ask again.
  if (object == 0) {
    kit::Call(ctx, base, EmptyCallback_address);
    return;
  }
  kit::StoreU32(base, object + EngineObject::kFlags, kit::LoadU32(base, object + EngineObject::kFlags) | EngineObject::kFlagFromClass);
  kit::Call(ctx, base, RefPtr::Assign_address, found, object);
  kit::CallVirtual(ctx, base, object, R::kResourceSlotLoad, kit::LoadU32(base, entry + PackageEntry::kId),
                   kit::LoadU32(base, entry + PackageEntry::kName), 0u);
  kit::Call(ctx, base, Manager::AddFront_address, manager, object);
  AddRef(base, object);
  kit::StoreU32(base, out, object);
  ReleaseSlot(ctx, base, found);
}

}  // namespace veskara::guest
