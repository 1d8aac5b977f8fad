#include "kit/kernel/dispatcher.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <set>
#include <vector>

#include "dispatcher_lock.h"
#include "kit/memory.h"

namespace kit::kernel {

std::mutex& DispatcherLock() {
  static auto* lock = new std::mutex();  // lives until exit: threads may still wait then
  return *lock;
}

// One thread's wait, queued on every object it names.
struct WaitBlock {
  std::vector<DispatcherObject*> objects;
  bool wait_all = false;
  std::thread::id thread;
  int satisfied_index = -1;
  bool abandoned = false;
  std::condition_variable wake;
};

namespace {

// Mutants owned by each host thread, so that a thread's end can abandon them.
std::map<std::thread::id, std::set<Mutant*>>& OwnedMutants() {
  static auto* owned = new std::map<std::thread::id, std::set<Mutant*>>();
  return *owned;
}

void ForgetOwner(std::thread::id thread, Mutant* mutant) {
  auto it = OwnedMutants().find(thread);
  if (it == OwnedMutants().end()) return;
  it->second.erase(mutant);
  if (it->second.empty()) OwnedMutants().erase(it);
}

// Abandons the mutants a host thread still owns when the thread ends.
struct ThreadEndWatch {
  ~ThreadEndWatch() { Mutant::AbandonOwnedBy(std::this_thread::get_id()); }
};

void WatchThreadEnd() {
  thread_local ThreadEndWatch watch;
  (void)watch;
}

}  // namespace

struct WaitOperations {
  // Takes the objects when the wait can end now (dispatcher lock held).
  static bool TrySatisfy(WaitBlock& wait) {
    if (wait.wait_all) {
      for (DispatcherObject* o : wait.objects) {
        if (!o->IsSignalledFor(wait.thread)) return false;
      }
      for (DispatcherObject* o : wait.objects) {
        wait.abandoned |= o->Acquire(wait.thread);
        o->Publish();
      }
      wait.satisfied_index = 0;
      return true;
    }
    for (size_t i = 0; i < wait.objects.size(); ++i) {
      DispatcherObject* o = wait.objects[i];
      if (o->IsSignalledFor(wait.thread)) {
        wait.abandoned = o->Acquire(wait.thread);
        o->Publish();
        wait.satisfied_index = static_cast<int>(i);
        return true;
      }
    }
    return false;
  }

  static void Enqueue(WaitBlock& wait) {
    for (DispatcherObject* o : wait.objects) {
      if (std::find(o->waiters_.begin(), o->waiters_.end(), &wait) == o->waiters_.end()) {
        o->waiters_.push_back(&wait);
      }
    }
  }

  static void Dequeue(WaitBlock& wait) {
    for (DispatcherObject* o : wait.objects) o->waiters_.remove(&wait);
  }

  // Ends the queued waits that the object's state now allows, oldest first.
  static void SatisfyWaiters(DispatcherObject& object) {
    for (auto it = object.waiters_.begin(); it != object.waiters_.end();) {
      WaitBlock* wait = *it;
      ++it;  // Dequeue removes this wait from the list
      if (!object.IsSignalledFor(wait->thread)) continue;
      if (TrySatisfy(*wait)) {
        Dequeue(*wait);
        wait->wake.notify_one();
      }
    }
  }
};

int32_t DispatcherObject::SignalState() const {
  std::lock_guard lock(DispatcherLock());
  return SignalStateLocked();
}

size_t DispatcherObject::WaiterCount() const {
  std::lock_guard lock(DispatcherLock());
  return waiters_.size();
}

void DispatcherObject::BindGuestHeader(uint8_t* base, uint32_t header) {
  std::lock_guard lock(DispatcherLock());
  guest_base_ = base;
  guest_header_ = header;
  Publish();
}

void DispatcherObject::Publish() const {
  if (guest_base_) memory::Store<int32_t>(guest_base_, guest_header_ + 4, SignalStateLocked());
}

void DispatcherObject::Changed() {
  Publish();
  WaitOperations::SatisfyWaiters(*this);
}

// --- Events ---------------------------------------------------------------------------------

Event::Event(bool manual_reset, bool initially_signalled)
    : manual_reset_(manual_reset), signalled_(initially_signalled) {}

DispatcherObject::Type Event::type() const {
  return manual_reset_ ? Type::kNotificationEvent : Type::kSynchronizationEvent;
}

bool Event::Set() {
  std::lock_guard lock(DispatcherLock());
  const bool previous = signalled_;
  signalled_ = true;
  Changed();
  return previous;
}

bool Event::Reset() {
  std::lock_guard lock(DispatcherLock());
  const bool previous = signalled_;
  signalled_ = false;
  Publish();
  return previous;
}

bool Event::Pulse() {
  std::lock_guard lock(DispatcherLock());
  const bool previous = signalled_;
  signalled_ = true;
  WaitOperations::SatisfyWaiters(*this);
  signalled_ = false;
  Publish();
  return previous;
}

bool Event::IsSignalled() const {
  std::lock_guard lock(DispatcherLock());
  return signalled_;
}

bool Event::IsSignalledFor(std::thread::id) const { return signalled_; }

bool Event::Acquire(std::thread::id) {
  if (!manual_reset_) signalled_ = false;
  return false;
}

// --- Semaphores -----------------------------------------------------------------------------

Semaphore::Semaphore(int32_t initial, int32_t limit) : count_(initial), limit_(limit) {}

Status Semaphore::Create(int32_t initial, int32_t limit, std::shared_ptr<Semaphore>* out) {
  if (limit <= 0 || initial < 0 || initial > limit) return kStatusInvalidParameter;
  *out = std::make_shared<Semaphore>(initial, limit);
  return kStatusSuccess;
}

Status Semaphore::Release(int32_t count, int32_t* previous) {
  if (count <= 0) return kStatusInvalidParameter;
  std::lock_guard lock(DispatcherLock());
  if (count > limit_ - count_) return kStatusSemaphoreLimitExceeded;
  if (previous) *previous = count_;
  count_ += count;
  Changed();
  return kStatusSuccess;
}

int32_t Semaphore::Count() const {
  std::lock_guard lock(DispatcherLock());
  return count_;
}

bool Semaphore::Acquire(std::thread::id) {
  --count_;
  return false;
}

// --- Mutants --------------------------------------------------------------------------------

Mutant::Mutant(bool initially_owned) {
  if (!initially_owned) return;
  WatchThreadEnd();
  std::lock_guard lock(DispatcherLock());
  Acquire(std::this_thread::get_id());
}

Mutant::~Mutant() {
  std::lock_guard lock(DispatcherLock());
  if (recursion_ > 0) ForgetOwner(owner_, this);
}

Status Mutant::Release(int32_t* previous) {
  std::lock_guard lock(DispatcherLock());
  const auto self = std::this_thread::get_id();
  if (recursion_ == 0 || owner_ != self) return kStatusMutantNotOwned;
  if (previous) *previous = SignalStateLocked();
  if (--recursion_ == 0) {
    owner_ = {};
    ForgetOwner(self, this);
    Changed();
  } else {
    Publish();
  }
  return kStatusSuccess;
}

void Mutant::AbandonOwnedBy(std::thread::id thread) {
  std::lock_guard lock(DispatcherLock());
  auto it = OwnedMutants().find(thread);
  if (it == OwnedMutants().end()) return;
  const std::set<Mutant*> owned = std::move(it->second);
  OwnedMutants().erase(it);
  for (Mutant* m : owned) {
    m->owner_ = {};
    m->recursion_ = 0;
    m->abandoned_ = true;
    m->Changed();
  }
}

bool Mutant::IsSignalledFor(std::thread::id thread) const {
  return recursion_ == 0 || owner_ == thread;
}

bool Mutant::Acquire(std::thread::id thread) {
  if (recursion_++ == 0) {
    owner_ = thread;
    OwnedMutants()[thread].insert(this);
  }
  const bool was_abandoned = abandoned_;
  abandoned_ = false;
  return was_abandoned;
}

// --- Waits ----------------------------------------------------------------------------------

Status WaitForObjects(std::span<const std::shared_ptr<DispatcherObject>> objects, bool wait_all,
                      const Deadline& deadline) {
  if (objects.empty() || objects.size() > kMaximumWaitObjects) return kStatusInvalidParameter;
  WaitBlock wait;
  wait.wait_all = wait_all;
  wait.thread = std::this_thread::get_id();
  for (const auto& o : objects) {
    if (!o) return kStatusInvalidParameter;
    if (wait_all &&
        std::find(wait.objects.begin(), wait.objects.end(), o.get()) != wait.objects.end()) {
      return kStatusInvalidParameterMix;
    }
    wait.objects.push_back(o.get());
  }
  WatchThreadEnd();  // a mutant taken here is abandoned if this thread ends holding it

  std::unique_lock lock(DispatcherLock());
  if (!WaitOperations::TrySatisfy(wait)) {
    if (deadline && *deadline <= std::chrono::steady_clock::now()) return kStatusTimeout;
    WaitOperations::Enqueue(wait);
    const auto done = [&] { return wait.satisfied_index >= 0; };
    if (deadline) {
      wait.wake.wait_until(lock, *deadline, done);
    } else {
      wait.wake.wait(lock, done);
    }
    if (!done()) {
      WaitOperations::Dequeue(wait);
      return kStatusTimeout;
    }
  }
  const auto index = static_cast<Status>(wait.satisfied_index);
  return (wait.abandoned ? kStatusAbandonedWait0 : kStatusWait0) + index;
}

Status WaitForObject(const std::shared_ptr<DispatcherObject>& object, const Deadline& deadline) {
  return WaitForObjects(std::span(&object, 1), false, deadline);
}

}  // namespace kit::kernel
