#pragma once
// A render device on lavapipe with guest physical memory and its mirror, for the tests of the
// renderer's parts that read guest memory. The map-ahead thread stays off.

#include <memory>

#include "device_fixture.h"
#include "fake_guest.h"
#include "guest_memory.h"

namespace brevane::testing {

class GuestMemoryDeviceTest : public gfx::testing::DeviceTest {
 protected:
  void SetUp() override {
    *config::MapGuestMemory() = false;
    gfx::testing::DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    memory_ = std::make_unique<GuestMemory>(&guest_, guest_.physical(), FakeGuest::kPageSize, device(), context());
    ASSERT_TRUE(memory_->Initialize());
  }
  void ReleaseObjects() override {
    ReleaseUsers();
    memory_.reset();
  }
  // Releases what the test made over the mirror, before the mirror goes.
  virtual void ReleaseUsers() {}

  FakeGuest guest_;
  std::unique_ptr<GuestMemory> memory_;
};

}  // namespace brevane::testing
