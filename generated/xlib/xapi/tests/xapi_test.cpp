#include "xlib/xapi/xapi.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/guest_thread.h"
#include "kit/kernel/handles.h"
#include "kit/logging.h"
#include "kit/testing/guest_test.h"

namespace {

using veskara::guest::Xapi;

constexpr uint32_t kWaitObject0 = 0;
constexpr uint32_t kWaitTimeout = 0x102;
// A guest function of the test that waits without a time-out on the handle in r3.
constexpr uint32_t kWaiterEntry = 0x82090000;

class XapiTest : public kit::testing::GuestTest {
 protected:
  ~XapiTest() override {
    for (uint32_t handle : handles_) kit::kernel::CloseHandle(handle);
  }
  uint32_t Keep(uint32_t handle) {
    if (handle != 0) handles_.push_back(handle);
    return handle;
  }
  uint32_t Wait(uint32_t handle, uint32_t ms) {
    return static_cast<uint32_t>(Run(0x822A6E48, handle, ms));
  }

 private:
  std::vector<uint32_t> handles_;
};

TEST_F(XapiTest, EventsSignalAndResetAsTheirKindSays) {
  struct Case {
    uint32_t manual;
    uint32_t second_wait;
  };
  for (const Case c : {Case{1, kWaitObject0}, Case{0, kWaitTimeout}}) {
    const uint32_t event =
        Keep(static_cast<uint32_t>(Run(0x824A8BA0, 0u, c.manual, 0u, 0u)));
    ASSERT_NE(event, 0u);
    EXPECT_EQ(Wait(event, 0), kWaitTimeout);
    EXPECT_EQ(Run(0x824A93C8, event), 1u);
    EXPECT_EQ(Wait(event, 0), kWaitObject0);
    EXPECT_EQ(Wait(event, 0), c.second_wait) << "manual " << c.manual;
    EXPECT_EQ(Run(0x824A9120, event), 1u);
    EXPECT_EQ(Wait(event, 0), kWaitTimeout);
  }
}

TEST_F(XapiTest, SemaphoreCountsAndLimitsItsReleases) {
  const uint32_t semaphore =
      Keep(static_cast<uint32_t>(Run(0x824A9240, 0u, 0u, 1u, 0u)));
  ASSERT_NE(semaphore, 0u);
  EXPECT_EQ(Wait(semaphore, 10), kWaitTimeout);
  const uint32_t previous = Allocate(4);
  WriteU32(previous, 0xAAAAAAAA);
  EXPECT_EQ(kit::CallHost(ctx, base, &Xapi::ReleaseSemaphore, semaphore, 1u, previous), 1u);
  EXPECT_EQ(ReadU32(previous), 0u);
  EXPECT_EQ(kit::CallHost(ctx, base, &Xapi::ReleaseSemaphore, semaphore, 1u, 0u), 0u)
      << "beyond the maximum of 1";
  EXPECT_EQ(Wait(semaphore, 10), kWaitObject0);
  EXPECT_EQ(Run(0x824A9240, 0u, 2u, 1u, 0u), 0u) << "initial above maximum";
}

TEST_F(XapiTest, ClosedHandlesFailTheirCalls) {
  const uint32_t event = static_cast<uint32_t>(Run(0x824A8BA0, 0u, 1u, 1u, 0u));
  EXPECT_EQ(Run(0x822A6680, event), 1u);
  EXPECT_EQ(Run(0x822A6680, event), 0u);
  EXPECT_EQ(Wait(event, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Run(0x824A93C8, event), 0u);
}

TEST_F(XapiTest, InfiniteWaitOnAGuestThreadEndsWhenTheEventIsSet) {
  const uint32_t event =
      Keep(static_cast<uint32_t>(Run(0x824A8BA0, 0u, 0u, 0u, 0u)));
  Fake(kWaiterEntry, "Waiter", [](kit::PPCContext& c, uint8_t* b) {
    kit::Call(c, b, 0x822A6E48, c.r3.u32, 0xFFFFFFFFu);
  });
  kit::GuestThread waiter(base, kWaiterEntry, event);
  waiter.Start();
  const auto object = kit::kernel::LookupHandle(event);
  while (object->WaiterCount() == 0) std::this_thread::yield();
  EXPECT_EQ(Run(0x824A93C8, event), 1u);
  EXPECT_EQ(waiter.Join(), kWaitObject0);
}

TEST_F(XapiTest, ClocksAdvanceAndSleepReturns) {
  const uint32_t counter = Allocate(8);
  const uint32_t frequency = Allocate(8);
  EXPECT_EQ(kit::CallHost(ctx, base, &Xapi::QueryPerformanceFrequency, frequency), 1u);
  EXPECT_EQ(kit::LoadU64(base, frequency), 50'000'000u);
  EXPECT_EQ(Run(0x824A9218, counter), 1u);
  const uint64_t before = kit::LoadU64(base, counter);
  const uint32_t ticks_before =
      static_cast<uint32_t>(kit::CallHost(ctx, base, &Xapi::GetTickCount));
  Run(0x824A8A70, 0u);  // yields
  Run(0x824A8A70, 5u);
  EXPECT_EQ(Run(0x824A9A60), 1u);
  Run(0x824A9218, counter);
  EXPECT_GE(kit::LoadU64(base, counter) - before, 5u * 50'000u) << "5 ms at 50 MHz";
  EXPECT_GE(static_cast<uint32_t>(kit::CallHost(ctx, base, &Xapi::GetTickCount)) - ticks_before,
            5u);
  EXPECT_EQ(ctx.r1.u64, stack_top - 0x100) << "the frames were given back";
}

// Keeps the debug lines of the "kernel" category.
class DebugLines : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> lines;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (msg.logger_name == "kernel" && msg.level == spdlog::level::debug) {
      lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
  }
  void flush_() override {}
};

TEST_F(XapiTest, DebugTextGoesToTheLog) {
  static auto* sink = [] {
    auto* shared = new std::shared_ptr<DebugLines>(std::make_shared<DebugLines>());
    kit::AddSink(*shared);  // the log keeps it until exit
    return shared;
  }();
  (*sink)->lines.clear();
  spdlog::logger* log = kit::RegisterLogCategory("kernel");
  const auto level = log->level();
  log->set_level(spdlog::level::debug);
  const uint32_t text = Allocate(32);
  WriteCString(text, "trace: ready\n");
  Run(0x822A5F88, text);
  Run(0x822A5F88, 0u);  // nothing to print
  log->set_level(level);
  EXPECT_EQ((*sink)->lines, std::vector<std::string>{"trace: ready"});
}

}  // namespace
