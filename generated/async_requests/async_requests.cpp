#include "async_requests/async_requests.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "heap/heap_arena.h"
#include "kit/fatal.h"
#include "kit/kernel/file_services.h"
#include "resource_manager/resource_manager.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {


std::string CText(const uint8_t* base, uint32_t address) {
  std::string text;
  if (address == 0) return text;
  for (char c; (c = static_cast<char>(kit::LoadU8(base, address + text.size()))) != 0;) text.push_back(c);
  return text;
}

// Reads the request's sectors from the file at a guest path into a buffer of the rounded size
// and hands the destination only the bytes it takes; marks the request done.
void CarryOut(uint8_t* base, uint32_t request, const std::string& path) {
  const uint32_t handle = kit::kernel::OpenGameFile(path);
  uint32_t delivered = 0;
  bool ok = handle != 0;
  if (ok) {
    std::vector<uint8_t> sectors(kit::LoadU32(base, request + AsyncRequest::kReadLength));
    const auto got = kit::kernel::ReadGameFile(handle, kit::LoadU64(base, request + AsyncRequest::kReadOffset),
                                               sectors.data(), static_cast<uint32_t>(sectors.size()));
    kit::kernel::CloseGameFile(handle);
    ok = got.has_value();
    if (ok) {
      delivered = std::min(*got, kit::LoadU32(base, request + AsyncRequest::kTransferred));
      const uint32_t destination = kit::LoadU32(base, request + AsyncRequest::kDestination);
      if (delivered != 0) std::memcpy(kit::HostAddress(base, destination), sectors.data(), delivered);
    }
  }
  kit::StoreU32(base, request + AsyncRequest::kTransferred, delivered);
  kit::StoreU8(base, request + AsyncRequest::kState, ok ? AsyncRequest::kStateCompleted : AsyncRequest::kStateFailed);
  kit::StoreU8(base, request + AsyncRequest::kDone, 1);
}

// The slot's reference passes to the system, which lets go of it once the request is done.
void ConsumeSlot(kit::PPCContext& ctx, uint8_t* base, uint32_t slot) { ReleaseSlot(ctx, base, slot); }

}  // namespace

KIT_GUEST_DEFINE(AsyncRequest::Create) {
  const uint32_t request = kit::CallU32(ctx, base, Heap::Alloc_address, AsyncRequest::kSize, 0u);
  if (request != 0) {
    std::memset(kit::HostAddress(base, request), 0, AsyncRequest::kSize);
    kit::StoreU32(base, request + AsyncRequest::kVtable, AsyncRequest::kVtableAddress);
    kit::StoreU32(base, request + AsyncRequest::kFile, AsyncRequest::kNoFile);
  }
  ctx.r3.u64 = request;
}

KIT_GUEST_DEFINE(AsyncRequestSystem::Submit) {
  const uint32_t slot = ctx.r4.u32;
  const uint32_t request = kit::LoadU32(base, slot);
  // A request by file word names a catalogued file: its data file is where the manager says.
  kit::GuestFrame frame(ctx, base, 16 + ResourceManager::kPathBufferSize);
  const uint32_t outputs = frame.Local(0);
  const uint32_t path = frame.Local(16);
  const bool found = kit::Call(ctx, base, ResourceManager::LocateFile_address, ResourceManager::kAddress,
                               kit::LoadU32(base, request + AsyncRequest::kFile), outputs, outputs + 4, outputs + 8,
                               path, ResourceManager::kPathBufferSize) & 0xFF;
  CarryOut(base, request, found ? CText(base, path) : std::string());
  ConsumeSlot(ctx, base, slot);
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(AsyncRequestSystem::SubmitFileRequest) {
  const std::string path = CText(base, ctx.r4.u32);
  const uint32_t slot = ctx.r6.u32;
  CarryOut(base, kit::LoadU32(base, slot), path);
  ConsumeSlot(ctx, base, slot);
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(AsyncRequestSystem::Cancel) {
  // Requests are carried out when submitted: there is never one left to stop.
  ConsumeSlot(ctx, base, ctx.r4.u32);
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(LoadRecord::Init) {
  const uint32_t record = ctx.r3.u32;
  std::memset(kit::HostAddress(base, record), 0, LoadRecord::kSize);
  kit::StoreU32(base, record + LoadRecord::kFile, 0xFFFFFFFF);
}

KIT_GUEST_DEFINE(LoadRecord::ReleaseAttachment) { ReleaseSlot(ctx, base, ctx.r3.u32 + LoadRecord::kRequest); }

KIT_GUEST_DEFINE(LoadRecord::GetFileSize) {
  const uint32_t record = ctx.r3.u32;
  kit::GuestFrame frame(ctx, base, ResourceManager::kPathBufferSize);
  const uint32_t path = frame.Local(0);
  kit::Call(ctx, base, FormatFilePath_address, path, kit::LoadU32(base, record + LoadRecord::kLocationPath),
            ResourceManager::kPathBufferSize);
  uint64_t size = 0;
  if (const uint32_t handle = kit::kernel::OpenGameFile(CText(base, path))) {
    size = kit::kernel::GameFileSize(handle).value_or(0);
    kit::kernel::CloseGameFile(handle);
  }
  // Files of 4 GB or more cannot be described by the game's 32-bit sizes.
  ctx.r3.u64 = size > 0xFFFFFFFFu ? 0 : size;
}

KIT_GUEST_DEFINE(AllocArenaBlockRounded) {
  const auto [size, index, flags] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t arena = index < Heap::kArenaSlots ? kit::LoadU32(base, Heap::kArenaTableAddress + 4 * index) : 0;
  if (arena == 0 || size > 0xFFFFF800u) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t rounded = (size + AsyncRequest::kSectorSize - 1) & ~(AsyncRequest::kSectorSize - 1);
  ctx.r3.u64 = kit::Call(ctx, base, HeapArena::AllocLocked_address, arena, rounded, flags | 0x6u);
}

KIT_GUEST_DEFINE_CONSTRUCTOR(DataBlockObject) {
  const uint32_t object = ctx.r3.u32;
  kit::Call(ctx, base, ManagedObject::Construct_address, object);
  kit::StoreU32(base, object, DataBlockObject::kVtableAddress);
  kit::StoreU8(base, object + DataBlockObject::kRequestFlags, 0);
  kit::StoreU32(base, object + DataBlockObject::kRecord, 0);
  kit::StoreU32(base, object + DataBlockObject::kData, 0);
  kit::StoreU8(base, object + DataBlockObject::kStatus, 0);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE_DESTRUCTOR(DataBlockObject) {
  const uint32_t object = ctx.r3.u32;
  kit::StoreU32(base, object, DataBlockObject::kVtableAddress);
  kit::Call(ctx, base, DataBlockObject::ReleaseData_address, object, 1u);
  kit::Call(ctx, base, ManagedObject::Destruct_address, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(DataBlockObject::DetachData) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t data = kit::LoadU32(base, object + DataBlockObject::kData);
  if (data != 0) kit::Call(ctx, base, Heap::SetBlockOwnerSlot_address, data, 0u);
  kit::StoreU32(base, object + DataBlockObject::kData, 0);
}

KIT_GUEST_DEFINE(DataBlockObject::ReleaseData) {
  const uint32_t object = ctx.r3.u32;
  const bool tell = ctx.r4.u8 != 0;
  const uint32_t record = kit::LoadU32(base, object + DataBlockObject::kRecord);
  if (record != 0) {
    if (tell) kit::Call(ctx, base, ResourceManager::CancelRequest_address, ResourceManager::kAddress, record);
    kit::Call(ctx, base, Heap::Free_address, kit::LoadU32(base, record + LoadRecord::kBuffer));
    kit::StoreU32(base, record + LoadRecord::kBuffer, 0);
    kit::Call(ctx, base, LoadRecord::ReleaseAttachment_address, record);
    kit::Call(ctx, base, Heap::Free_address, record);
    kit::StoreU32(base, object + DataBlockObject::kRecord, 0);
  }
  kit::Call(ctx, base, Heap::Free_address, kit::LoadU32(base, object + DataBlockObject::kData));
  kit::StoreU32(base, object + DataBlockObject::kData, 0);
  kit::StoreU8(base, object + DataBlockObject::kStatus, 0);
}

KIT_GUEST_DEFINE(DataBlockObject::PrepareLoad) {
  const auto [object, name, count, offset, block, callback] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  kit::StoreU32(base, object + DataBlockObject::kData, 0);
  kit::StoreU8(base, object + DataBlockObject::kRequestFlags, 0);
  kit::StoreU8(base, object + DataBlockObject::kStatus, 0);
  if (const uint32_t old = kit::LoadU32(base, object + DataBlockObject::kRecord)) {
    kit::Call(ctx, base, LoadRecord::ReleaseAttachment_address, old);
    kit::Call(ctx, base, Heap::Free_address, old);
    kit::StoreU32(base, object + DataBlockObject::kRecord, 0);
  }
  const uint32_t record = kit::CallU32(ctx, base, Heap::Alloc_address, LoadRecord::kSize, 0u);
  if (record == 0) {
    kit::Fatal("DataBlockObject::PrepareLoad: no memory for a load record");
    return;
  }
  kit::Call(ctx, base, LoadRecord::Init_address, record);
  kit::StoreU32(base, object + DataBlockObject::kRecord, record);
  const uint32_t hash = kit::LoadU32(base, object + EngineObject::kHash);
  kit::Call(ctx, base, ResourceManager::FillRequestLocations_address, ResourceManager::kAddress, record, name, hash);
  const uint64_t key = (uint64_t(kit::LoadU32(base, record + LoadRecord::kLocationPath)) << 32) +
                       kit::LoadU32(base, record + LoadRecord::kLocationOffset) + offset;
  kit::StoreU64(base, record + LoadRecord::kKey, key);
  kit::StoreU32(base, record + LoadRecord::kCount, count);
  kit::StoreU32(base, record + LoadRecord::kStart, offset);
  kit::StoreU32(base, record + LoadRecord::kCallbackArgument, object);
  kit::StoreU32(base, record + LoadRecord::kBuffer, block);
  kit::StoreU32(base, record + LoadRecord::kCallback, callback != 0 ? callback : DataBlockObject::OnLoadEvent_address);
  kit::CallVirtual(ctx, base, object, DataBlockObject::kSlotSetName, hash, name, 1u);
}

KIT_GUEST_DEFINE(DataBlockObject::AdoptLoadedData) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t record = kit::LoadU32(base, object + DataBlockObject::kRecord);
  if (record == 0) return;
  const uint32_t block = kit::LoadU32(base, record + LoadRecord::kBuffer);
  if (block != 0) kit::Call(ctx, base, Heap::SetBlockOwnerSlot_address, block, object + DataBlockObject::kData);
  kit::StoreU32(base, object + DataBlockObject::kData, block);
  kit::Call(ctx, base, LoadRecord::ReleaseAttachment_address, record);
  kit::Call(ctx, base, Heap::Free_address, record);
  kit::StoreU32(base, object + DataBlockObject::kRecord, 0);
}

KIT_GUEST_DEFINE(DataBlockObject::OnLoadEvent) {
  const uint32_t object = ctx.r3.u32;
  switch (ctx.r4.u32) {
    case 3:
      kit::Call(ctx, base, DataBlockObject::AdoptLoadedData_address, object);
      kit::StoreU8(base, object + DataBlockObject::kStatus, 2);
      break;
    case 4:
      kit::Call(ctx, base, DataBlockObject::ReleaseData_address, object, 0u);
      break;
    case 5:
      // The record is still queued with the resource manager: it must forget it before the
      // record is freed, or a later pump would start freed memory.
      kit::Call(ctx, base, DataBlockObject::ReleaseData_address, object, 1u);
      kit::StoreU8(base, object + DataBlockObject::kStatus, 4);
      break;
    default:
      break;
  }
  ctx.r3.u64 = 1;
}

}  // namespace veskara::guest
