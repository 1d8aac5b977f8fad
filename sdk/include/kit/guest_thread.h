#pragma once
// A guest thread: a host thread with its own register file, guest stack and r13 thread block.

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "kit/ppc/context.h"

namespace kit {

class GuestThread {
 public:
  static constexpr uint32_t kDefaultStackSize = 256 * 1024;
  static constexpr uint32_t kThreadBlockSize = 0x1000;
  // Room above the initial r1 for the entry function's caller frame (linkage and parameter area).
  static constexpr uint32_t kInitialFrameSize = 0x60;

  // Prepares a thread that will call the guest function at `entry` with r3 = argument. The
  // stack and thread block come from the runtime's region of the current guest space.
  GuestThread(uint8_t* base, uint32_t entry, uint32_t argument,
              uint32_t stack_size = kDefaultStackSize);
  ~GuestThread();  // joins the host thread, then returns the stack and thread block
  GuestThread(const GuestThread&) = delete;
  GuestThread& operator=(const GuestThread&) = delete;

  // Starts running the entry function on a new host thread.
  void Start();
  // Waits for the entry function to return; its result is r3.
  uint32_t Join();

  PPCContext& context() { return *context_; }
  uint32_t stack_base() const { return stack_base_; }    // highest address (exclusive)
  uint32_t stack_limit() const { return stack_limit_; }  // lowest address
  uint32_t thread_block() const { return thread_block_; }

 private:
  void Run();

  uint8_t* base_;
  uint32_t entry_;
  std::unique_ptr<PPCContext> context_;
  uint32_t stack_limit_ = 0;
  uint32_t stack_base_ = 0;
  uint32_t thread_block_ = 0;
  uint32_t result_ = 0;
  std::thread host_thread_;
};

}  // namespace kit
