#pragma once
// The kernel's virtual and physical memory services, as the runtime exports them to the game
// (guest calling convention: arguments in r3.., the status or address in r3), with the same
// operations for host code beneath.
//
// Memory is handed out from ranges of the guest address space that nothing else uses:
//   virtual memory               0x50000000-0x6FFFFFFF  (64 KB granularity)
//   physical memory, 64 KB pages 0xA0000000-0xBFFFFFFF  (protection with kMemLargePages)
//   physical memory, 16 MB pages 0xC0000000-0xDFFFFFFF  (protection with kMem16MbPages)
//   physical memory, 4 KB pages  0xE0000000-0xFFFEFFFF  (any other protection)
// On the console the three physical views show the same memory; here they are separate ranges,
// and a physical address is an address's offset into its range. Pages are always committed on
// the host, so committing, decommitting and protection change nothing but the bookkeeping.
// Each guest space has its own bookkeeping: a new space starts with every range free.

#include <cstdint>

#include "kit/kernel/status.h"
#include "kit/ppc/context.h"

namespace kit::kernel {

// Allocation and free types.
inline constexpr uint32_t kMemCommit = 0x1000;
inline constexpr uint32_t kMemReserve = 0x2000;
inline constexpr uint32_t kMemDecommit = 0x4000;
inline constexpr uint32_t kMemRelease = 0x8000;
inline constexpr uint32_t kMemNoZero = 0x800000;
inline constexpr uint32_t kMemLargePages = 0x20000000;  // 64 KB pages
inline constexpr uint32_t kMem16MbPages = 0x80000000;
// Protection.
inline constexpr uint32_t kPageReadWrite = 0x04;
inline constexpr uint32_t kPageWriteCombine = 0x400;

inline constexpr Status kStatusNoMemory = 0xC0000017;
inline constexpr Status kStatusConflictingAddresses = 0xC0000018;
inline constexpr Status kStatusMemoryNotAllocated = 0xC00000A0;

struct GuestMemoryRange {
  uint32_t start;
  uint32_t end;  // exclusive
  uint32_t page_size;
};
inline constexpr GuestMemoryRange kVirtualMemoryRange{0x50000000, 0x70000000, 0x10000};
inline constexpr GuestMemoryRange kPhysical64KbRange{0xA0000000, 0xC0000000, 0x10000};
inline constexpr GuestMemoryRange kPhysical16MbRange{0xC0000000, 0xE0000000, 0x1000000};
inline constexpr GuestMemoryRange kPhysical4KbRange{0xE0000000, 0xFFFF0000, 0x1000};

// (guest address of the base word, guest address of the size word, allocation type, protection,
// debug-memory flag). A base of 0 reserves a new region of the size rounded up to pages (64 KB
// with kMemLargePages, else 4 KB), zero-filled unless kMemNoZero; a nonzero base commits pages
// of a region already reserved (reserving at a chosen address is not served). On success the
// words hold the region's base and size.
void NtAllocateVirtualMemory(PPCContext& ctx, uint8_t* base);
// (guest address of the base word, guest address of the size word, free type, debug-memory
// flag). kMemRelease with size 0 returns a whole region (the size word gets its size);
// kMemDecommit accepts pages inside a region.
void NtFreeVirtualMemory(PPCContext& ctx, uint8_t* base);
// (flags, size, protection, lowest physical address, highest physical address, alignment)
// -> guest address or 0. The size is rounded up to pages; the alignment is at least a page and
// must be a power of two (0 for a page). The memory is zero-filled.
void MmAllocatePhysicalMemoryEx(PPCContext& ctx, uint8_t* base);
// (type, guest address): returns memory that MmAllocatePhysicalMemoryEx gave.
void MmFreePhysicalMemory(PPCContext& ctx, uint8_t* base);

// The same operations for host code; `address` and `size` are in/out as the words above.
Status AllocateVirtualMemory(uint8_t* base, uint32_t& address, uint32_t& size, uint32_t type,
                             uint32_t protect);
Status FreeVirtualMemory(uint8_t* base, uint32_t& address, uint32_t& size, uint32_t type);
uint32_t AllocatePhysicalMemory(uint8_t* base, uint32_t size, uint32_t protect, uint32_t lowest,
                                uint32_t highest, uint32_t alignment);
// False (and logged) for an address that is not the start of a physical allocation.
bool FreePhysicalMemory(uint8_t* base, uint32_t address);

}  // namespace kit::kernel
