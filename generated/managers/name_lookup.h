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
  KIT_GUEST_METHOD(LoadFile, 0x82320650);  // (path, already-loaded byte)
};

KIT_GUEST_FUNCTION(LookupNameByHash, 0x82320568);  // (key) -> text
KIT_GUEST_FUNCTION(LoadNameFileOnce, 0x823209E0);  // (path)

}  // namespace veskara::guest
