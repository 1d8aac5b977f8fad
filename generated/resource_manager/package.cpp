// Packages: building a package's directory from its index, and the lookups over it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "async_requests/async_requests.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "kit/logging.h"
#include "lists/owned_arrays.h"
#include "managers/manager.h"
#include "resource_manager/package_index.h"
#include "resource_manager/resource_manager.h"
#include "strings/string.h"
#include "strings/string_array.h"
#include "xlib/crt/crt.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using E = PackageEntry;
using P = Package;


spdlog::logger* Log() {
  static spdlog::logger* const log = kit::RegisterLogCategory("resources");
  return log;
}

std::string CText(const uint8_t* base, uint32_t address) {
  std::string text;
  if (address == 0) return text;
  for (char c; (c = static_cast<char>(kit::LoadU8(base, address + text.size()))) != 0;) text.push_back(c);
  return text;
}

void WriteCText(uint8_t* base, uint32_t address, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) kit::StoreU8(base, address + i, static_cast<uint8_t>(text[i]));
  kit::StoreU8(base, address + text.size(), 0);
}

uint32_t Category(uint32_t id) { return (id >> 24) & 0x3F; }

// The versions an entry's category accepts; an unknown category is read as category 1.
bool VersionAccepted(uint32_t category, uint32_t version) {
  switch (category) {
    case 0x2D: return version == 10 || version == 0xFFFFFFFF || version == 0;
    case 0x14: return version == 1 || version == 0;
    case 0x1D: return version == 15 || version == 0;
    case 0x2B: return version == 0;
    default: return version == 10144 || version == 0;
  }
}

bool KnownCategory(uint32_t category) {
  return category == 0x01 || category == 0x14 || category == 0x1D || category == 0x2B || category == 0x2D;
}

constexpr uint32_t kReplacementIdBase = 0x41000000;
constexpr uint32_t kIndexArena = 0;
constexpr uint32_t kLocalsNames = 0;       // index name, base name
constexpr uint32_t kLocalsNameSize = 260;
constexpr uint32_t kLocalsSlot = 2 * kLocalsNameSize;
constexpr uint32_t kLocalsBlock = kLocalsSlot + 16;
constexpr uint32_t kLocalsSize = kLocalsBlock + DataBlockObject::kSize + 4;

// Reads the whole index file into a fresh arena buffer; empty when it is missing or unreadable.
std::vector<uint8_t> ReadIndex(kit::PPCContext& ctx, uint8_t* base, const kit::GuestFrame& frame, uint32_t name) {
  const uint32_t size = kit::CallU32(ctx, base, ResourceManager::GetFileSize_address, ResourceManager::kAddress, name);
  if (size == 0) return {};
  const uint32_t buffer = kit::CallU32(ctx, base, AllocArenaBlockRounded_address, size, kIndexArena, 0u);
  if (buffer == 0) {
    KIT_LOG(Log(), spdlog::level::err, "No memory for the {}-byte package index {}", size, CText(base, name));
    return {};
  }
  const uint32_t block = frame.Local(kLocalsBlock);
  kit::Call(ctx, base, DataBlockObject::Construct_address, block);
  kit::Call(ctx, base, DataBlockObject::PrepareLoad_address, block, name, size, 0u, buffer, 0u);
  const uint32_t record = kit::LoadU32(base, block + DataBlockObject::kRecord);
  kit::Call(ctx, base, ResourceManager::QueueRequest_address, ResourceManager::kAddress, record, 0u);
  // A load that did not arrive released its record and the buffer with it.
  const bool arrived = kit::LoadU8(base, block + DataBlockObject::kStatus) == 2;
  kit::Call(ctx, base, DataBlockObject::DetachData_address, block);
  kit::Call(ctx, base, DataBlockObject::Destruct_address, block);
  if (!arrived) return {};
  std::vector<uint8_t> bytes(size);
  std::copy_n(kit::HostAddress(base, buffer), size, bytes.begin());
  kit::Call(ctx, base, Heap::Free_address, buffer);
  return bytes;
}

void AppendDataFileName(kit::PPCContext& ctx, uint8_t* base, uint32_t package, uint32_t slot,
                        uint32_t text, const std::string& name) {
  WriteCText(base, text, name);
  kit::Call(ctx, base, String::ConstructFromCStr_address, slot, text);
  kit::Call(ctx, base, StringArray::Append_address, package + P::kDataFileNames, slot);
  kit::Call(ctx, base, String::Release_address, slot);
}

// Fills the entries from the checked index; false when the name buffer cannot be had.
bool FillEntries(kit::PPCContext& ctx, uint8_t* base, uint32_t package, const std::vector<uint8_t>& file,
                 const package_index::Index& index) {
  const uint32_t count = static_cast<uint32_t>(index.records.size());
  uint32_t total = 0;
  for (const auto& record : index.records) total += static_cast<uint32_t>(record.name.size()) + 1;
  const uint32_t names = kit::CallU32(ctx, base, Heap::Alloc_address, total, 0u);
  if (names == 0) return false;
  kit::StoreU32(base, package + P::kNames, names);
  const uint32_t entries = kit::LoadU32(base, package + P::kEntryData);
  uint32_t at = names;
  uint32_t lowest = kit::LoadU32(base, package + P::kLowestId);
  uint32_t highest = kit::LoadU32(base, package + P::kHighestId);
  auto u32 = [&](uint32_t offset) {
    return uint32_t(file[offset]) << 24 | uint32_t(file[offset + 1]) << 16 | uint32_t(file[offset + 2]) << 8 |
           file[offset + 3];
  };
  for (uint32_t j = 0; j < count; ++j) {
    const auto& record = index.records[j];
    const uint32_t entry = entries + j * E::kEntrySize;
    WriteCText(base, at, record.name);
    kit::StoreU32(base, entry + E::kName, at);
    at += static_cast<uint32_t>(record.name.size()) + 1;
    const uint32_t r = record.offset;
    uint32_t id = u32(r + 4);
    const uint32_t version = u32(r + 8);
    uint32_t flags = u32(r + 12) | E::kValid;
    kit::StoreU32(base, entry + E::kSize, u32(r));
    kit::StoreU32(base, entry + E::kVersion, version);
    kit::StoreU32(base, entry + E::kStoredLength, u32(r + 16));
    kit::StoreU32(base, entry + E::kExtra, u32(r + 24));
    for (uint32_t t = 0; t < E::kLocationCount; ++t) {
      const uint32_t from = r + package_index::kRecordHeaderSize + (t < record.location_count ? t : 0) * 8;
      kit::StoreU32(base, entry + E::kLocations + t * E::kLocationSize + E::kLocationOffset, u32(from));
      kit::StoreU32(base, entry + E::kLocations + t * E::kLocationSize + E::kLocationFile, u32(from + 4));
    }
    kit::StoreU32(base, package + P::kTotalSize, kit::LoadU32(base, package + P::kTotalSize) + u32(r));
    uint32_t category = Category(id);
    if (KnownCategory(category)) {
      for (uint32_t k = 0; k < j; ++k) {
        if (kit::LoadU32(base, entries + k * E::kEntrySize + E::kId) == id) {
          KIT_LOG(Log(), spdlog::level::warn, "Package entry {} repeats id {:08X}", record.name, id);
          break;
        }
      }
    } else {
      id = kReplacementIdBase + j;
      category = 1;
    }
    if (!VersionAccepted(category, version)) {
      flags &= ~E::kValid;
      if (category == 1) id = kReplacementIdBase + j;
      kit::Call(ctx, base, EmptyCallback_address);
    }
    kit::StoreU32(base, entry + E::kId, id);
    kit::StoreU32(base, entry + E::kFlags, flags);
    lowest = std::min(lowest, id);
    highest = std::max(highest, id);
  }
  kit::StoreU32(base, package + P::kLowestId, lowest);
  kit::StoreU32(base, package + P::kHighestId, highest);
  return true;
}

// Sizes the entry array to the count; false when the heap cannot hold it.
bool SizeEntries(kit::PPCContext& ctx, uint8_t* base, uint32_t package, uint32_t count) {
  if (count == 0) return true;
  kit::Call(ctx, base, PackageEntryArray::Reserve_address, package + P::kEntries, count);
  if (kit::LoadU32(base, package + P::kEntryCapacity) < count || kit::LoadU32(base, package + P::kEntryData) == 0) return false;
  kit::StoreU32(base, package + P::kEntryCount, count);
  return true;
}

void FreeEntries(kit::PPCContext& ctx, uint8_t* base, uint32_t package) {
  kit::Call(ctx, base, Heap::Free_address, kit::LoadU32(base, package + P::kEntryData));
  kit::StoreU32(base, package + P::kEntryData, 0);
  kit::StoreU32(base, package + P::kEntryCapacity, 0);
  kit::StoreU32(base, package + P::kEntryCount, 0);
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(Package) {
  const uint32_t package = ctx.r3.u32;
  const uint32_t descriptor = ctx.r4.u32;
  kit::StoreU32(base, package + P::kVtable, P::kVtableAddress);
  kit::StoreU32(base, package + P::kRefCount, 0);
  for (uint32_t i = 0; i < 3; ++i) kit::StoreU32(base, package + P::kDescriptor + 4 * i, kit::LoadU32(base, descriptor + 4 * i));
  kit::Call(ctx, base, StringArray::Init_address, package + P::kDataFileNames, 0u, StringArray::kDefaultGrowthStep);
  kit::StoreU32(base, package + P::kEntryCapacity, 0);
  kit::StoreU32(base, package + P::kEntryStep, P::kEntryStepDefault);
  kit::StoreU32(base, package + P::kEntryCount, 0);
  kit::StoreU32(base, package + P::kEntryData, 0);
  kit::StoreU32(base, package + P::kSorted, 0xFFFFFFFF);
  kit::StoreU32(base, package + P::kNames, 0);
  kit::StoreU32(base, package + P::kTotalSize, 0);
  kit::StoreU32(base, package + P::kLastDataFile, 0);
  kit::StoreU32(base, package + P::kLowestId, 0xFFFFFFFF);
  kit::StoreU32(base, package + P::kHighestId, 0);

  // The index name is the path's last component in upper case; the data files are named after
  // it without its extension.
  std::string path = CText(base, kit::LoadU32(base, descriptor + PackageDescriptor::kIndexPath));
  const size_t cut = path.find_last_of("\\/:");
  std::string index_name = cut == std::string::npos ? path : path.substr(cut + 1);
  std::transform(index_name.begin(), index_name.end(), index_name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const std::string base_name = index_name.substr(0, index_name.find('.'));

  kit::GuestFrame frame(ctx, base, kLocalsSize);
  const uint32_t name = frame.Local(kLocalsNames);
  WriteCText(base, name, index_name.substr(0, kLocalsNameSize - 8));
  const std::vector<uint8_t> file = ReadIndex(ctx, base, frame, name);
  ctx.r3.u64 = 0;
  if (file.empty()) return;
  std::string why;
  const auto index = package_index::Check(file.data(), file.size(), &why);
  if (!index) {
    KIT_LOG(Log(), spdlog::level::err, "Package index {} refused: {}", index_name, why);
    return;
  }
  const uint32_t slot = frame.Local(kLocalsSlot);
  const uint32_t text = frame.Local(kLocalsNameSize);
  for (uint32_t i = 0; i <= index->last_data_file; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, ".%03u", i);
    AppendDataFileName(ctx, base, package, slot, text, base_name.substr(0, kLocalsNameSize - 16) + number);
  }
  kit::StoreU32(base, package + P::kLastDataFile, index->last_data_file);
  const uint32_t count = static_cast<uint32_t>(index->records.size());
  if (!SizeEntries(ctx, base, package, count) || !FillEntries(ctx, base, package, file, *index)) {
    KIT_LOG(Log(), spdlog::level::err, "No memory for the directory of package index {}", index_name);
    FreeEntries(ctx, base, package);
    return;
  }
  if (count != 0) {
    kit::Call(ctx, base, Crt::Qsort_address, kit::LoadU32(base, package + P::kEntryData), count, E::kEntrySize,
              ComparePackageEntriesById_address);
    kit::StoreU32(base, package + P::kSorted, 1);
  }
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE_DESTRUCTOR(Package) {
  const uint32_t package = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  kit::Call(ctx, base, Heap::Free_address, kit::LoadU32(base, package + P::kNames));
  kit::Call(ctx, base, Heap::Free_address, kit::LoadU32(base, package + P::kEntryData));
  kit::Call(ctx, base, StringArray::Destroy_address, package + P::kDataFileNames);
  kit::StoreU32(base, package + P::kVtable, RefCounted::kVtableAddress);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, package);
  ctx.r3.u64 = package;
}

KIT_GUEST_DEFINE(PackageEntryArray::Reserve) {
  const uint32_t array = ctx.r3.u32;
  const uint32_t count = ctx.r4.u32;
  uint64_t capacity = kit::LoadU32(base, array + PtrArray::kCapacity);
  const uint32_t step = std::max<uint32_t>(kit::LoadU32(base, array + PtrArray::kGrowthStep), 1);
  while (capacity < count) capacity += step;
  ResizeArrayStorage(ctx, base, array, capacity, E::kEntrySize);  // no room: unchanged
}

KIT_GUEST_DEFINE(ComparePackageEntriesById) {
  const uint32_t a = kit::LoadU32(base, ctx.r3.u32 + E::kId);
  const uint32_t b = kit::LoadU32(base, ctx.r4.u32 + E::kId);
  ctx.r3.s64 = a < b ? -1 : a > b ? 1 : 0;
}

KIT_GUEST_DEFINE(Package::FindById) {
  const uint32_t package = ctx.r3.u32;
  const uint32_t id = ctx.r4.u32;
  ctx.r3.u64 = 0;
  if (id < kit::LoadU32(base, package + P::kLowestId) || id > kit::LoadU32(base, package + P::kHighestId)) return;
  const uint32_t count = kit::LoadU32(base, package + P::kEntryCount);
  const uint32_t entries = kit::LoadU32(base, package + P::kEntryData);
  auto id_at = [&](int32_t i) { return kit::LoadU32(base, entries + uint32_t(i) * E::kEntrySize + E::kId); };
  if (count > 4 && static_cast<int32_t>(kit::LoadU32(base, package + P::kSorted)) == 1) {
    int32_t lo = 0;
    int32_t hi = static_cast<int32_t>(count) - 1;
    int32_t mid = static_cast<int32_t>(count) / 2;
    for (;;) {
      const uint32_t here = id_at(mid);
      if (here == id) {
        ctx.r3.u64 = entries + uint32_t(mid) * E::kEntrySize;
        return;
      }
      if (mid == lo) return;
      if (here < id) {
        lo = mid;
        mid = (lo + hi + 1) / 2;
      } else {
        hi = mid;
        mid = (lo + hi) / 2;
      }
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (id_at(int32_t(i)) == id) {
      ctx.r3.u64 = entries + i * E::kEntrySize;
      return;
    }
  }
}

KIT_GUEST_DEFINE(Package::FindByName) {
  const uint32_t package = ctx.r3.u32;
  const uint32_t name = ctx.r4.u32;
  const uint32_t count = kit::LoadU32(base, package + P::kEntryCount);
  const uint32_t entries = kit::LoadU32(base, package + P::kEntryData);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = entries + i * E::kEntrySize;
    if (static_cast<int32_t>(kit::CallHost(ctx, base, &Crt::Stricmp, kit::LoadU32(base, entry + E::kName), name)) == 0) {
      ctx.r3.u64 = entry;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

}  // namespace veskara::guest
