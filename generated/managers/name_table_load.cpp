// Filling the name table from a name file: one name and one hash from every usable line.
#include <cstring>
#include <string>

#include "heap/heap.h"
#include "heap/heap_arena.h"
#include "lists/owned_arrays.h"
#include "managers/name_file.h"
#include "managers/name_lookup.h"
#include "resource_manager/resource_manager.h"
#include "strings/string.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {
namespace {

using N = NameTable;

std::string ImageText(uint8_t* base, uint32_t address) {
  return reinterpret_cast<const char*>(kit::HostAddress(base, address));
}

// The text chunk a name of `length` characters goes into: the current one while it has room,
// else a new one. False when a 65th chunk (or no memory for one) would be needed.
bool MakeRoom(kit::PPCContext& ctx, uint8_t* base, uint32_t length) {
  if (N::kChunkUsed.Get(base) + length + 1 <= N::kChunkLimit) return true;
  const int32_t index = N::kLastChunk.Get(base) + 1;
  if (index > N::kMaxChunk) return false;
  const uint32_t slot = N::kChunkTableAddress + 4 * static_cast<uint32_t>(index);
  const uint32_t chunk = kit::CallU32(ctx, base, HeapArena::AllocMovable_address, N::kChunkArena.Get(base),
                                      N::kChunkSize, slot, 0u);
  // Without memory the table keeps what it has, as when the chunks run out.
  if (chunk == 0) return false;
  N::kLastChunk.Set(base, index);
  N::kCurrentChunk.Set(base, chunk);
  N::kChunkUsed.Set(base, 0);
  return true;
}

// Stores one name and its entry; false when the table is full.
bool StoreName(kit::PPCContext& ctx, uint8_t* base, uint32_t name_slot, uint32_t hash) {
  const uint32_t length = kit::CallU32(ctx, base, String::Length_address, name_slot) & 0xFFFF;
  if (!MakeRoom(ctx, base, length)) return false;
  const uint32_t entry = kit::CallU32(ctx, base, Array::AppendWide_address, N::kIndexAddress, 1u);
  if (entry == 0) return false;
  const uint32_t used = N::kChunkUsed.Get(base);
  kit::StoreU32(base, entry + N::kEntryHash, hash);
  kit::StoreU16(base, entry + N::kEntryChunk, static_cast<uint16_t>(N::kLastChunk.Get(base)));
  kit::StoreU16(base, entry + N::kEntryOffset, static_cast<uint16_t>(used));
  const uint32_t text = kit::LoadU32(base, name_slot);
  const uint32_t chunk = N::kCurrentChunk.Get(base);
  kit::Call(ctx, base, Crt::StrcpyS_address, chunk + used, N::kChunkSize - used,
            text ? text : String::kEmptyTextAddress);
  kit::StoreU8(base, chunk + used + length, 0);
  N::kChunkUsed.Set(base, used + length + 1);
  return true;
}

// The lookup bisects the entries, so every load that added some sorts them again: also a merge
// and a load the full table stopped, whose new entries would otherwise stay unfindable.
void SortEntries(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t index = N::kIndexAddress;
  const uint32_t count = kit::LoadU32(base, index + PtrArray::kCount);
  if (count < 2) return;
  kit::Call(ctx, base, Crt::Qsort_address, kit::LoadU32(base, index + PtrArray::kData), count, N::kEntrySize,
            ComparePackageEntriesById_address);
}

// Trims the index and the last chunk to what they hold; the next load opens a new chunk.
void Trim(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t index = N::kIndexAddress;
  const uint32_t count = kit::LoadU32(base, index + PtrArray::kCount);
  if (count != 0 && count != kit::LoadU32(base, index + PtrArray::kCapacity)) {
    const uint32_t data = kit::CallU32(ctx, base, Heap::Realloc_address, kit::LoadU32(base, index + PtrArray::kData),
                                       count * N::kEntrySize);
    // A failed shrink keeps the larger block, which still holds every entry.
    if (data != 0) {
      kit::StoreU32(base, index + PtrArray::kData, data);
      kit::StoreU32(base, index + PtrArray::kCapacity, count);
    }
  }
  const int32_t last = N::kLastChunk.Get(base);
  if (last >= 0) {
    const uint32_t used = N::kChunkUsed.Get(base);
    if (used != 0 && used < N::kChunkSize) {
      const uint32_t chunk = kit::CallU32(ctx, base, Heap::Realloc_address, N::kCurrentChunk.Get(base), used);
      if (chunk != 0) {
        N::kCurrentChunk.Set(base, chunk);
        kit::StoreU32(base, N::kChunkTableAddress + 4 * static_cast<uint32_t>(last), chunk);
      }
    }
    N::kChunkUsed.Set(base, N::kChunkSize);
  }
}

}  // namespace

KIT_GUEST_DEFINE(NameTable::Load) {
  const uint32_t path = ctx.r3.u32;
  const bool merge = ctx.r4.u8 != 0;
  kit::GuestFrame frame(ctx, base, N::kLineBufferSize + 16);
  const uint32_t line_buffer = frame.Local(0);
  const uint32_t separators = frame.Local(N::kLineBufferSize);
  const uint32_t line = frame.Local(N::kLineBufferSize + 4);
  const uint32_t hash_token = frame.Local(N::kLineBufferSize + 8);
  const uint32_t name_token = frame.Local(N::kLineBufferSize + 12);
  kit::Call(ctx, base, String::ConstructFromCStr_address, separators, N::kSeparatorTextAddress);
  const uint32_t data =
      kit::CallU32(ctx, base, ResourceManager::LoadFile_address, ResourceManager::kAddress, path, 0u, 0u, 0u);
  if (data == 0) {
    kit::Call(ctx, base, String::Release_address, separators);
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t size = kit::CallU32(ctx, base, ResourceManager::GetFileSize_address, ResourceManager::kAddress, path);
  const std::string format = ImageText(base, N::kHashFormatAddress);
  bool complete = true;
  const uint32_t count_before = kit::LoadU32(base, N::kIndexAddress + PtrArray::kCount);
  // The file's bytes are copied out first: the calls below may move heap blocks.
  std::string bytes(size, '\0');
  if (size != 0) std::memcpy(bytes.data(), kit::HostAddress(base, data), size);
  name_file::ForEachLine(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), [&](std::string_view text) {
    std::memcpy(kit::HostAddress(base, line_buffer), text.data(), text.size());
    kit::StoreU8(base, line_buffer + static_cast<uint32_t>(text.size()), 0);
    const bool comment = !text.empty() && text[0] == '#';
    kit::Call(ctx, base, String::ConstructFromCStr_address, line, line_buffer);
    kit::Call(ctx, base, String::GetToken_address, hash_token, line, comment ? 2u : 3u, separators, 0u);
    kit::Call(ctx, base, String::GetToken_address, name_token, line, comment ? 1u : 2u, separators, 0u);
    const uint32_t hash_text = kit::LoadU32(base, hash_token);
    uint32_t hash = 0;
    bool usable = hash_text != 0 && kit::CallU32(ctx, base, String::Length_address, hash_token) != 0 &&
                  name_file::ScanInteger(format, ImageText(base, hash_text), &hash) == 1;
    if (usable && merge) {
      usable = kit::CallU32(ctx, base, LookupNameByHash_address, hash) == N::kDefaultText.Get(base);
    }
    if (usable && !StoreName(ctx, base, name_token, hash)) complete = false;
    kit::Call(ctx, base, String::Release_address, name_token);
    kit::Call(ctx, base, String::Release_address, hash_token);
    kit::Call(ctx, base, String::Release_address, line);
    return complete;
  });
  if (kit::LoadU32(base, N::kIndexAddress + PtrArray::kCount) != count_before) SortEntries(ctx, base);
  if (complete && !merge) Trim(ctx, base);
  kit::Call(ctx, base, Heap::Free_address, data);
  kit::Call(ctx, base, String::Release_address, separators);
  ctx.r3.u64 = complete ? 1 : 0;
}

}  // namespace veskara::guest
