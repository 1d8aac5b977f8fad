#include "kit/guest_thread.h"

#include <fmt/format.h>

#include "kit/fatal.h"
#include "kit/memory_regions.h"
#include "kit/ppc/guest.h"
#include "kit/thread.h"

namespace kit {

GuestThread::GuestThread(uint8_t* base, uint32_t entry, uint32_t argument, uint32_t stack_size)
    : base_(base), entry_(entry), context_(std::make_unique<PPCContext>()) {
  auto& region = memory::SystemRegion();
  stack_size = (stack_size + 0xFFF) & ~0xFFFu;
  stack_limit_ = region.Allocate(base, stack_size, 0x1000);
  thread_block_ = region.Allocate(base, kThreadBlockSize, 0x1000);
  if (stack_limit_ == 0 || thread_block_ == 0) {
    Fatal(fmt::format("No guest memory left for a thread stack of {} bytes", stack_size));
  }
  stack_base_ = stack_limit_ + stack_size;
  *context_ = PPCContext{};
  context_->r1.u64 = stack_base_ - kInitialFrameSize;
  context_->r13.u64 = thread_block_;
  context_->r3.u64 = argument;
  context_->msr = thread::kMsrExternalInterruptEnable;
}

GuestThread::~GuestThread() {
  if (host_thread_.joinable()) host_thread_.join();
  memory::SystemRegion().Free(stack_limit_);
  memory::SystemRegion().Free(thread_block_);
}

void GuestThread::Start() { host_thread_ = std::thread([this] { Run(); }); }

uint32_t GuestThread::Join() {
  if (host_thread_.joinable()) host_thread_.join();
  return result_;
}

void GuestThread::Run() {
  thread::SetCurrentContext(context_.get());
  SetStackLimit(stack_limit_);
  PPCFunc* fn = runtime::LookupFunction(base_, entry_);
  if (!fn) runtime::UnresolvedCall(entry_);
  fn(*context_, base_);
  result_ = context_->r3.u32;
  thread::SetCurrentContext(nullptr);
}

}  // namespace kit
