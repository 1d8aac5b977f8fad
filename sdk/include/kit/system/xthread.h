#pragma once
// A guest thread as a kernel object: created suspended, started by Resume, signalled when its
// entry function returns.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "kit/guest_thread.h"
#include "kit/system/xobject.h"

namespace kit::system {

class XThread : public XObject {
 public:
  // A suspended thread that will call the guest function at entry with r3 = argument.
  XThread(uint8_t* base, uint32_t entry, uint32_t argument,
          uint32_t stack_size = GuestThread::kDefaultStackSize);
  ~XThread() override;

  // Starts the thread; a second call does nothing. Returns kStatusSuccess.
  uint32_t Resume();
  // Signalled once the entry function has returned.
  uint32_t Wait(uint32_t wait_reason, uint32_t processor_mode, uint32_t alertable,
                const int64_t* timeout) override;

  bool started() const;
  bool exited() const;
  // r3 when the entry function returned (0 before).
  uint32_t exit_code() const;
  GuestThread& guest_thread() { return *guest_; }

 private:
  std::unique_ptr<GuestThread> guest_;
  mutable std::mutex mutex_;
  std::condition_variable exited_cv_;
  bool started_ = false;
  bool exited_ = false;
  uint32_t exit_code_ = 0;
  std::thread runner_;
};

}  // namespace kit::system
