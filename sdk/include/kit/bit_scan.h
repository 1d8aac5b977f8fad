#pragma once
// Bit scans over 32- and 64-bit words.

#include <bit>
#include <cstdint>

namespace kit {

// Index of the lowest set bit; false (index left alone) for zero.
inline bool bit_scan_forward(uint32_t value, uint32_t* index) {
  if (!value) return false;
  *index = uint32_t(std::countr_zero(value));
  return true;
}
inline bool bit_scan_forward(uint64_t value, uint32_t* index) {
  if (!value) return false;
  *index = uint32_t(std::countr_zero(value));
  return true;
}

// Leading and trailing zero bits; the word's width for zero.
inline uint32_t lzcnt(uint32_t value) { return uint32_t(std::countl_zero(value)); }
inline uint32_t lzcnt(uint64_t value) { return uint32_t(std::countl_zero(value)); }
inline uint32_t tzcnt(uint32_t value) { return uint32_t(std::countr_zero(value)); }
inline uint32_t tzcnt(uint64_t value) { return uint32_t(std::countr_zero(value)); }

}  // namespace kit
