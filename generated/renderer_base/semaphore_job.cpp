#include "renderer_base/semaphore_job.h"

#include "engine_objects/ref_counting.h"
#include "managers/handle_table.h"
#include "xlib/xapi/xapi.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

constexpr uint32_t kWaitAbandoned = 0x80;
constexpr uint32_t kWaitTimeout = 0x102;

void ConstructWithVtable(kit::PPCContext& ctx, uint8_t* base, uint32_t vtable) {
  const uint32_t job = ctx.r3.u32;
  kit::Call(ctx, base, Job::Construct_address, job);
  kit::StoreU32(base, job, vtable);
  kit::StoreU32(base, job + SemaphoreJob::kCounter, 0);
  const uint32_t handle =
      kit::CallU32(ctx, base, Xapi::CreateSemaphore_address, 0u, 0u, CountedSemaphore::kMaximum, 0u);
  kit::StoreU32(base, job + SemaphoreJob::kSemaphore + CountedSemaphore::kHandle, handle);
  ctx.r3.u64 = job;
}

}  // namespace

KIT_GUEST_DEFINE(CountedSemaphore::Wait) {
  const uint32_t semaphore = ctx.r3.u32;
  const uint32_t timeout = ctx.r4.u32;
  const uint32_t result = kit::CallU32(ctx, base, Xapi::WaitForSingleObject_address,
                                       kit::LoadU32(base, semaphore + CountedSemaphore::kHandle), timeout);
  if (result == Xapi::kWaitFailed || result == kWaitAbandoned || result == kWaitTimeout) {
    ctx.r3.u64 = 0;
    return;
  }
  kit::AtomicFetchAdd32(base, semaphore + CountedSemaphore::kCount, -1);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE_CONSTRUCTOR(SemaphoreJob) { ConstructWithVtable(ctx, base, SemaphoreJob::kVtableAddress); }
KIT_GUEST_DEFINE_CONSTRUCTOR(FrameFenceJobA) { ConstructWithVtable(ctx, base, FrameFenceJobA::kVtableAddress); }
KIT_GUEST_DEFINE_CONSTRUCTOR(FrameFenceJobD) { ConstructWithVtable(ctx, base, FrameFenceJobD::kVtableAddress); }

KIT_GUEST_DEFINE(SemaphoreJob::Signal) {
  const uint32_t job = ctx.r3.u32;
  kit::CallHost(ctx, base, &Xapi::ReleaseSemaphore,
                kit::LoadU32(base, job + SemaphoreJob::kSemaphore + CountedSemaphore::kHandle), 1u, 0u);
  kit::AtomicFetchAdd32(base, job + SemaphoreJob::kCounter, 1);
}

KIT_GUEST_DEFINE(SemaphoreJob::Wait) {
  ctx.r3.u64 = kit::CallU32(ctx, base, CountedSemaphore::Wait_address, ctx.r3.u32 + SemaphoreJob::kSemaphore,
                            Xapi::kInfinite);
}

KIT_GUEST_DEFINE(SemaphoreJob::IsDone) {
  ctx.r3.u64 = kit::LoadU32(base, ctx.r3.u32 + SemaphoreJob::kCounter) != 0 ? 1 : 0;
}

KIT_GUEST_DEFINE_DESTRUCTOR(JobQueue) {
  const uint32_t queue = ctx.r3.u32;
  ReleaseSlot(ctx, base, queue + JobQueue::kMarker);
  kit::Call(ctx, base, Xapi::CloseHandle_address, kit::LoadU32(base, queue + JobQueue::kPending + CountedSemaphore::kHandle));
  kit::Call(ctx, base, JobQueue::ReleaseRing_address, queue + JobQueue::kRing);
}

KIT_GUEST_DEFINE(JobQueue::ReleaseRing) {
  const uint32_t ring = ctx.r3.u32;
  for (uint32_t i = JobQueue::kRingSlots; i-- > 0;) ReleaseSlot(ctx, base, ring + 4 * i);
}

}  // namespace veskara::guest
