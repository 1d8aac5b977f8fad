#include "command_queue.h"

#include <chrono>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "kit/thread.h"

namespace brevane {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimedWait = std::chrono::milliseconds(5);
constexpr int kConsumerSpins = 1024;
constexpr int kProducerSpins = 4096;
constexpr uint64_t kProducerSpinDistance = 8;

void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

uint64_t NanosecondsSince(Clock::time_point start) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

}  // namespace

void Command::ResetForReuse() {
  code = CommandCode::kNone;
  register_writes.clear();
  data.clear();
  data_range_count = 0;
  vertex_program = nullptr;
  pixel_program = nullptr;
  has_color = 0;
  has_rect = 0;
  stencil_clear = 0;
  caller_address = 0;
  has_matrix = 0;
  small_arg = 0;
  swap_number = 0;
  has_fetch_constant = 0;
  has_source_rect = 0;
  has_dest_point = 0;
  is_scene_resolve = 0;
}

CommandQueue::CommandQueue() : s_(std::make_shared<State>()) {}

CommandQueue::~CommandQueue() { Stop(); }

bool CommandQueue::Start(bool threaded, ExecuteFn execute, IdleFn idle) {
  State& s = *s_;
  if (!s.records.empty()) return false;
  s.records.assign(kCapacity, Command{});
  s.execute = execute;
  s.idle = idle;
  s.threaded = threaded;
  if (threaded) {
    s.running = true;
    thread_ = std::thread(&CommandQueue::ThreadMain, s_);
  }
  return true;
}

Command& CommandQueue::Reserve() {
  State& s = *s_;
  const uint64_t n = s.write_index.load(std::memory_order_relaxed);
  if (s.threaded && n - s.cached_read_index >= kCapacity) {
    s.cached_read_index = s.read_index.load();
    if (n - s.cached_read_index >= kCapacity) {
      WaitForRoom(s, n - (kCapacity - 1), s.room_waits, s.room_wait_ns);
      s.cached_read_index = s.read_index.load();
    }
  }
  Command& record = s.records[n % kCapacity];
  record.ResetForReuse();
  return record;
}

void CommandQueue::Commit() {
  State& s = *s_;
  const uint64_t n = s.write_index.load(std::memory_order_relaxed);
  if (!s.threaded) {
    s.execute(&s.records[n % kCapacity]);
    s.write_index.store(n + 1);
    s.read_index.store(n + 1);
    return;
  }
  s.write_index.exchange(n + 1);
  if (s.sleeping.load()) {
    std::lock_guard lock(s.mutex);
    s.work_cv.notify_one();
  }
}

void CommandQueue::Wake() {
  State& s = *s_;
  if (!s.threaded) return;
  s.wake_requested.exchange(true);
  if (s.sleeping.load()) {
    std::lock_guard lock(s.mutex);
    s.work_cv.notify_one();
  }
}

Command* CommandQueue::PeekAhead(uint64_t n) {
  State& s = *s_;
  if (n > kCapacity - 1 || !s.threaded) return nullptr;
  const uint64_t index = s.current_index + n;
  if (index >= s.write_index.load()) return nullptr;
  return &s.records[index % kCapacity];
}

void CommandQueue::WaitUntilDone() {
  State& s = *s_;
  if (!s.threaded) return;
  WaitForRoom(s, s.write_index.load(), s.drain_waits, s.drain_wait_ns);
}

void CommandQueue::WaitForRoom(State& s, uint64_t target, std::atomic<uint64_t>& count,
                               std::atomic<uint64_t>& nanoseconds) {
  if (s.read_index.load() >= target || !s.running.load()) return;
  const auto start = Clock::now();
  if (target - s.read_index.load() <= kProducerSpinDistance) {
    for (int i = 0; i < kProducerSpins && s.read_index.load() < target; ++i) SpinPause();
  }
  if (s.read_index.load() < target) {
    std::unique_lock lock(s.mutex);
    while (s.running.load()) {
      uint64_t waited = s.waited_index.load();
      while (target < waited && !s.waited_index.compare_exchange_weak(waited, target)) {
      }
      if (s.read_index.load() >= target) break;
      s.progress_cv.wait_for(lock, kTimedWait);
    }
  }
  count.fetch_add(1);
  nanoseconds.fetch_add(NanosecondsSince(start));
}

WaitStatistics CommandQueue::TakeWaitStatistics(std::atomic<uint64_t>& count, std::atomic<uint64_t>& nanoseconds) {
  WaitStatistics result;
  result.count = count.exchange(0);
  result.milliseconds = static_cast<double>(nanoseconds.exchange(0)) / 1e6;
  return result;
}

void CommandQueue::ThreadMain(std::shared_ptr<State> shared) {
  State& s = *shared;
  kit::thread::set_current_thread_name("Brevane");
  uint64_t i = s.read_index.load();
  while (!s.stop_requested.load()) {
    if (i != s.write_index.load()) {
      s.current_index = i;
      s.execute(&s.records[i % kCapacity]);
      ++i;
      s.read_index.exchange(i);
      if (i >= s.waited_index.load()) {
        std::lock_guard lock(s.mutex);
        s.waited_index.store(~uint64_t{0});
        s.progress_cv.notify_all();
      }
      continue;
    }
    for (int spin = 0; spin < kConsumerSpins && i == s.write_index.load(); ++spin) SpinPause();
    if (i == s.write_index.load()) {
      std::unique_lock lock(s.mutex);
      s.sleeping.store(true);
      while (i == s.write_index.load() && !s.stop_requested.load() && !s.wake_requested.load()) {
        s.work_cv.wait_for(lock, kTimedWait);
        if (s.idle != nullptr) break;
      }
      s.sleeping.store(false);
    }
    if (s.idle != nullptr) {
      s.wake_requested.store(false);
      s.idle();
    }
  }
  std::lock_guard lock(s.mutex);
  s.running.store(false);
  s.exited = true;
  s.progress_cv.notify_all();
}

void CommandQueue::Stop() {
  if (!thread_.joinable()) return;
  State& s = *s_;
  s.stop_requested.store(true);
  std::unique_lock lock(s.mutex);
  s.work_cv.notify_all();
  if (!s.exited) {
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    s.progress_cv.wait_until(lock, deadline, [&s] { return s.exited; });
  }
  const bool exited = s.exited;
  lock.unlock();
  if (exited) {
    thread_.join();
  } else {
    thread_.detach();  // it holds its own reference to the ring
  }
}

CommandQueue& GlobalCommandQueue() {
  // Built on first use and stopped at exit before the other statics the executor uses go.
  static CommandQueue* queue = [] {
    auto* q = new CommandQueue();
    std::atexit([] { GlobalCommandQueue().Stop(); });
    return q;
  }();
  return *queue;
}

}  // namespace brevane
