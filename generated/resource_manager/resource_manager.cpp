// The resource manager's object, its mounted packages and the lookups over their directories.
#include "resource_manager/resource_manager.h"

#include <cstdio>
#include <string>

#include "async_requests/async_requests.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "engine_sync/critical_section.h"
#include "heap/heap.h"
#include "kit/logging.h"
#include "lists/owned_arrays.h"
#include "managers/manager.h"
#include "resource_manager/ref_vector.h"
#include "strings/string.h"
#include "strings/string_array.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using E = PackageEntry;
using P = Package;
using R = ResourceManager;


// The file-path format: a file name becomes a path in the data folder under the game data root.
constexpr char kFilePathPrefix[] = "game:\\Data\\";

uint32_t PackageAt(const uint8_t* base, uint32_t manager, uint32_t i) {
  return kit::LoadU32(base, kit::LoadU32(base, manager + R::kPackageData) + 4 * i);
}

// The data-file name of a number, or the empty text when the package has none of that number.
uint32_t DataFileName(const uint8_t* base, uint32_t package, uint32_t number) {
  const uint32_t names = package + P::kDataFileNames;
  if (number >= kit::LoadU32(base, names + StringArray::kCount)) return String::kEmptyTextAddress;
  const uint32_t text = kit::LoadU32(base, kit::LoadU32(base, names + StringArray::kData) + 4 * number);
  return text != 0 ? text : String::kEmptyTextAddress;
}

bool Valid(const uint8_t* base, uint32_t entry) { return entry != 0 && (kit::LoadU32(base, entry + E::kFlags) & E::kValid); }

// The first valid entry that `find` gives in mount order.
template <typename Find>
uint32_t FirstValid(kit::PPCContext& ctx, uint8_t* base, uint32_t manager, Find find) {
  const uint32_t count = kit::LoadU32(base, manager + R::kPackageCount);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = find(PackageAt(base, manager, i));
    if (Valid(base, entry)) return entry;
  }
  (void)ctx;
  return 0;
}

// The package in mount order whose directory holds an entry `find` gives (valid or not).
template <typename Find>
std::pair<uint32_t, uint32_t> FirstFound(uint8_t* base, uint32_t manager, Find find) {
  const uint32_t count = kit::LoadU32(base, manager + R::kPackageCount);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t package = PackageAt(base, manager, i);
    if (const uint32_t entry = find(package)) return {package, entry};
  }
  return {0, 0};
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(ResourceManager) {
  const uint32_t manager = ctx.r3.u32;
  kit::Call(ctx, base, Manager::Construct_address, manager, 0u);
  kit::StoreU32(base, manager, R::kVtableAddress);
  kit::StoreU32(base, manager + R::kPackages, R::kPackageVectorVtableAddress);
  kit::StoreU32(base, manager + R::kPackages + RefPtrVector::kCapacity, 0);
  kit::StoreU32(base, manager + R::kPackages + RefPtrVector::kGrowthStep, 4);
  kit::StoreU32(base, manager + R::kPackageCount, 0);
  kit::StoreU32(base, manager + R::kPackageData, 0);
  kit::StoreU32(base, manager + R::kPending + PtrArray::kCapacity, 0);
  kit::StoreU32(base, manager + R::kPending + PtrArray::kGrowthStep, 4);
  kit::StoreU32(base, manager + R::kPendingCount, 0);
  kit::StoreU32(base, manager + R::kPendingData, 0);
  InitializeCriticalSection(ctx, base, manager + R::kLock);
  kit::Call(ctx, base, EngineObject::SetName_address, manager, EngineObject::kNoHash, R::kNameAddress, 0u);
  kit::StoreU32(base, manager + R::kUnused292, 0);
  kit::StoreU32(base, manager + R::kFirstSlot, 0);
  kit::StoreU32(base, manager + R::kInFlight, 0);
  kit::StoreU8(base, manager + R::kNeedsSort, 0);
  kit::StoreU32(base, manager + Manager::kOrdering, static_cast<uint32_t>(R::kOrdering));
  kit::StoreU32(base, manager + Manager::kFlags, kit::LoadU32(base, manager + Manager::kFlags) & ~0x8u);
  for (uint32_t s = 0; s < R::kSlotCount; ++s) kit::StoreU32(base, manager + R::kSlots + 4 * s, 0);
  ctx.r3.u64 = manager;
}

KIT_GUEST_DEFINE_DESTRUCTOR(ResourceManager) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  kit::StoreU32(base, manager, R::kVtableAddress);
  kit::Call(ctx, base, Heap::Free_address, kit::LoadU32(base, manager + R::kPendingData));
  kit::StoreU32(base, manager + R::kPendingData, 0);
  kit::Call(ctx, base, RefPtrVector::Destruct_address, manager + R::kPackages);
  kit::Call(ctx, base, Manager::Destruct_address, manager);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, manager);
  ctx.r3.u64 = manager;
}

KIT_GUEST_DEFINE(ResourceManager::GetType) { ctx.r3.u64 = R::kTypeDescriptorAddress; }
KIT_GUEST_DEFINE(ResourceManager::GetClassInfo) { ctx.r3.u64 = R::kClassInfoAddress; }
KIT_GUEST_DEFINE(ResourceManager::GetClassStatic) { ctx.r3.u64 = R::kClassStatic.Get(base); }
KIT_GUEST_DEFINE(ResourceManager::GetClassInfoWord) { ctx.r3.u64 = kit::LoadU32(base, R::kClassInfoAddress); }

KIT_GUEST_DEFINE(ResourceManager::MountPackage) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t descriptor = ctx.r4.u32;
  CriticalSectionScope lock(ctx, base, manager + R::kLock);
  const uint32_t package = kit::CallU32(ctx, base, Heap::Alloc_address, P::kSize, 0u);
  if (package == 0) {
    KIT_LOG(kit::RegisterLogCategory("resources"), spdlog::level::err, "No memory for a package");
    return;
  }
  const bool taken = kit::Call(ctx, base, Package::Construct_address, package, descriptor) & 1;
  AddRef(base, package);  // the local reference
  if (taken) {
    const uint32_t count = kit::LoadU32(base, manager + R::kPackageCount);
    kit::Call(ctx, base, RefPtrVector::Resize_address, manager + R::kPackages, count + 1, KeyedRefVector::kKeepStep);
    if (kit::LoadU32(base, manager + R::kPackageCount) == count + 1) {
      const uint32_t slot = kit::LoadU32(base, manager + R::kPackageData) + 4 * count;
      kit::GuestFrame frame(ctx, base, 16);
      kit::StoreU32(base, frame.Local(0), package);
      kit::Call(ctx, base, RefPtr::CopyAssign_address, slot, frame.Local(0));
    }
  }
  ReleaseRef(ctx, base, package);
  kit::Call(ctx, base, R::ListCategory2DEntries_address, manager);
}

KIT_GUEST_DEFINE(ResourceManager::ListCategory2DEntries) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t list = R::kCategory2DListAddress;
  const uint32_t packages = kit::LoadU32(base, manager + R::kPackageCount);
  auto each = [&](auto visit) {
    for (uint32_t i = 0; i < packages; ++i) {
      const uint32_t package = PackageAt(base, manager, i);
      const uint32_t count = kit::LoadU32(base, package + P::kEntryCount);
      const uint32_t entries = kit::LoadU32(base, package + P::kEntryData);
      for (uint32_t e = 0; e < count; ++e) {
        const uint32_t entry = entries + e * E::kEntrySize;
        if (((kit::LoadU32(base, entry + E::kId) >> 24) & 0x3F) == 0x2D) visit(package, entry);
      }
    }
  };
  uint32_t total = 0;
  each([&](uint32_t, uint32_t) { ++total; });
  kit::Call(ctx, base, KeyedRefVector::Resize_address, list, 0u, total);
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t source = frame.Local(0);
  each([&](uint32_t package, uint32_t entry) {
    const uint32_t count = kit::LoadU32(base, list + KeyedRefVector::kCount);
    kit::Call(ctx, base, KeyedRefVector::Resize_address, list, count + 1, KeyedRefVector::kKeepStep);
    if (kit::LoadU32(base, list + KeyedRefVector::kCount) != count + 1) return;  // no room: the list stops here
    const uint32_t element = kit::LoadU32(base, list + KeyedRefVector::kData) + count * KeyedRefVector::kElementSize;
    kit::StoreU32(base, element + KeyedRefVector::kElementKey, entry);
    kit::StoreU32(base, source, package);
    kit::Call(ctx, base, RefPtr::CopyAssign_address, element + KeyedRefVector::kElementRef, source);
  });
}

KIT_GUEST_DEFINE(ResourceManager::FindEntryById) {
  const uint32_t id = ctx.r4.u32;
  ctx.r3.u64 = FirstValid(ctx, base, ctx.r3.u32, [&](uint32_t package) {
    return kit::CallU32(ctx, base, Package::FindById_address, package, id);
  });
}

KIT_GUEST_DEFINE(ResourceManager::FindEntryByName) {
  const uint32_t name = ctx.r4.u32;
  ctx.r3.u64 = FirstValid(ctx, base, ctx.r3.u32, [&](uint32_t package) {
    return kit::CallU32(ctx, base, Package::FindByName_address, package, name);
  });
}

KIT_GUEST_DEFINE(ResourceManager::LocateFile) {
  const auto [manager, id, flag_out, offset_out, length_out, buffer, size] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t count = kit::LoadU32(base, manager + R::kPackageCount);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t package = PackageAt(base, manager, i);
    const uint32_t entry = kit::CallU32(ctx, base, Package::FindById_address, package, id);
    if (!Valid(base, entry)) continue;
    const uint32_t file = kit::LoadU32(base, entry + E::kLocations + E::kLocationFile);
    kit::Call(ctx, base, FormatFilePath_address, buffer, DataFileName(base, package, file), size);
    kit::StoreU32(base, offset_out, kit::LoadU32(base, entry + E::kLocations + E::kLocationOffset));
    kit::StoreU32(base, length_out, kit::LoadU32(base, entry + E::kStoredLength));
    kit::StoreU8(base, flag_out, 1);
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(ResourceManager::FillRequestLocations) {
  const auto [manager, request, name, id] = kit::Args<uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  const auto [package, entry] = FirstFound(base, manager, [&, name = name, id = id](uint32_t p) {
    return static_cast<uint32_t>(id == 0xFFFFFFFF ? kit::Call(ctx, base, Package::FindByName_address, p, name)
                                                   : kit::Call(ctx, base, Package::FindById_address, p, id));
  });
  for (uint32_t t = 0; t < LoadRecord::kLocationCount; ++t) {
    const uint32_t pair = request + LoadRecord::kLocations + t * LoadRecord::kLocationSize;
    const uint32_t location = entry + E::kLocations + t * E::kLocationSize;
    kit::StoreU32(base, pair + LoadRecord::kLocationPath,
            entry ? DataFileName(base, package, kit::LoadU32(base, location + E::kLocationFile)) : name);
    kit::StoreU32(base, pair + LoadRecord::kLocationOffset, entry ? kit::LoadU32(base, location + E::kLocationOffset) : 0);
  }
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(ResourceManager::FindInFlightRequest) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t wanted = kit::LoadU32(base, ctx.r4.u32);
  for (uint32_t s = 0; s < R::kSlotCount; ++s) {
    const uint32_t request = kit::LoadU32(base, manager + R::kSlots + 4 * s);
    if (request != 0 && kit::LoadU32(base, request + LoadRecord::kRequest) == wanted) {
      ctx.r3.u64 = request;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(FormatFilePath) {
  // sprintf_s with the file-path format: a path that does not fit leaves the buffer empty and
  // gives -1.
  const auto [buffer, name, size] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  std::string path = kFilePathPrefix;
  for (uint32_t i = 0; name != 0; ++i) {
    const char c = static_cast<char>(kit::LoadU8(base, name + i));
    if (c == 0) break;
    path.push_back(c);
  }
  if (buffer == 0 || size == 0) {
    ctx.r3.s64 = -1;
    return;
  }
  if (path.size() + 1 > size) {
    kit::StoreU8(base, buffer, 0);
    ctx.r3.s64 = -1;
    return;
  }
  for (size_t i = 0; i < path.size(); ++i) kit::StoreU8(base, buffer + i, static_cast<uint8_t>(path[i]));
  kit::StoreU8(base, buffer + path.size(), 0);
  ctx.r3.s64 = static_cast<int64_t>(path.size());
}

KIT_GUEST_DEFINE(ResourceManager::GetFileSize) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t name = ctx.r4.u32;
  const uint32_t entry = kit::CallU32(ctx, base, R::FindEntryByName_address, manager, name);
  if (entry != 0) {
    ctx.r3.u64 = kit::LoadU32(base, entry + E::kSize);
    return;
  }
  kit::GuestFrame frame(ctx, base, LoadRecord::kSize);
  const uint32_t record = frame.Local(0);
  kit::Call(ctx, base, LoadRecord::Init_address, record);
  kit::Call(ctx, base, R::FillRequestLocations_address, manager, record, name, 0xFFFFFFFFu);
  const uint32_t size = kit::CallU32(ctx, base, LoadRecord::GetFileSize_address, record);
  kit::Call(ctx, base, LoadRecord::ReleaseAttachment_address, record);
  ctx.r3.u64 = size;
}

KIT_GUEST_DEFINE(ResourceManager::LoadFile) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t name = ctx.r4.u32;
  uint32_t size = ctx.r5.u32;
  const uint32_t start = ctx.r6.u32;
  uint32_t buffer = ctx.r7.u32;
  if (size == 0) size = kit::CallU32(ctx, base, R::GetFileSize_address, manager, name);
  ctx.r3.u64 = 0;
  if (size == 0) return;
  if (buffer == 0) {
    buffer = kit::CallU32(ctx, base, AllocArenaBlockRounded_address, size, 0u, 16u);
    if (buffer == 0) return;
  }
  kit::GuestFrame frame(ctx, base, DataBlockObject::kSize + 4);
  const uint32_t block = frame.Local(0);
  kit::Call(ctx, base, DataBlockObject::Construct_address, block);
  kit::Call(ctx, base, DataBlockObject::PrepareLoad_address, block, name, size, start, buffer, 0u);
  kit::Call(ctx, base, R::QueueRequest_address, manager, kit::LoadU32(base, block + DataBlockObject::kRecord), 0u);
  kit::Call(ctx, base, DataBlockObject::DetachData_address, block);
  kit::Call(ctx, base, DataBlockObject::Destruct_address, block);
  ctx.r3.u64 = buffer;
}

}  // namespace veskara::guest
