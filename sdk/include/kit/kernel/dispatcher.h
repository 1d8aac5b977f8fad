#pragma once
// The kernel's waitable objects (events, semaphores, mutants) and the waits on them.
//
// All objects share one dispatcher lock, as on the console, so that a wait on several objects
// sees them at one instant. A waiting thread is queued on every object it waits for; a change
// of state satisfies the queued waits in the order they began.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <thread>

#include "kit/kernel/status.h"
#include "kit/kernel/timeout.h"

namespace kit::kernel {

struct WaitBlock;

class DispatcherObject {
 public:
  virtual ~DispatcherObject() = default;
  DispatcherObject(const DispatcherObject&) = delete;
  DispatcherObject& operator=(const DispatcherObject&) = delete;

  // The console's dispatcher type codes.
  enum class Type : uint8_t {
    kNotificationEvent = 0,
    kSynchronizationEvent = 1,
    kMutant = 2,
    kSemaphore = 5
  };
  virtual Type type() const = 0;
  // The signal state as the console's dispatcher header holds it.
  int32_t SignalState() const;
  // How many threads are waiting on the object now.
  size_t WaiterCount() const;

  // Keeps the signal state of a dispatcher header in guest memory current (for objects that
  // live in guest memory).
  void BindGuestHeader(uint8_t* base, uint32_t header);

 protected:
  DispatcherObject() = default;

  // Called with the dispatcher lock held.
  virtual bool IsSignalledFor(std::thread::id thread) const = 0;
  // Takes the object for a satisfied wait; true when it was an abandoned mutant.
  virtual bool Acquire(std::thread::id thread) = 0;
  virtual int32_t SignalStateLocked() const = 0;
  // After a change that may signal the object: publishes it and satisfies the waits it can.
  void Changed();
  void Publish() const;

 private:
  friend struct WaitOperations;
  friend class GuestObjects;
  std::list<WaitBlock*> waiters_;
  uint8_t* guest_base_ = nullptr;
  uint32_t guest_header_ = 0;
};

class Event final : public DispatcherObject {
 public:
  // A manual-reset event stays signalled until reset; an auto-reset one ends one wait.
  Event(bool manual_reset, bool initially_signalled);
  Type type() const override;
  // Each returns the state before the call.
  bool Set();
  bool Reset();
  // Ends the waits that are queued now (all of them, or one for an auto-reset event), then
  // leaves the event not signalled.
  bool Pulse();
  bool IsSignalled() const;

 protected:
  bool IsSignalledFor(std::thread::id thread) const override;
  bool Acquire(std::thread::id thread) override;
  int32_t SignalStateLocked() const override { return signalled_ ? 1 : 0; }

 private:
  friend class GuestObjects;
  const bool manual_reset_;
  bool signalled_;
};

class Semaphore final : public DispatcherObject {
 public:
  // Callers check 0 <= initial <= limit and limit > 0 (Create does).
  Semaphore(int32_t initial, int32_t limit);
  static Status Create(int32_t initial, int32_t limit, std::shared_ptr<Semaphore>* out);
  Type type() const override { return Type::kSemaphore; }
  // Adds `count` (above 0); beyond the limit it fails and the count stays as it was.
  Status Release(int32_t count, int32_t* previous);
  int32_t Count() const;
  int32_t limit() const { return limit_; }

 protected:
  bool IsSignalledFor(std::thread::id) const override { return count_ > 0; }
  bool Acquire(std::thread::id thread) override;
  int32_t SignalStateLocked() const override { return count_; }

 private:
  friend class GuestObjects;
  int32_t count_;
  const int32_t limit_;
};

// A recursive mutex that a wait takes. When its owning host thread ends while holding it, the
// next wait that takes it reports it abandoned.
class Mutant final : public DispatcherObject {
 public:
  explicit Mutant(bool initially_owned);
  ~Mutant() override;
  Type type() const override { return Type::kMutant; }
  // Leaves one level of ownership; `previous` is the signal state before (1 free, 0 owned once,
  // negative for recursion).
  Status Release(int32_t* previous);

  // A host thread that ends while owning mutants abandons them.
  static void AbandonOwnedBy(std::thread::id thread);

 protected:
  bool IsSignalledFor(std::thread::id thread) const override;
  bool Acquire(std::thread::id thread) override;
  int32_t SignalStateLocked() const override { return 1 - recursion_; }

 private:
  std::thread::id owner_;
  int32_t recursion_ = 0;
  bool abandoned_ = false;
};

// Waits until one object (wait-any) or all of them together (wait-all) can be taken, or until
// the deadline. Results: kStatusWait0 + index (wait-all: kStatusWait0), kStatusAbandonedWait0 +
// index when that was an abandoned mutant, kStatusTimeout, or kStatusInvalidParameter for no
// objects or more than kMaximumWaitObjects, kStatusInvalidParameterMix for one object named
// twice in a wait-all.
Status WaitForObjects(std::span<const std::shared_ptr<DispatcherObject>> objects, bool wait_all,
                      const Deadline& deadline);
Status WaitForObject(const std::shared_ptr<DispatcherObject>& object, const Deadline& deadline);

}  // namespace kit::kernel
