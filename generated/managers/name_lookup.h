#pragma once
// The global table from 32-bit name hashes back to their texts: a sorted index of {chunk,
// offset, hash} entries over up to 64 blocks of 32 KB of texts, filled from name files. A lookup
// never fails: a key that is no hash, or a hash the table lacks, gives the default text.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct NameTable {
  // The index: a wide array {capacity, step, count, entries} of 8-byte entries.
  static constexpr uint32_t kIndexAddress = 0x82559000;
  static constexpr uint32_t kEntryChunk = 0;   // u16
  static constexpr uint32_t kEntryOffset = 2;  // u16
  static constexpr uint32_t kEntryHash = 4;
  static constexpr uint32_t kEntrySize = 8;
  static constexpr uint32_t kChunkTableAddress = 0x8263F4B8;  // 64 block pointers
  static constexpr kit::GuestGlobal<uint32_t> kDefaultText{0x82558FF4};
  // The lower-cased paths of the name files loaded already (a StringArray).
  static constexpr uint32_t kLoadedFilesAddress = 0x8263F5BC;
  // Keys below this are plain ids, never hashes.
  static constexpr uint32_t kFirstHash = 0x01000000;
  // The text chunks: the last one's index (-1 before the first), how much of it is used
  // (kChunkSize marks it full) and its address.
  static constexpr kit::GuestGlobal<int32_t> kLastChunk{0x82558FF8};
  static constexpr kit::GuestGlobal<uint32_t> kChunkUsed{0x82558FFC};
  static constexpr kit::GuestGlobal<uint32_t> kCurrentChunk{0x8263F5B8};
  static constexpr uint32_t kChunkSize = 0x8000;
  static constexpr uint32_t kChunkLimit = 0x7FFF;  // a name must end before this
  static constexpr int32_t kMaxChunk = 63;
  // The arena the chunks come from: the second of the heap's arena table.
  static constexpr kit::GuestGlobal<uint32_t> kChunkArena{0x8263FDF4};
  // Texts of the image: the column separators and the hash's scan format.
  static constexpr uint32_t kSeparatorTextAddress = 0x8200E268;
  static constexpr uint32_t kHashFormatAddress = 0x8200E260;
  static constexpr uint32_t kLineBufferSize = 256;
  // Reads a name file into the table; merging leaves what is there and adds only new hashes.
  KIT_GUEST_METHOD(Load, 0x82320650);  // (path, merge byte) -> 1 done, 0 missing or full
};

KIT_GUEST_FUNCTION(LookupNameByHash, 0x82320568);  // (key) -> text
KIT_GUEST_FUNCTION(LoadNameFileOnce, 0x823209E0);  // (path)

}  // namespace veskara::guest
