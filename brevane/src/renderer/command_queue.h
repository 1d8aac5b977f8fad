#pragma once
// Carries command records from the threads that capture them to the code that executes them:
// either a ring of 4096 records drained by the renderer's own thread "Brevane", or inline, each
// record executed on the committing thread as it is committed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "command.h"

namespace brevane {

struct WaitStatistics {
  uint64_t count = 0;
  double milliseconds = 0.0;
};

class CommandQueue {
 public:
  static constexpr uint64_t kCapacity = 4096;
  using ExecuteFn = void (*)(Command* command);
  using IdleFn = void (*)();

  CommandQueue();
  ~CommandQueue();
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;

  // Sizes the ring and, threaded, starts the consumer. Once per queue: a second start is
  // refused (false) and changes nothing.
  bool Start(bool threaded, ExecuteFn execute, IdleFn idle);
  // The next record, reset, after waiting for room. One producer at a time (the capture mutex).
  Command& Reserve();
  void Commit();
  // Makes a sleeping consumer run its idle callback early.
  void Wake();
  // The record n places after the one executing, or null. Consumer only, from inside execute.
  Command* PeekAhead(uint64_t n);
  // Returns when every record committed so far has executed (threaded; at once otherwise).
  void WaitUntilDone();
  // Ends the consumer: joined when it leaves within a second, detached otherwise (a detached
  // consumer keeps the ring alive until it leaves).
  void Stop();

  static WaitStatistics TakeWaitStatistics(std::atomic<uint64_t>& count, std::atomic<uint64_t>& nanoseconds);
  WaitStatistics TakeRoomWaits() { return TakeWaitStatistics(s_->room_waits, s_->room_wait_ns); }
  WaitStatistics TakeDrainWaits() { return TakeWaitStatistics(s_->drain_waits, s_->drain_wait_ns); }

  bool threaded() const { return s_->threaded; }
  bool running() const { return s_->running.load(); }
  uint64_t write_index() const { return s_->write_index.load(); }
  uint64_t read_index() const { return s_->read_index.load(); }
  // The record a producer sleeps until the consumer has finished; all ones while none sleeps.
  uint64_t waited_index() const { return s_->waited_index.load(); }

  // The signal gate's callback: waits until the global queue has executed everything queued.
  static void SignalGate(void* context);

 private:
  // Everything the consumer reads lives here and is shared with the consumer thread, so that a
  // consumer detached by Stop never reads freed memory, whenever the queue itself goes.
  struct State {
    std::vector<Command> records;
    ExecuteFn execute = nullptr;
    IdleFn idle = nullptr;
    bool threaded = false;
    alignas(64) std::atomic<uint64_t> write_index{0};
    alignas(64) std::atomic<uint64_t> read_index{0};
    alignas(64) uint64_t cached_read_index = 0;
    uint64_t current_index = 0;
    alignas(64) std::atomic<bool> sleeping{false};
    std::atomic<bool> wake_requested{false};
    std::atomic<uint64_t> waited_index{~uint64_t{0}};
    std::mutex mutex;
    std::condition_variable work_cv;
    std::condition_variable progress_cv;
    std::atomic<bool> running{false};
    std::atomic<bool> stop_requested{false};
    bool exited = false;
    std::atomic<uint64_t> room_waits{0};
    std::atomic<uint64_t> room_wait_ns{0};
    std::atomic<uint64_t> drain_waits{0};
    std::atomic<uint64_t> drain_wait_ns{0};
  };

  static void WaitForRoom(State& s, uint64_t target, std::atomic<uint64_t>& count,
                          std::atomic<uint64_t>& nanoseconds);
  static void ThreadMain(std::shared_ptr<State> s);

  std::shared_ptr<State> s_;
  std::thread thread_;
};

// The process's queue, stopped by an exit-time handler.
CommandQueue& GlobalCommandQueue();

}  // namespace brevane
