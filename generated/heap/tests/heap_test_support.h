#pragma once
// A guest space with one initialised arena, the C runtime's memory routines watched, an
// alignment table of the test's choosing, and a checker of every arena invariant.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "heap/heap.h"
#include "heap/heap_arena.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest::testing {

// Reads an arena from guest memory and checks that it is whole: the chain of block sizes, the
// end marker, no two free neighbours, free-list membership, order and size classes, node-pool
// bounds, the record tables and the byte counters. Every violation is listed.
::testing::AssertionResult ArenaIsConsistent(const uint8_t* base, uint32_t arena);

struct BlockView {
  uint32_t header;
  uint32_t size;
  uint32_t flags;
  uint32_t nibble;
};
// The blocks of an arena in address order, end marker excluded.
std::vector<BlockView> ArenaBlocks(const uint8_t* base, uint32_t arena);

class HeapTest : public kit::testing::GuestTest {
 protected:
  static constexpr uint32_t kAlignTable = 0x82559B44;
  static constexpr uint32_t kDisplayFormat = 0x8200FD40;
  // Gaps of the alignment classes 0 to 7 that the tests use.
  static constexpr uint16_t kAlignments[8] = {0, 32, 64, 128, 256, 16, 4096, 512};

  HeapTest();

  // Sets up an arena over fresh scratch memory (the region starts `misalign` bytes past a
  // 16-byte boundary) and registers it at `index`.
  uint32_t MakeArena(uint32_t region_size, uint32_t index = 0, uint32_t misalign = 0);

  uint32_t Alloc(uint32_t size, uint32_t flags = 0) { return static_cast<uint32_t>(Run(0x82335C38, size, flags)); }
  void Free(uint32_t pointer) { Run(0x82335DC8, pointer); }
  uint32_t Realloc(uint32_t pointer, uint32_t size) {
    return static_cast<uint32_t>(Run(0x82335C88, pointer, size));
  }

  uint32_t SizeWord(uint32_t pointer) const { return ReadU32(pointer - 8); }
  uint32_t SizeOf(uint32_t pointer) const { return SizeWord(pointer) & ~0xFu; }
  uint32_t FlagsOf(uint32_t pointer) const { return SizeWord(pointer) & 0xFu; }
  uint32_t NibbleOf(uint32_t pointer) const { return ReadU32(pointer - 4) & 0xFu; }
  uint32_t ListOf(uint32_t header) const { return ReadU32(header); }
  uint32_t FreeBytes(uint32_t arena) const { return ReadU32(arena + 68u); }
  uint32_t UsedBytes(uint32_t arena) const { return ReadU32(arena + 72u); }
  uint32_t PoolCount(uint32_t arena) const { return ReadU32(arena + 3360u); }
  uint32_t FirstBlock(uint32_t arena) const { return ReadU32(arena + 4u); }

  // Headers of the free blocks of one list, in the order the list visits them.
  std::vector<uint32_t> ListBlocks(uint32_t arena, uint32_t list_index) const;

  // Fills and checks payload bytes with a pattern derived from a seed.
  void FillPattern(uint32_t pointer, uint32_t size, uint32_t seed);
  bool HasPattern(uint32_t pointer, uint32_t size, uint32_t seed) const;

  void ExpectConsistent(uint32_t arena) { EXPECT_TRUE(ArenaIsConsistent(base, arena)); }
};

}  // namespace veskara::guest::testing
