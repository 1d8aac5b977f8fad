#include "kit/memory.h"
#include "kit/memory_regions.h"

#include "guest_fault.h"

#include <sys/mman.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <cerrno>
#include <cstring>

namespace kit::memory {
namespace {
std::atomic<uint8_t*> g_current_base{nullptr};
// 4 GB of guest addresses, the physical view's one-page shift, rounded to a 64 KB multiple.
constexpr uint64_t kReservedSize = 0x100000000ull + 0x10000ull;
// Guest address 0 sits on a host large-page boundary, so that guest ranges aligned to large
// pages (the fast table) can be backed by them.
constexpr uint64_t kLargePage = 2ull << 20;

// Maps the space at a large-page boundary: maps a large page more than needed and gives back
// what lies before and after the aligned range.
void* MapAligned() {
  void* p = mmap(nullptr, kReservedSize + kLargePage, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return p;
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
  if (aligned > start) munmap(p, aligned - start);
  const uintptr_t end = start + kReservedSize + kLargePage;
  if (end > aligned + kReservedSize) munmap(reinterpret_cast<void*>(aligned + kReservedSize), end - aligned - kReservedSize);
  return reinterpret_cast<void*>(aligned);
}
}  // namespace

uint64_t GuestSpace::ReservedSize() { return kReservedSize; }

GuestSpace::GuestSpace() {
  void* p = MapAligned();
  if (p == MAP_FAILED) {
    throw std::runtime_error(std::string("cannot reserve the guest address space: ") +
                             std::strerror(errno));
  }
  base_ = static_cast<uint8_t*>(p);
  if (mprotect(base_, kNullPageSize, PROT_NONE) != 0) {
    munmap(base_, kReservedSize);
    throw std::runtime_error(std::string("cannot protect the guest null page: ") +
                             std::strerror(errno));
  }
  ResetSystemRegion();  // the runtime's own region starts empty in a new space
  InstallGuestFaultHandler();
  g_current_base.store(base_);
}

GuestSpace::~GuestSpace() {
  uint8_t* expected = base_;
  g_current_base.compare_exchange_strong(expected, nullptr);
  munmap(base_, kReservedSize);
}

uint8_t* Base() { return g_current_base.load(std::memory_order_relaxed); }

}  // namespace kit::memory
