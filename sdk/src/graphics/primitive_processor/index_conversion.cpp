// Index data routines of the primitive processor.

#include "kit/graphics/index_conversion.h"

#include <algorithm>

namespace kit::graphics {
namespace {

uint32_t SwapBytesInHalves(uint32_t w) { return ((w >> 8) & 0x00FF00FF) | ((w << 8) & 0xFF00FF00); }
uint32_t SwapHalves(uint32_t w) { return (w >> 16) | (w << 16); }

template <typename Word, typename Equal>
uint32_t Split(std::span<const Word> words, Equal is_reset, IndexConversion conversion,
               std::vector<PrimitiveRange>& ranges) {
  ranges.clear();
  uint32_t total = 0;
  const uint32_t count = uint32_t(words.size());
  uint32_t start = 0;
  while (true) {
    uint32_t end = start;
    while (end < count && !is_reset(words[end])) ++end;
    const uint32_t k = end - start;
    const uint32_t host = ConvertedIndexCount(conversion, k);
    if (host != 0) {
      ranges.push_back({start, k, host});
      total += host;
    }
    if (end >= count) return total;
    start = end + 1;
  }
}

// Checks every range against the source and the summed output against the destination.
template <typename In, typename Out>
bool RangesFit(std::span<In> source, std::span<const PrimitiveRange> ranges, std::span<Out> destination) {
  uint64_t total = 0;
  for (const PrimitiveRange& range : ranges) {
    if (uint64_t(range.first) + range.guest_count > source.size()) return false;
    total += range.host_count;
  }
  return total <= destination.size();
}

template <typename In, typename Out, typename Transform>
bool Convert(IndexConversion conversion, std::span<const In> source, std::span<const PrimitiveRange> ranges,
             std::span<Out> destination, Transform transform) {
  if (!RangesFit(source, ranges, destination)) return false;
  size_t out = 0;
  for (const PrimitiveRange& range : ranges) {
    const std::span<const In> p = source.subspan(range.first, range.guest_count);
    const size_t limit = out + range.host_count;  // never write past this range's share
    auto put = [&](In raw) {
      if (out < limit) destination[out++] = Out(transform(raw));
    };
    const uint32_t k = range.guest_count;
    switch (conversion) {
      case IndexConversion::kTriangleFan:
        for (uint32_t j = 0; k >= 3 && j + 2 < k; ++j) {
          put(p[j + 1]);
          put(p[j + 2]);
          put(p[0]);
        }
        break;
      case IndexConversion::kLineLoop:
        if (k >= 2) {
          for (In raw : p) put(raw);
          put(p[0]);
        }
        break;
      case IndexConversion::kQuadList:
        for (uint32_t q = 0; q + 4 <= k; q += 4) {
          put(p[q]);
          put(p[q + 1]);
          put(p[q + 2]);
          put(p[q]);
          put(p[q + 2]);
          put(p[q + 3]);
        }
        break;
    }
    out = limit;
  }
  return true;
}

template <typename Word>
bool CopyLineLoop(std::span<const Word> source, std::span<Word> destination) {
  if (source.size() < 2) return true;
  if (destination.size() < source.size() + 1) return false;
  std::copy(source.begin(), source.end(), destination.begin());
  destination[source.size()] = source[0];
  return true;
}

}  // namespace

uint32_t GuestEndianSwap32(uint32_t w, uint32_t endian) {
  switch (endian & 3) {
    case 1: return SwapBytesInHalves(w);
    case 2: return __builtin_bswap32(w);
    case 3: return SwapHalves(w);
    default: return w;
  }
}

uint32_t Index24FromRaw(uint32_t raw, uint32_t endian) {
  switch (endian & 3) {
    case 1: return SwapBytesInHalves(raw) & 0x00FFFFFF;
    case 2: return __builtin_bswap32(raw & 0xFFFFFF00);
    case 3: return SwapHalves(raw) & 0x00FFFFFF;
    default: return raw & 0x00FFFFFF;
  }
}

uint32_t ConvertedIndexCount(IndexConversion conversion, uint32_t k) {
  switch (conversion) {
    case IndexConversion::kTriangleFan: return k < 3 ? 0 : 3 * k - 6;
    case IndexConversion::kLineLoop: return k < 2 ? 0 : k + 1;
    case IndexConversion::kQuadList: return 6 * (k / 4);
  }
  return 0;
}

bool FindResetIndex16(std::span<const uint16_t> words, uint16_t reset) {
  return std::find(words.begin(), words.end(), reset) != words.end();
}

bool FindResetIndex32(std::span<const uint32_t> words, uint32_t reset, uint32_t mask) {
  return std::any_of(words.begin(), words.end(), [&](uint32_t w) { return (w & mask) == reset; });
}

ResetScan16 ScanResetIndexAndFFFF16(std::span<const uint16_t> words, uint16_t reset) {
  ResetScan16 scan;
  if (reset == 0xFFFF) {
    scan.reset_found = FindResetIndex16(words, reset);
    return scan;
  }
  for (uint16_t w : words) {
    scan.reset_found = scan.reset_found || w == reset;
    scan.ffff_found = scan.ffff_found || w == 0xFFFF;
  }
  return scan;
}

uint32_t SplitAtResetIndex16(std::span<const uint16_t> words, uint16_t reset, IndexConversion conversion,
                             std::vector<PrimitiveRange>& ranges) {
  return Split(words, [reset](uint16_t w) { return w == reset; }, conversion, ranges);
}

uint32_t SplitAtResetIndex32(std::span<const uint32_t> words, uint32_t reset, uint32_t mask,
                             IndexConversion conversion, std::vector<PrimitiveRange>& ranges) {
  return Split(words, [reset, mask](uint32_t w) { return (w & mask) == reset; }, conversion, ranges);
}

bool ReplaceResetIndex16To16(std::span<const uint16_t> source, std::span<uint16_t> destination, uint16_t reset) {
  if (destination.size() < source.size()) return false;
  std::transform(source.begin(), source.end(), destination.begin(),
                 [reset](uint16_t w) { return w == reset ? uint16_t(0xFFFF) : w; });
  return true;
}

bool ReplaceResetIndex16To32(std::span<const uint16_t> source, std::span<uint32_t> destination, uint16_t reset) {
  if (destination.size() < source.size()) return false;
  std::transform(source.begin(), source.end(), destination.begin(),
                 [reset](uint16_t w) { return w == reset ? 0xFFFFFFFFu : uint32_t(w); });
  return true;
}

bool ReplaceResetIndex32(std::span<const uint32_t> source, std::span<uint32_t> destination, uint32_t reset,
                         uint32_t endian, bool swap) {
  if (destination.size() < source.size()) return false;
  const uint32_t mask = ResetIndexMask32(endian);
  std::transform(source.begin(), source.end(), destination.begin(), [=](uint32_t raw) {
    const uint32_t w = raw & mask;
    if (w == reset) return 0xFFFFFFFFu;
    return swap ? GuestEndianSwap32(w, endian) : w;
  });
  return true;
}

bool CopyIndices24(std::span<const uint32_t> source, std::span<uint32_t> destination, uint32_t endian) {
  if (destination.size() < source.size()) return false;
  std::transform(source.begin(), source.end(), destination.begin(),
                 [endian](uint32_t raw) { return Index24FromRaw(raw, endian); });
  return true;
}

bool ConvertPrimitives16(IndexConversion conversion, std::span<const uint16_t> source,
                         std::span<const PrimitiveRange> ranges, std::span<uint16_t> destination) {
  return Convert(conversion, source, ranges, destination, [](uint16_t w) { return w; });
}

bool ConvertPrimitives32(IndexConversion conversion, std::span<const uint32_t> source,
                         std::span<const PrimitiveRange> ranges, std::span<uint32_t> destination) {
  return Convert(conversion, source, ranges, destination, [](uint32_t w) { return w; });
}

bool ConvertPrimitives32To24(IndexConversion conversion, std::span<const uint32_t> source,
                             std::span<const PrimitiveRange> ranges, uint32_t endian,
                             std::span<uint32_t> destination) {
  return Convert(conversion, source, ranges, destination,
                 [endian](uint32_t w) { return Index24FromRaw(w, endian); });
}

bool CopyLineLoop16(std::span<const uint16_t> source, std::span<uint16_t> destination) {
  return CopyLineLoop(source, destination);
}

bool CopyLineLoop32(std::span<const uint32_t> source, std::span<uint32_t> destination) {
  return CopyLineLoop(source, destination);
}

}  // namespace kit::graphics
