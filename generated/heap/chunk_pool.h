#pragma once
// The chunked pool of fixed-size elements: a table of chunks, each n elements followed by a
// stack of n 16-bit indices of the free ones.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ChunkPool {
  static constexpr uint32_t kCapacity = 0;          // entries of the chunk table
  static constexpr uint32_t kGrowthStep = 4;
  static constexpr uint32_t kChunkCount = 8;
  static constexpr uint32_t kChunkTable = 12;       // entries {u32 free count, u32 chunk}
  static constexpr uint32_t kElementsPerChunk = 16;
  static constexpr uint32_t kSize = 20;
  static constexpr uint32_t kEntrySize = 8;
  static constexpr uint32_t kEntryFree = 0;
  static constexpr uint32_t kEntryChunk = 4;

  // (pool object, elements per chunk): sets up the pool at +8 of a RegisteredChunkPool and
  // enters the object in the heap's list of pools.
  KIT_GUEST_METHOD(Init, 0x82307D08);
};

// A pool object registered in the heap's pool list: two list links, then the pool.
struct RegisteredChunkPool {
  static constexpr uint32_t kLinks = 0;
  static constexpr uint32_t kPool = 8;
  static constexpr uint32_t kSize = 28;
};

struct ChunkPool32 {
  static constexpr uint32_t kElementSize = 32;
  KIT_GUEST_METHOD(Alloc, 0x8233F2B0);  // (pool) -> element or 0
  KIT_GUEST_METHOD(Free, 0x8246E1F0);   // (pool, element)
};

struct ChunkPool48 {
  static constexpr uint32_t kElementSize = 48;
  KIT_GUEST_METHOD(Alloc, 0x823555B0);  // (pool) -> element or 0
  KIT_GUEST_METHOD(Free, 0x82368280);   // (pool, element)
};

struct ChunkPool52 {
  static constexpr uint32_t kElementSize = 52;
  KIT_GUEST_METHOD(Alloc, 0x82348DF8);  // (pool) -> element or 0: the text tables'
  KIT_GUEST_METHOD(Free, 0x823BBC68);   // (pool, element)
};

struct ChunkPool512 {
  static constexpr uint32_t kElementSize = 512;
  KIT_GUEST_METHOD(Alloc, 0x8231AC68);  // (pool) -> element or 0: the positioned objects'
  KIT_GUEST_METHOD(Free, 0x8232A270);   // (pool, element)
};

struct ChunkPool144 {
  static constexpr uint32_t kElementSize = 144;
  KIT_GUEST_METHOD(Alloc, 0x823133F8);  // (pool) -> element or 0
  KIT_GUEST_METHOD(Free, 0x82313CA8);   // (pool, element)
};
struct ChunkPool784 {
  static constexpr uint32_t kElementSize = 784;
  KIT_GUEST_METHOD(Alloc, 0x8230F4B8);  // (pool) -> element or 0
  KIT_GUEST_METHOD(Free, 0x8230F6A8);   // (pool, element)
};
struct ChunkPool528 {
  static constexpr uint32_t kElementSize = 528;
  KIT_GUEST_METHOD(Alloc, 0x823CCF38);  // (pool) -> element or 0
  KIT_GUEST_METHOD(Free, 0x823CD540);   // (pool, element)
};
struct ChunkPool608 {
  static constexpr uint32_t kElementSize = 608;
  KIT_GUEST_METHOD(Alloc, 0x8230AEF8);  // (pool) -> element or 0
  KIT_GUEST_METHOD(Free, 0x823557B8);   // (pool, element)
};
struct ChunkPool64 {
  static constexpr uint32_t kElementSize = 64;
  KIT_GUEST_METHOD(Alloc, 0x82358A58);  // (pool) -> element or 0
  KIT_GUEST_METHOD(Free, 0x8233F678);   // (pool, element)
};

struct ChunkPool80 {
  static constexpr uint32_t kElementSize = 80;
  KIT_GUEST_METHOD(Alloc, 0x82341768);  // (pool) -> element or 0: the engine services' groups
  KIT_GUEST_METHOD(Free, 0x8235AFD8);   // (pool, element)
};

struct ChunkPool108 {
  static constexpr uint32_t kElementSize = 108;
  KIT_GUEST_METHOD(Alloc, 0x8231AB38);  // (pool) -> element or 0
  KIT_GUEST_METHOD(Free, 0x82437060);   // (pool, element)
};

struct ChunkPool72 {
  static constexpr uint32_t kElementSize = 72;
  // The pool of the binding records of the class registrations.
  static constexpr kit::GuestGlobal<uint32_t> kBindingPool{0x8263FDE8};
  KIT_GUEST_METHOD(Alloc, 0x8208EA88);  // (pool) -> element or 0
  KIT_GUEST_METHOD(AllocElement, 0x82358910);  // the same at a second address: the resources'
  KIT_GUEST_METHOD(Free, 0x8233B200);  // (pool, element)
};

struct ChunkPool624 {
  static constexpr uint32_t kElementSize = 624;
  KIT_GUEST_METHOD(Alloc, 0x8235EC00);  // (pool) -> element or 0
  KIT_GUEST_METHOD(Free, 0x8237BAF0);   // (pool, element)
};
struct ChunkPool388 {
  static constexpr uint32_t kElementSize = 388;
  KIT_GUEST_METHOD(Alloc, 0x8208DA10);  // (pool) -> element or 0: the interface managers'
  KIT_GUEST_METHOD(Free, 0x8208DB28);   // (pool, element)
};
struct ChunkPool928 {
  static constexpr uint32_t kElementSize = 928;
  KIT_GUEST_METHOD(Alloc, 0x82378E48);  // (pool) -> element or 0: the trail groups'
  KIT_GUEST_METHOD(Free, 0x823791D0);   // (pool, element)
};
struct ChunkPool672 {
  static constexpr uint32_t kElementSize = 672;
  KIT_GUEST_METHOD(Alloc, 0x8237B7A0);  // (pool) -> element or 0
  KIT_GUEST_METHOD(Free, 0x8237BC28);   // (pool, element)
};

struct ChunkPool116 {
  static constexpr uint32_t kElementSize = 116;
  KIT_GUEST_METHOD(Alloc, 0x82329D88);  // (pool) -> element or 0: the scene's snapshots
  KIT_GUEST_METHOD(Free, 0x8232A390);   // (pool, element)
};
struct ChunkPool224 {
  static constexpr uint32_t kElementSize = 224;
  KIT_GUEST_METHOD(Alloc, 0x823749E8);  // (pool) -> element or 0
  KIT_GUEST_METHOD(Free, 0x82375F88);   // (pool, element)
};
struct ChunkPool4000 {
  static constexpr uint32_t kElementSize = 4000;
  KIT_GUEST_METHOD(Alloc, 0x8232E290);  // (pool) -> element or 0: the render views'
  KIT_GUEST_METHOD(Free, 0x8232EC20);   // (pool, element)
};
struct ChunkPool544 {
  static constexpr uint32_t kElementSize = 544;
  KIT_GUEST_METHOD(Alloc, 0x823282F8);  // (pool) -> element or 0: the view cameras'
  KIT_GUEST_METHOD(Free, 0x82328598);   // (pool, element)
};

// Serves the class-specific allocation of several 188-byte scripted classes.
struct ChunkPool188 {
  static constexpr uint32_t kElementSize = 188;
  KIT_GUEST_METHOD(Alloc, 0x820980C0);  // (pool) -> element or 0
  KIT_GUEST_METHOD(Free, 0x82275CA8);   // (pool, element)
};

}  // namespace veskara::guest
