#pragma once
// The 4 GB guest address space and big-endian access to it.
//
// Guest addresses are 32-bit. The host address of guest address a is base + a, plus 0x1000 when
// a is 0xE0000000 or above (the physical-memory view sits one host page further on). All guest
// memory is big-endian: every 16-, 32- and 64-bit value is byte-swapped on load and store.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kit::memory {

// Where the physical-memory view begins, and how far it is moved in host memory.
inline constexpr uint32_t kPhysicalViewStart = 0xE0000000;
inline constexpr uint32_t kPhysicalViewHostOffset = 0x1000;
// The first 64 KB (one large console page) stay inaccessible, so a null guest pointer,
// with any field offset a structure can have, faults.
inline constexpr uint32_t kNullPageSize = 0x10000;

// Host pointer of a guest address.
// Branch-free, so that loops over guest arrays stay vectorisable.
inline uint64_t HostOffset(uint32_t guest) {
  return uint64_t(guest) + (uint64_t(guest >= kPhysicalViewStart) << 12);
}
static_assert(kPhysicalViewHostOffset == 1u << 12);
inline uint8_t* HostAddress(uint8_t* base, uint32_t guest) { return base + HostOffset(guest); }
inline const uint8_t* HostAddress(const uint8_t* base, uint32_t guest) {
  return base + HostOffset(guest);
}

// Byte order of guest values.
template <typename T>
inline T ByteSwap(T value) {
  static_assert(std::is_trivially_copyable_v<T>);
  if constexpr (sizeof(T) == 1) {
    return value;
  } else if constexpr (sizeof(T) == 2) {
    return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<uint16_t>(value)));
  } else if constexpr (sizeof(T) == 4) {
    return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<uint32_t>(value)));
  } else {
    static_assert(sizeof(T) == 8, "guest scalars are 1, 2, 4 or 8 bytes");
    return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<uint64_t>(value)));
  }
}

// Loads and stores of guest scalars (integers, float, double) at any alignment.
template <typename T>
inline T Load(const uint8_t* base, uint32_t guest) {
  T raw;
  std::memcpy(&raw, HostAddress(base, guest), sizeof(T));
  return ByteSwap(raw);
}
template <typename T>
inline void Store(uint8_t* base, uint32_t guest, T value) {
  const T raw = ByteSwap(value);
  std::memcpy(HostAddress(base, guest), &raw, sizeof(T));
}

// One reserved guest address space. The whole range is mapped without reserving swap, so pages
// are committed when first touched; the null page is mapped inaccessible. Creating a space
// makes it the current one (Base()), and destroying it clears that.
class GuestSpace {
 public:
  GuestSpace();
  ~GuestSpace();
  GuestSpace(const GuestSpace&) = delete;
  GuestSpace& operator=(const GuestSpace&) = delete;

  uint8_t* base() const { return base_; }
  // Bytes of host address space the mapping covers (4 GB and the physical view's offset).
  static uint64_t ReservedSize();

 private:
  uint8_t* base_ = nullptr;
};

// Host address of guest address 0 in the current space, or null when there is none.
uint8_t* Base();

}  // namespace kit::memory
