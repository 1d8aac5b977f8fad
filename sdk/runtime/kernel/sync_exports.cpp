#include "kit/kernel/sync_exports.h"

#include <memory>
#include <vector>

#include "kit/kernel/dispatcher.h"
#include "kit/kernel/guest_objects.h"
#include "kit/kernel/handles.h"
#include "kit/memory.h"

namespace kit::kernel {
namespace {

constexpr uint32_t kWaitAll = 0;
constexpr uint32_t kWaitAny = 1;

void Return(PPCContext& ctx, Status status) { ctx.r3.u64 = status; }

// Stores an optional 32-bit out value.
void StoreOut(uint8_t* base, uint32_t address, int32_t value) {
  if (address != 0) memory::Store<int32_t>(base, address, value);
}

// Gives a new object a handle and stores it at the out address.
Status Publish(uint8_t* base, uint32_t out, std::shared_ptr<DispatcherObject> object) {
  const uint32_t handle = InsertHandle(std::move(object));
  if (handle == 0) return kStatusInsufficientResources;
  memory::Store<uint32_t>(base, out, handle);
  return kStatusSuccess;
}

template <typename T>
std::shared_ptr<T> Lookup(uint32_t handle, Status* status) {
  auto object = LookupHandle(handle);
  if (!object) {
    *status = kStatusInvalidHandle;
    return nullptr;
  }
  auto typed = std::dynamic_pointer_cast<T>(object);
  if (!typed) *status = kStatusObjectTypeMismatch;
  return typed;
}

// Runs an event operation that reports the previous state.
template <typename Operation>
void EventOperation(PPCContext& ctx, uint8_t* base, Operation operation) {
  Status status = kStatusSuccess;
  auto event = Lookup<Event>(ctx.r3.u32, &status);
  if (!event) return Return(ctx, status);
  const bool previous = operation(*event);
  StoreOut(base, ctx.r4.u32, previous ? 1 : 0);
  Return(ctx, kStatusSuccess);
}

}  // namespace

void NtCreateEvent(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t type = ctx.r5.u32;
  if (out == 0 || type > 1) return Return(ctx, kStatusInvalidParameter);
  Return(ctx, Publish(base, out, std::make_shared<Event>(type == 0, ctx.r6.u32 != 0)));
}

void NtSetEvent(PPCContext& ctx, uint8_t* base) {
  EventOperation(ctx, base, [](Event& e) { return e.Set(); });
}

void NtClearEvent(PPCContext& ctx, uint8_t* base) {
  ctx.r4.u64 = 0;  // no previous state asked for
  EventOperation(ctx, base, [](Event& e) { return e.Reset(); });
}

void NtResetEvent(PPCContext& ctx, uint8_t* base) {
  EventOperation(ctx, base, [](Event& e) { return e.Reset(); });
}

void NtPulseEvent(PPCContext& ctx, uint8_t* base) {
  EventOperation(ctx, base, [](Event& e) { return e.Pulse(); });
}

void NtCreateSemaphore(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = ctx.r3.u32;
  if (out == 0) return Return(ctx, kStatusInvalidParameter);
  std::shared_ptr<Semaphore> semaphore;
  const Status status = Semaphore::Create(ctx.r5.s32, ctx.r6.s32, &semaphore);
  if (status != kStatusSuccess) return Return(ctx, status);
  Return(ctx, Publish(base, out, std::move(semaphore)));
}

void NtReleaseSemaphore(PPCContext& ctx, uint8_t* base) {
  Status status = kStatusSuccess;
  auto semaphore = Lookup<Semaphore>(ctx.r3.u32, &status);
  if (!semaphore) return Return(ctx, status);
  int32_t previous = 0;
  status = semaphore->Release(ctx.r4.s32, &previous);
  if (status == kStatusSuccess) StoreOut(base, ctx.r5.u32, previous);
  Return(ctx, status);
}

void NtCreateMutant(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = ctx.r3.u32;
  if (out == 0) return Return(ctx, kStatusInvalidParameter);
  Return(ctx, Publish(base, out, std::make_shared<Mutant>(ctx.r5.u32 != 0)));
}

void NtReleaseMutant(PPCContext& ctx, uint8_t* base) {
  Status status = kStatusSuccess;
  auto mutant = Lookup<Mutant>(ctx.r3.u32, &status);
  if (!mutant) return Return(ctx, status);
  int32_t previous = 0;
  status = mutant->Release(&previous);
  if (status == kStatusSuccess) StoreOut(base, ctx.r4.u32, previous);
  Return(ctx, status);
}

void NtWaitForSingleObjectEx(PPCContext& ctx, uint8_t* base) {
  auto object = LookupHandle(ctx.r3.u32);
  if (!object) return Return(ctx, kStatusInvalidHandle);
  Return(ctx, WaitForObject(object, GuestTimeout(base, ctx.r6.u32)));
}

void NtWaitForMultipleObjectsEx(PPCContext& ctx, uint8_t* base) {
  const uint32_t count = ctx.r3.u32;
  const uint32_t handles = ctx.r4.u32;
  const uint32_t wait_type = ctx.r5.u32;
  if (count == 0 || count > kMaximumWaitObjects || handles == 0 ||
      (wait_type != kWaitAll && wait_type != kWaitAny)) {
    return Return(ctx, kStatusInvalidParameter);
  }
  std::vector<std::shared_ptr<DispatcherObject>> objects;
  objects.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    auto object = LookupHandle(memory::Load<uint32_t>(base, handles + i * 4));
    if (!object) return Return(ctx, kStatusInvalidHandle);
    objects.push_back(std::move(object));
  }
  Return(ctx, WaitForObjects(objects, wait_type == kWaitAll, GuestTimeout(base, ctx.r8.u32)));
}

void KeWaitForSingleObject(PPCContext& ctx, uint8_t* base) {
  if (ctx.r3.u32 == 0) return Return(ctx, kStatusInvalidParameter);
  std::shared_ptr<DispatcherObject> object;
  const Status status = GuestDispatcherObject(base, ctx.r3.u32, &object);
  if (status != kStatusSuccess) return Return(ctx, status);
  Return(ctx, WaitForObject(object, GuestTimeout(base, ctx.r7.u32)));
}

void NtClose(PPCContext& ctx, uint8_t*) {
  Return(ctx, CloseHandle(ctx.r3.u32) ? kStatusSuccess : kStatusInvalidHandle);
}

}  // namespace kit::kernel
