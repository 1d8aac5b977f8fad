#pragma once
// Reference-counted kernel objects and the counted references that hold them.

#include <atomic>
#include <cstdint>
#include <utility>

#include "kit/system/status.h"

namespace kit::system {

class XObject {
 public:
  XObject() = default;
  virtual ~XObject() = default;
  XObject(const XObject&) = delete;
  XObject& operator=(const XObject&) = delete;

  void Retain() { ref_count_.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference; the last one destroys the object.
  void Release() {
    if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // Waits for the object to be signalled. timeout: null waits for ever; otherwise a relative
  // time in 100-nanosecond units given as a negative number (0 polls). Returns kStatusSuccess
  // or kStatusTimeout. Objects that are never signalled answer kStatusNotSupported.
  virtual uint32_t Wait(uint32_t wait_reason, uint32_t processor_mode, uint32_t alertable,
                        const int64_t* timeout);

 private:
  std::atomic<uint32_t> ref_count_{1};
};

// One counted reference to a kernel object. Adopts the reference it is built from.
template <typename T>
class object_ref {
 public:
  object_ref() = default;
  explicit object_ref(T* adopted) : value_(adopted) {}
  object_ref(const object_ref& other) : value_(other.value_) {
    if (value_) value_->Retain();
  }
  object_ref(object_ref&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  ~object_ref() { reset(); }
  object_ref& operator=(object_ref other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }

  // A new reference to an object someone else holds.
  static object_ref Retained(T* value) {
    if (value) value->Retain();
    return object_ref(value);
  }

  void reset() {
    if (value_) std::exchange(value_, nullptr)->Release();
  }
  // Hands the reference to the caller, who must Release it.
  T* release() { return std::exchange(value_, nullptr); }
  T* get() const { return value_; }
  T* operator->() const { return value_; }
  T& operator*() const { return *value_; }
  explicit operator bool() const { return value_ != nullptr; }

 private:
  T* value_ = nullptr;
};

}  // namespace kit::system
