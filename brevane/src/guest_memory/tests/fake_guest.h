#pragma once
// Guest physical memory for the renderer's tests: 512 MB of host address space committed as it
// is touched, and the runtime's write tracking. A guest write through Write reaches the
// invalidation callbacks when the range is watched, as the runtime's page protection would.

#include <cstdint>
#include <vector>

#include "kit/graphics/shared_memory.h"

namespace brevane::testing {

class FakeGuest : public kit::graphics::SharedMemory::MemoryHooks {
 public:
  static constexpr uint32_t kPageSize = 4096;
  FakeGuest();
  ~FakeGuest() override;
  FakeGuest(const FakeGuest&) = delete;
  FakeGuest& operator=(const FakeGuest&) = delete;

  uint8_t* physical() const { return physical_; }
  // A guest CPU write: stores the bytes and fires the callbacks of a watched range.
  void Write(uint32_t address, const void* data, uint32_t length);
  void Fill(uint32_t address, uint8_t value, uint32_t length);
  // Stores big-endian 32-bit words, as the guest's CPU would.
  void WriteWords(uint32_t address, const std::vector<uint32_t>& words);

  void* RegisterPhysicalMemoryInvalidationCallback(kit::graphics::SharedMemory::InvalidationCallback callback,
                                                   void* context) override;
  void UnregisterPhysicalMemoryInvalidationCallback(void* handle) override;
  void EnablePhysicalMemoryAccessCallbacks(uint32_t start, uint32_t length, bool enable_invalidation,
                                           bool enable_data_providers) override;

  // How many times a guest write reached the callbacks.
  uint32_t notifications() const { return notifications_; }

 private:
  struct Callback {
    kit::graphics::SharedMemory::InvalidationCallback callback;
    void* context;
  };
  uint8_t* physical_ = nullptr;
  std::vector<Callback*> callbacks_;
  std::vector<bool> watched_;
  uint32_t notifications_ = 0;
};

}  // namespace brevane::testing
