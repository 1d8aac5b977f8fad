#pragma once
// Reading and rewriting guest index data on the CPU: scans for the primitive reset value,
// splitting at reset values, rewriting reset values into the host's, converting triangle fans,
// line loops and quad lists, and byte-order changes. Sources are raw index words as they lie in
// guest memory (guest byte order); every routine stays inside the spans it is given.

#include <cstdint>
#include <span>
#include <vector>

namespace kit::graphics {

// Endian swap modes of guest index data: 0 none, 1 bytes swapped within each 16-bit half, 2 all
// four bytes reversed, 3 the two 16-bit halves exchanged.
// A raw 32-bit word (as it lies in guest memory, loaded in host order) swapped by an endian mode.
uint32_t GuestEndianSwap32(uint32_t raw, uint32_t endian);
// The bytes of a raw 32-bit word that hold the 24-bit index, by endian mode.
constexpr uint32_t ResetIndexMask32(uint32_t endian) {
  constexpr uint32_t kMasks[] = {0x00FFFFFF, 0xFF00FFFF, 0xFFFFFF00, 0xFFFF00FF};
  return kMasks[endian & 3];
}

// A raw 32-bit word as a 24-bit index in host order.
uint32_t Index24FromRaw(uint32_t raw, uint32_t endian);

// The guest primitive types that are converted, with their count rules.
enum class IndexConversion : uint32_t { kTriangleFan, kLineLoop, kQuadList };
// Host indices that k guest indices of one primitive become: fan 3k - 6 (0 below 3), loop
// k + 1 (0 below 2), quads 6 x (k / 4).
uint32_t ConvertedIndexCount(IndexConversion conversion, uint32_t guest_count);

struct PrimitiveRange {
  uint32_t first = 0;        // first index within the buffer
  uint32_t guest_count = 0;  // guest indices
  uint32_t host_count = 0;   // host indices it becomes
  bool operator==(const PrimitiveRange&) const = default;
};

bool FindResetIndex16(std::span<const uint16_t> words, uint16_t reset);
bool FindResetIndex32(std::span<const uint32_t> words, uint32_t reset, uint32_t mask);
struct ResetScan16 {
  bool reset_found = false;
  bool ffff_found = false;  // a genuine 0xFFFF index (only looked for when the reset value differs)
};
ResetScan16 ScanResetIndexAndFFFF16(std::span<const uint16_t> words, uint16_t reset);

// Splits at reset values into the primitives between them (ranges emptied first; primitives
// whose host count is 0 are dropped). Returns the total host count.
uint32_t SplitAtResetIndex16(std::span<const uint16_t> words, uint16_t reset, IndexConversion conversion,
                             std::vector<PrimitiveRange>& ranges);
uint32_t SplitAtResetIndex32(std::span<const uint32_t> words, uint32_t reset, uint32_t mask,
                             IndexConversion conversion, std::vector<PrimitiveRange>& ranges);

// Reset rewrites for primitives drawn unchanged (source and destination of one size). False,
// with nothing written, when the destination is smaller than the source.
bool ReplaceResetIndex16To16(std::span<const uint16_t> source, std::span<uint16_t> destination, uint16_t reset);
bool ReplaceResetIndex16To32(std::span<const uint16_t> source, std::span<uint32_t> destination, uint16_t reset);
// Words are masked with the endian mode's mask; a match becomes 0xFFFFFFFF, other words are
// swapped as the mode says (`swap` false keeps the guest byte order).
bool ReplaceResetIndex32(std::span<const uint32_t> source, std::span<uint32_t> destination, uint32_t reset,
                         uint32_t endian, bool swap);

// 24-bit copies in host order, for tessellated draws.
bool CopyIndices24(std::span<const uint32_t> source, std::span<uint32_t> destination, uint32_t endian);

// Writes each range's converted primitive back to back. False, with nothing written, when a
// range lies outside the source or the output does not fit the destination.
bool ConvertPrimitives16(IndexConversion conversion, std::span<const uint16_t> source,
                         std::span<const PrimitiveRange> ranges, std::span<uint16_t> destination);
bool ConvertPrimitives32(IndexConversion conversion, std::span<const uint32_t> source,
                         std::span<const PrimitiveRange> ranges, std::span<uint32_t> destination);
// 32-bit raw words turned into 24-bit host-order indices on the way.
bool ConvertPrimitives32To24(IndexConversion conversion, std::span<const uint32_t> source,
                             std::span<const PrimitiveRange> ranges, uint32_t endian,
                             std::span<uint32_t> destination);

// A single line loop: the indices, then the first one again (count above 1).
bool CopyLineLoop16(std::span<const uint16_t> source, std::span<uint16_t> destination);
bool CopyLineLoop32(std::span<const uint32_t> source, std::span<uint32_t> destination);

}  // namespace kit::graphics
