#include "fake_guest.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace brevane::testing {

using kit::graphics::SharedMemory;

FakeGuest::FakeGuest() : watched_(SharedMemory::kBufferSize / kPageSize, false) {
  void* memory = mmap(nullptr, SharedMemory::kBufferSize, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) std::abort();
  physical_ = static_cast<uint8_t*>(memory);
}

FakeGuest::~FakeGuest() {
  munmap(physical_, SharedMemory::kBufferSize);
  for (Callback* callback : callbacks_) delete callback;
}

void FakeGuest::Write(uint32_t address, const void* data, uint32_t length) {
  if (length == 0) return;
  std::memcpy(physical_ + address, data, length);
  const uint32_t first = address / kPageSize, last = (address + length - 1) / kPageSize;
  bool hit = false;
  for (uint32_t page = first; page <= last; ++page) {
    if (watched_[page]) {
      hit = true;
      watched_[page] = false;
    }
  }
  if (!hit) return;
  ++notifications_;
  for (Callback* callback : callbacks_) callback->callback(callback->context, address, length, false);
}

void FakeGuest::Fill(uint32_t address, uint8_t value, uint32_t length) {
  std::vector<uint8_t> bytes(length, value);
  Write(address, bytes.data(), length);
}

void FakeGuest::WriteWords(uint32_t address, const std::vector<uint32_t>& words) {
  std::vector<uint32_t> swapped(words.size());
  std::transform(words.begin(), words.end(), swapped.begin(), [](uint32_t w) { return __builtin_bswap32(w); });
  Write(address, swapped.data(), uint32_t(swapped.size() * 4));
}

void* FakeGuest::RegisterPhysicalMemoryInvalidationCallback(SharedMemory::InvalidationCallback callback,
                                                            void* context) {
  callbacks_.push_back(new Callback{callback, context});
  return callbacks_.back();
}

void FakeGuest::UnregisterPhysicalMemoryInvalidationCallback(void* handle) {
  auto it = std::find(callbacks_.begin(), callbacks_.end(), static_cast<Callback*>(handle));
  if (it == callbacks_.end()) return;
  delete *it;
  callbacks_.erase(it);
}

void FakeGuest::EnablePhysicalMemoryAccessCallbacks(uint32_t start, uint32_t length, bool enable_invalidation,
                                                    bool /*enable_data_providers*/) {
  if (!enable_invalidation || length == 0 || start >= SharedMemory::kBufferSize) return;
  const uint32_t last = std::min<uint64_t>(uint64_t(start) + length, SharedMemory::kBufferSize) - 1;
  for (uint32_t page = start / kPageSize; page <= last / kPageSize; ++page) watched_[page] = true;
}

}  // namespace brevane::testing
