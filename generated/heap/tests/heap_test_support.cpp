#include "heap_test_support.h"

#include <map>
#include <set>
#include <sstream>

#include "kit/ppc/guest.h"
#include "xlib/crt/crt.h"

namespace veskara::guest::testing {

namespace {

using kit::LoadU16;
using kit::LoadU32;

uint32_t ClassOf(uint32_t size) {
  if (size > 2048) return 0;
  if (size > 512) return 1;
  if (size > 128) return 2;
  if (size > 32) return 3;
  return 4;
}

}  // namespace

std::vector<BlockView> ArenaBlocks(const uint8_t* base, uint32_t arena) {
  std::vector<BlockView> blocks;
  const uint32_t end = LoadU32(base, arena + 8u);
  for (uint32_t h = LoadU32(base, arena + 4u); h < end && blocks.size() < 1000000;) {
    const uint32_t word = LoadU32(base, h + 8);
    blocks.push_back({h, word & ~0xFu, word & 0xFu, LoadU32(base, h + 12) & 0xFu});
    h += 16 + (word & ~0xFu);
  }
  return blocks;
}

::testing::AssertionResult ArenaIsConsistent(const uint8_t* base, uint32_t arena) {
  std::ostringstream problems;
  auto fail = [&](const std::string& text) { problems << "\n  " << text; };
  auto hex = [](uint32_t v) {
    std::ostringstream s;
    s << std::hex << std::uppercase << v;
    return s.str();
  };

  const uint32_t first = LoadU32(base, arena + 4u);
  const uint32_t end = LoadU32(base, arena + 8u);
  if (LoadU32(base, arena + 12u) != 0) fail("search limit left set");

  // The chain of blocks.
  std::map<uint32_t, BlockView> blocks;
  uint32_t previous_size = 0;
  bool previous_free = false;
  uint64_t used = 0;
  uint32_t h = first;
  while (h < end) {
    const uint32_t word = LoadU32(base, h + 8);
    const uint32_t size = word & ~0xFu;
    const uint32_t flags = word & 0xFu;
    if ((LoadU32(base, h + 12) & ~0xFu) != previous_size) {
      fail("block " + hex(h) + " records previous size " + hex(LoadU32(base, h + 12) & ~0xFu) + ", not " +
           hex(previous_size));
    }
    if (flags & 0x8) fail("end marker flag inside the arena at " + hex(h));
    const bool is_free = flags & 0x1;
    if (is_free && (flags & ~0x1u)) fail("free block " + hex(h) + " carries flags " + hex(flags));
    if (is_free && previous_free) fail("two free neighbours ending at " + hex(h));
    if (!is_free) used += uint64_t{size} + 16;
    blocks[h] = {h, size, flags, LoadU32(base, h + 12) & 0xFu};
    previous_size = size;
    previous_free = is_free;
    h += 16 + size;
    if (blocks.size() > 4000000) break;
  }
  if (h != end) fail("the chain of sizes ends at " + hex(h) + ", not at the end marker " + hex(end));
  if ((LoadU32(base, end + 8) & 0xFu) != 0x8) fail("no end marker at " + hex(end));
  if ((LoadU32(base, end + 12) & ~0xFu) != previous_size) fail("the end marker does not record the last size");

  // The free lists: order, membership, size classes and node bounds.
  const uint32_t pool = arena + 288u;
  const uint32_t pool_count = LoadU32(base, arena + 3360u);
  if (pool_count > 256u) fail("pool count " + std::to_string(pool_count) + " past the pool");
  std::set<uint32_t> seen_nodes;
  std::set<uint32_t> listed;
  uint64_t taken_total = 0;
  for (uint32_t i = 0; i < 5u; ++i) {
    const uint32_t list = HeapArena::FreeListAt(arena, i);
    const uint32_t index = LoadU32(base, list + 12u);
    const uint32_t count = LoadU32(base, list + 24u);
    if (LoadU32(base, list + 16u) != 0) fail("list " + std::to_string(i) + " keeps a spare array");
    taken_total += LoadU32(base, list + 28u);
    uint32_t empties = 0;
    uint32_t last_key = 0;
    bool first_node = true;
    for (uint32_t e = 0; e < count; ++e) {
      const uint32_t entry = index + 12 * e;
      for (uint32_t node = entry; node != 0; node = LoadU32(base, node + 4)) {
        if (!seen_nodes.insert(node).second) {
          fail("node " + hex(node) + " reached twice");
          break;
        }
        const bool in_index = node >= index && node < index + 12 * count && (node - index) % 12 == 0;
        if (!in_index && (node < pool || node >= pool + 12 * pool_count || (node - pool) % 12 != 0)) {
          fail("overflow node " + hex(node) + " outside the handed-out pool");
        }
        if (node != entry && in_index) fail("a chain runs into the next index entry at " + hex(node));
        const uint32_t key = LoadU32(base, node + 8);
        const uint32_t block = LoadU32(base, node);
        if (!first_node && key <= last_key) fail("list " + std::to_string(i) + " out of order at " + hex(key));
        if (first_node && (key != 0 || block != 0)) fail("list " + std::to_string(i) + " does not start with its head");
        first_node = false;
        last_key = key;
        if (node != index && block == 0) ++empties;
        if (block == 0) continue;
        if (block != key) fail("node " + hex(node) + " holds " + hex(block) + " under key " + hex(key));
        auto it = blocks.find(block);
        if (it == blocks.end() || !(it->second.flags & 1)) {
          fail("list " + std::to_string(i) + " holds " + hex(block) + ", which is no free block");
          continue;
        }
        listed.insert(block);
        if (LoadU32(base, block) != list || LoadU32(base, block + 4) != node) {
          fail("free block " + hex(block) + " does not point back at its list and node");
        }
        if (i > ClassOf(it->second.size)) {
          fail("free block " + hex(block) + " of size " + hex(it->second.size) + " in list " + std::to_string(i));
        }
      }
    }
    if (empties != LoadU32(base, list + 32u)) {
      fail("list " + std::to_string(i) + " has " + std::to_string(empties) + " empty nodes but counts " +
           std::to_string(LoadU32(base, list + 32u)));
    }
  }
  if (taken_total > pool_count) fail("the lists took more pool nodes than were handed out");
  for (const auto& [header, view] : blocks) {
    if ((view.flags & 1) && !listed.count(header)) fail("free block " + hex(header) + " is in no list");
  }

  // Expiry records point at their blocks and back.
  for (uint32_t t = 0; t < 3; ++t) {
    const uint32_t table = HeapArena::RecordTableAt(arena, t);
    const uint32_t chunks = LoadU32(base, table);
    const uint32_t chunk_count = LoadU16(base, table + 6);
    if (chunk_count > LoadU16(base, table + 4)) fail("record table " + std::to_string(t) + " past its capacity");
    for (uint32_t e = 0; e < chunk_count; ++e) {
      const uint32_t records = LoadU32(base, chunks + 8 * e);
      const uint32_t chunk = LoadU32(base, chunks + 8 * e + 4);
      if (records == 0 || records > 128) fail("record chunk with " + std::to_string(records) + " records");
      for (uint32_t r = 0; r < records && r < 128; ++r) {
        const uint32_t record = chunk + 16 * r;
        const uint32_t block = LoadU32(base, record + 8);
        if (block == 0) continue;
        auto it = blocks.find(block);
        if (it == blocks.end() || !(it->second.flags & 0x4) || LoadU32(base, block + 4) != record ||
            kit::LoadU8(base, record + 4) != t) {
          fail("record " + hex(record) + " of table " + std::to_string(t) + " and block " + hex(block) + " disagree");
        }
      }
    }
  }
  for (const auto& [header, view] : blocks) {
    if (!(view.flags & 0x4)) continue;
    if (LoadU32(base, LoadU32(base, header + 4) + 8) != header) fail("block " + hex(header) + " lost its record");
  }

  // Counters: used bytes are the allocated blocks with their headers; free and used add up
  // (modulo 2^32, as the words wrap) to the first block's size less one header, as at set-up.
  const uint32_t used_counter = LoadU32(base, arena + 72u);
  const uint32_t free_counter = LoadU32(base, arena + 68u);
  if (used_counter != used) fail("used bytes " + hex(used_counter) + ", blocks say " + hex(static_cast<uint32_t>(used)));
  if (static_cast<uint32_t>(used_counter + free_counter) != end - first - 32) fail("free and used bytes do not add up");
  if (LoadU32(base, arena + 84u) < used_counter) fail("peak below the used bytes");

  const std::string text = problems.str();
  if (text.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "arena " << hex(arena) << " is damaged:" << text;
}

HeapTest::HeapTest() {
  Spy(0x822A60D8, "memcpy");
  Spy(0x824941F0, "memmove");
  Spy(0x822A6410, "memset");
  for (uint32_t i = 0; i < 8; ++i) WriteU16(kAlignTable + 2 * i, kAlignments[i]);
  WriteCString(kDisplayFormat, "Arena%d %s");
}

uint32_t HeapTest::MakeArena(uint32_t region_size, uint32_t index, uint32_t misalign) {
  const uint32_t arena = Allocate(3368u);
  const uint32_t region = Allocate(region_size + misalign) + misalign;
  const uint32_t name = Allocate(16);
  WriteCString(name, "Test");
  Run(0x8233C2A0, arena, region, region_size, index, name);
  return arena;
}

std::vector<uint32_t> HeapTest::ListBlocks(uint32_t arena, uint32_t list_index) const {
  std::vector<uint32_t> out;
  const uint32_t list = HeapArena::FreeListAt(arena, list_index);
  const uint32_t index = ReadU32(list + 12u);
  for (uint32_t e = 0; e < ReadU32(list + 24u); ++e) {
    for (uint32_t node = index + 12 * e; node != 0; node = ReadU32(node + 4)) {
      if (ReadU32(node) != 0) out.push_back(ReadU32(node));
    }
  }
  return out;
}

void HeapTest::FillPattern(uint32_t pointer, uint32_t size, uint32_t seed) {
  for (uint32_t i = 0; i < size; ++i) WriteU8(pointer + i, static_cast<uint8_t>(seed * 31 + i * 7));
}

bool HeapTest::HasPattern(uint32_t pointer, uint32_t size, uint32_t seed) const {
  for (uint32_t i = 0; i < size; ++i) {
    if (kit::LoadU8(base, pointer + i) != static_cast<uint8_t>(seed * 31 + i * 7)) return false;
  }
  return true;
}

}  // namespace veskara::guest::testing
