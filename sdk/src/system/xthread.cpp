#include "kit/system/xthread.h"

#include <chrono>

namespace kit::system {

XThread::XThread(uint8_t* base, uint32_t entry, uint32_t argument, uint32_t stack_size)
    : guest_(std::make_unique<GuestThread>(base, entry, argument, stack_size)) {}

XThread::~XThread() {
  if (runner_.joinable()) runner_.join();
}

uint32_t XThread::Resume() {
  std::lock_guard lock(mutex_);
  if (started_) return kStatusSuccess;
  started_ = true;
  // The runner starts the guest thread and signals waiters once its entry function returns.
  runner_ = std::thread([this] {
    guest_->Start();
    const uint32_t code = guest_->Join();
    {
      std::lock_guard lock(mutex_);
      exit_code_ = code;
      exited_ = true;
    }
    exited_cv_.notify_all();
  });
  return kStatusSuccess;
}

uint32_t XThread::Wait(uint32_t, uint32_t, uint32_t, const int64_t* timeout) {
  std::unique_lock lock(mutex_);
  if (!timeout) {
    exited_cv_.wait(lock, [this] { return exited_; });
    return kStatusSuccess;
  }
  // Relative times are negative, in 100-nanosecond units.
  const int64_t units = *timeout < 0 ? -*timeout : 0;
  const auto limit = std::chrono::nanoseconds(units * 100);
  return exited_cv_.wait_for(lock, limit, [this] { return exited_; }) ? kStatusSuccess
                                                                      : kStatusTimeout;
}

bool XThread::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

bool XThread::exited() const {
  std::lock_guard lock(mutex_);
  return exited_;
}

uint32_t XThread::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

}  // namespace kit::system
