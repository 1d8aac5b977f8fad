#include "managers/data_load.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "async_requests/async_requests.h"
#include "engine_objects/class_accessors.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_creators.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "engine_sync/critical_section.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "heap/heap_arena.h"
#include "kit/logging.h"
#include "level_packages/krq_chunk.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "resource_manager/resource_manager.h"
#include "veskara_pch.h"

namespace veskara::guest {

namespace {

using L = DataLoad;
using B = DataBlockObject;

constexpr uint32_t RoundUp(uint32_t value, uint32_t unit) { return (value + unit - 1) & ~(unit - 1); }

uint32_t ByteSwap(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

void ConstructDataLoad(kit::PPCContext& ctx, uint8_t* base, uint32_t load) {
  kit::Call(ctx, base, B::Construct_address, load);
  kit::StoreU32(base, load, L::kVtableAddress);
  kit::StoreU32(base, load + L::kOwner, 0);
}

// What ReadEntry finds out about an entry, in the order of its result words.
struct EntryFacts {
  uint32_t name, stored, offset, unpacked, second, packing;
};

void WriteFacts(uint8_t* base, const uint32_t (&out)[6], const EntryFacts& f) {
  const uint32_t values[6] = {f.name, f.stored, f.offset, f.unpacked, f.second, f.packing};
  for (int i = 0; i < 6; ++i) kit::StoreU32(base, out[i], values[i]);
}

// Reads the 76-byte header file of an entry; false when it cannot be read.
bool ReadHeaderFile(kit::PPCContext& ctx, uint8_t* base, uint32_t path, uint32_t buffer) {
  kit::GuestFrame frame(ctx, base, FileRef::kSize);
  const uint32_t file = frame.Local(0);
  kit::Call(ctx, base, FileRef::Construct_address, file);
  kit::Call(ctx, base, FileRef::Open_address, file, path);
  const bool read = kit::CallBool(ctx, base, FileRef::Read_address, file, buffer, ArchiveHeaderFile::kSize);
  kit::Call(ctx, base, FileRef::Destruct_address, file);
  return read;
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(FileRef) {
  kit::StoreU32(base, ctx.r3.u32, FileRef::kVtableAddress);
  kit::StoreU32(base, ctx.r3.u32 + FileRef::kFile, 0);
}

KIT_GUEST_DEFINE(FileRef::Destroy) { RunDeletingDestructor(ctx, base, FileRef::Destruct_address); }

KIT_GUEST_DEFINE(DataLoad::Create) { CreateOnHeap(ctx, base, L::kSize, &ConstructDataLoad); }

KIT_GUEST_DEFINE(DataLoad::PoolCreateOrDestroy) {
  static constexpr PooledClass kPool{L::kPoolGuard, L::kPool, 8, ChunkPool80::Alloc_address, ChunkPool80::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructDataLoad);
}

KIT_GUEST_DEFINE_DESTRUCTOR(DataLoad) {
  const uint32_t load = ctx.r3.u32;
  ReleaseSlot(ctx, base, load + L::kOwner);
  kit::Call(ctx, base, B::Destruct_address, load);
}

KIT_GUEST_DEFINE(DataLoad::Destroy) { RunDeletingDestructor(ctx, base, L::Destruct_address); }

KIT_GUEST_DEFINE(DataLoad::ReadEntry) {
  const auto [entry, named, o0, o1, o2, o3, o4, o5] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t out[6] = {o0, o1, o2, o3, o4, o5};
  const uint32_t name = kit::LoadU32(base, named + EngineObject::kName);
  const uint32_t stored_word = kit::LoadU32(base, entry + ArchiveEntry::kStoredSize);
  if ((stored_word & ArchiveEntry::kHasHeaderFile) == 0) {
    const uint32_t unpacked = kit::LoadU32(base, entry + ArchiveEntry::kUnpackedSize);
    const uint32_t offset = kit::LoadU32(base, entry + ArchiveEntry::kFileOffset);
    WriteFacts(base, out, {name, stored_word, offset, unpacked != 0 ? unpacked : stored_word, offset,
                           unpacked != 0 ? uint32_t{L::kPackedDirect} : uint32_t{L::kStoredAsIs}});
    ctx.r3.u64 = 1;
    return;
  }
  const uint32_t link = entry + ArchiveEntry::kFileOffset;
  const uint32_t path = link + kit::LoadU32(base, link);
  ctx.r3.u64 = 0;
  const uint32_t buffer = kit::CallU32(ctx, base, Heap::Alloc_address, ArchiveHeaderFile::kSize, 0u);
  if (buffer == 0) {
    kit::Call(ctx, base, EmptyCallback_address, path);
    ctx.r3.u64 = 0;
    return;
  }
  if (!ReadHeaderFile(ctx, base, path, buffer)) {
    kit::Call(ctx, base, EmptyCallback_address, path);
    kit::Call(ctx, base, Heap::Free_address, buffer);
    ctx.r3.u64 = 0;
    return;
  }
  for (uint32_t at = 0; at < ArchiveHeaderFile::kSize; at += 4)
    kit::StoreU32(base, buffer + at, ByteSwap(kit::LoadU32(base, buffer + at)));
  const uint32_t unpacked = kit::LoadU32(base, buffer + ArchiveHeaderFile::kUnpackedSize);
  const uint32_t stored = kit::LoadU32(base, buffer + ArchiveHeaderFile::kStoredSize);
  WriteFacts(base, out, {name, stored, kit::LoadU32(base, buffer + ArchiveHeaderFile::kFileOffset),
                         unpacked != 0 ? unpacked : stored, 0,
                         unpacked != 0 ? uint32_t{L::kPackedWithHeader} : uint32_t{L::kStoredAsIs}});
  kit::Call(ctx, base, Heap::Free_address, buffer);
  ctx.r3.u64 = 2;
}

KIT_GUEST_DEFINE(DataLoad::Start) {
  const uint32_t load = ctx.r3.u32;
  const uint32_t owner = ctx.r4.u32;
  const uint32_t entry = ctx.r5.u32;
  const uint32_t named = kit::LoadU32(base, owner + ManagedObject::kAttachment);
  kit::GuestFrame frame(ctx, base, 32);
  const uint32_t facts = frame.Local(0);  // name, stored, offset, unpacked, second, packing
  const uint32_t self = frame.Local(24);
  const uint32_t kind = kit::CallU32(ctx, base, L::ReadEntry_address, entry, named, facts, facts + 4, facts + 8,
                                     facts + 12, facts + 16, facts + 20);
  const uint32_t name = kit::LoadU32(base, facts);
  const uint32_t stored = kit::LoadU32(base, facts + 4);
  const uint32_t offset = kit::LoadU32(base, facts + 8);
  ctx.r3.u64 = 0;
  if (kind == 0 || name == 0 || kit::LoadU8(base, name) == 0 || stored == 0) return;
  kit::Call(ctx, base, RefPtr::Assign_address, load + L::kOwner, owner);
  kit::StoreU32(base, load + L::kStoredSize, stored);
  kit::StoreU32(base, load + L::kUnpackedSize, kit::LoadU32(base, facts + 12));
  kit::StoreU32(base, load + L::kDirectOffset, kit::LoadU32(base, facts + 16));
  kit::StoreU8(base, load + L::kPacking, static_cast<uint8_t>(kit::LoadU32(base, facts + 20)));
  if (kind == 1) kit::CallVirtual(ctx, base, load, L::kSlotSetName, kit::LoadU32(base, named + EngineObject::kHash), 0u, 0u);
  kit::StoreU32(base, self, load);
  kit::Call(ctx, base, RefPtr::CopyAssign_address, owner + ManagedObject::kSecondRef, self);
  kit::Call(ctx, base, B::PrepareLoad_address, load, name, stored + (offset & L::kSectorMask), offset & ~L::kSectorMask,
            0u, L::OnLoadEvent_address);
  kit::Call(ctx, base, ResourceManager::QueueDataBlock_address, ResourceManager::kAddress, load, 1u);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(DataLoad::OnLoadEvent) {
  const uint32_t load = ctx.r3.u32;
  switch (ctx.r4.u32) {
    case L::kEventAllocate: kit::Call(ctx, base, L::Allocate_address, load); break;
    case L::kEventUnpack: kit::Call(ctx, base, L::Unpack_address, load); break;
    case L::kEventRelocate: kit::Call(ctx, base, L::Relocate_address, load); break;
    case L::kEventFailed: kit::StoreU8(base, load + B::kStatus, L::kStateFailed); break;
    default: break;
  }
  ctx.r3.u64 = 1;
}

// The destination block: the unpacked size in whole sectors, one sector more when packed so
// that packed bytes read to the block's end can be unpacked toward its start. The read
// position is kept relative to the block, as the request pump reads it.
KIT_GUEST_DEFINE(DataLoad::Allocate) {
  const uint32_t load = ctx.r3.u32;
  const uint32_t record = kit::LoadU32(base, load + B::kRecord);
  const uint8_t packing = kit::LoadU8(base, load + L::kPacking);
  const uint32_t size = RoundUp(kit::LoadU32(base, load + L::kUnpackedSize), L::kSector) + (packing ? L::kSector : 0);
  const uint32_t block = kit::CallU32(ctx, base, AllocArenaBlockRounded_address, size, L::kDataArena, L::kDataAllocFlags);
  if (block == 0) {
    kit::Call(ctx, base, EmptyCallback_address, kit::LoadU32(base, record + LoadRecord::kLocationPath));
    ctx.r3.u64 = 0;
    return;
  }
  kit::StoreU32(base, record + LoadRecord::kBuffer, block);
  if (packing == L::kPackedDirect) {
    const uint32_t read = RoundUp(kit::LoadU32(base, record + LoadRecord::kCount), L::kSector);
    kit::StoreU32(base, record + LoadRecord::kBufferOffset, size - read);
  }
  kit::StoreU8(base, record + LoadRecord::kFlagBits, kit::LoadU8(base, record + LoadRecord::kFlagBits) | 0x2);
  ctx.r3.u64 = 1;
}

// Packed data is one of the game's "KRQ" chunks. A chunk that does not unpack to exactly the
// entry's unpacked size, or would not fit its block, fails the load (state 4) and leaves the
// block as read.
KIT_GUEST_DEFINE(DataLoad::Unpack) {
  const uint32_t load = ctx.r3.u32;
  const uint8_t packing = kit::LoadU8(base, load + L::kPacking);
  if (packing == L::kStoredAsIs) return;
  const uint32_t record = kit::LoadU32(base, load + B::kRecord);
  const uint32_t block = record != 0 ? kit::LoadU32(base, record + LoadRecord::kBuffer) : 0;
  const uint32_t unpacked = kit::LoadU32(base, load + L::kUnpackedSize);
  const uint32_t stored = kit::LoadU32(base, load + L::kStoredSize);
  const uint32_t misalignment = kit::LoadU32(base, load + L::kDirectOffset) & L::kSectorMask;
  const uint32_t read_at = packing == L::kPackedDirect ? kit::LoadU32(base, record + LoadRecord::kBufferOffset) : 0;
  const uint32_t capacity = RoundUp(unpacked, L::kSector) + L::kSector;
  std::vector<uint8_t> plain;
  const bool fits = block != 0 && uint64_t{read_at} + misalignment + stored <= capacity;
  if (!fits || !ReadKrqChunk(kit::HostAddress(base, block + read_at + misalignment), stored, plain) ||
      plain.size() != unpacked) {
    KIT_LOG(kit::RegisterLogCategory("resources"), spdlog::level::err,
            "[data] The packed data of a load does not unpack to its {} bytes; the load fails", unpacked);
    kit::StoreU8(base, load + B::kStatus, L::kStateFailed);
    return;
  }
  std::memcpy(kit::HostAddress(base, block), plain.data(), plain.size());
  kit::StoreU8(base, load + L::kPacking, L::kStoredAsIs);
}

KIT_GUEST_DEFINE(DataLoad::Relocate) {
  const uint32_t load = ctx.r3.u32;
  ctx.r3.u64 = 1;
  kit::Call(ctx, base, L::Unpack_address, load);
  if (kit::LoadU8(base, load + B::kStatus) == L::kStateFailed) {
    ctx.r3.u64 = 1;
    return;
  }
  kit::Call(ctx, base, B::AdoptLoadedData_address, load);
  uint32_t block = kit::LoadU32(base, load + B::kData);
  const uint32_t arena = kit::CallU32(ctx, base, Heap::FindArena_address, block);
  const uint32_t trimmed = kit::CallU32(ctx, base, HeapArena::ReallocLocked_address, arena, block,
                                        RoundUp(kit::LoadU32(base, load + L::kUnpackedSize), Heap::kUnit));
  if (trimmed != 0) block = trimmed;
  const uint32_t code = kit::LoadU32(base, block);
  if (std::find(std::begin(L::kKeepPlacementCodes), std::end(L::kKeepPlacementCodes), code) ==
      std::end(L::kKeepPlacementCodes))
    kit::Call(ctx, base, Heap::SetBlockPlacement_address, block, L::kTopDownPlacement);
  block = kit::CallU32(ctx, base, HeapArena::RelocateBlock_address, arena, block, 1u, L::kMoveMode);
  kit::StoreU32(base, load + B::kData, block);
  kit::Call(ctx, base, ClassKeyTable::Lookup_address, block, code);
  if (kit::CallVirtualBool(ctx, base, block, L::kSlotMustWait)) {
    const uint32_t table = HandleTable::kAddress;
    CriticalSectionScope lock(ctx, base, table + HandleTable::kTableLock);
    if (kit::CallBool(ctx, base, HandleTable::EnsurePendingJob_address, table)) {
      kit::GuestFrame frame(ctx, base, 8);
      kit::StoreU32(base, frame.Local(0), load | HandleTable::kTagCompleteLoad);
      const uint32_t job = kit::LoadU32(base, table + HandleTable::kPendingJob);
      kit::Call(ctx, base, PtrArrayOps::AppendCopies_address, job + PendingJob::kArray, frame.Local(0), 1u);
      kit::StoreU8(base, load + B::kRequestFlags, kit::LoadU8(base, load + B::kRequestFlags) | L::kFlagBusy);
    }
  } else {
    kit::Call(ctx, base, L::Complete_address, load);
  }
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(DataLoad::Complete) {
  const uint32_t load = ctx.r3.u32;
  const uint32_t owner = kit::LoadU32(base, load + L::kOwner);
  const uint32_t object = kit::LoadU32(base, load + B::kData);
  kit::Call(ctx, base, B::DetachData_address, load);
  kit::Call(ctx, base, InPlaceObject::Bind_address, object, owner);
  kit::Call(ctx, base, ManagedObject::SetHandle_address, owner, object);
  kit::Call(ctx, base, Heap::SetBlockTag_address, object, InPlaceObject::OnResourceEvent_address);
  kit::Call(ctx, base, Heap::SetBlockFlag_address, object, 1u);
  bool aligned = false;
  for (uint32_t type = kit::CallVirtualU32(ctx, base, object, L::kSlotGetType); type != 0 && !aligned;
       type = kit::LoadU32(base, type))
    aligned = type == L::kAlignedTypeDescriptorAddress;
  if (!aligned) kit::Call(ctx, base, Heap::SetBlockAlignClass_address, object, 0u);
  kit::StoreU8(base, load + B::kStatus, L::kStateComplete);
  kit::StoreU8(base, load + B::kRequestFlags, kit::LoadU8(base, load + B::kRequestFlags) & ~L::kFlagBusy);
  // The owner's reference to the load goes last, under the table's lock: it may be the last.
  kit::GuestFrame frame(ctx, base, 8);
  kit::StoreU32(base, frame.Local(0), 0);
  CriticalSectionScope lock(ctx, base, HandleTable::kAddress + HandleTable::kTableLock);
  kit::Call(ctx, base, RefPtr::CopyAssign_address, owner + ManagedObject::kSecondRef, frame.Local(0));
}

KIT_GUEST_BIND(L::GetType_address, &ReturnConstant<L::kTypeDescriptorAddress>, "DataLoad::GetType");
KIT_GUEST_BIND(L::GetClassInfo_address, &ReturnConstant<L::kClassInfoAddress>, "DataLoad::GetClassInfo");
KIT_GUEST_BIND(L::GetClassStatic_address, &ReturnWordAt<L::kClassStaticAddress>, "DataLoad::GetClassStatic");
KIT_GUEST_BIND(L::GetClassInfoWord_address, &ReturnWordAt<L::kClassInfoAddress>, "DataLoad::GetClassInfoWord");

}  // namespace veskara::guest
