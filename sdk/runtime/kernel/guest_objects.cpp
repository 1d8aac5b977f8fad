#include "kit/kernel/guest_objects.h"

#include <map>
#include <utility>

#include "dispatcher_lock.h"
#include "kit/memory.h"

namespace kit::kernel {

class GuestObjects {
 public:
  static Status Get(uint8_t* base, uint32_t header, std::shared_ptr<DispatcherObject>* out) {
    std::lock_guard lock(DispatcherLock());
    const auto type = static_cast<DispatcherObject::Type>(memory::Load<uint8_t>(base, header));
    const int32_t state = memory::Load<int32_t>(base, header + 4);
    auto& slot = Objects()[{base, header}];
    if (slot && slot->type() != type) slot.reset();  // the memory now holds another object
    switch (type) {
      case DispatcherObject::Type::kNotificationEvent:
      case DispatcherObject::Type::kSynchronizationEvent: {
        if (!slot)
          slot = std::make_shared<Event>(type == DispatcherObject::Type::kNotificationEvent, false);
        static_cast<Event&>(*slot).signalled_ = state != 0;
        break;
      }
      case DispatcherObject::Type::kSemaphore: {
        const int32_t limit = memory::Load<int32_t>(base, header + kSemaphoreLimit);
        if (limit <= 0 || state < 0 || state > limit) return kStatusInvalidParameter;
        if (slot && static_cast<Semaphore&>(*slot).limit_ != limit) slot.reset();
        if (!slot) slot = std::make_shared<Semaphore>(state, limit);
        static_cast<Semaphore&>(*slot).count_ = state;
        break;
      }
      default:
        Objects().erase({base, header});
        return kStatusObjectTypeMismatch;
    }
    slot->guest_base_ = base;
    slot->guest_header_ = header;
    *out = slot;
    return kStatusSuccess;
  }

 private:
  static constexpr uint32_t kSemaphoreLimit = 16;

  static std::map<std::pair<uint8_t*, uint32_t>, std::shared_ptr<DispatcherObject>>& Objects() {
    static auto* objects =
        new std::map<std::pair<uint8_t*, uint32_t>, std::shared_ptr<DispatcherObject>>();
    return *objects;
  }
};

Status GuestDispatcherObject(uint8_t* base, uint32_t header,
                             std::shared_ptr<DispatcherObject>* out) {
  return GuestObjects::Get(base, header, out);
}

}  // namespace kit::kernel
