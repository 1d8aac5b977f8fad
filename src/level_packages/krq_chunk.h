#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace veskara {

// Largest plain size a packed chunk may announce; a header asking for more is refused before
// anything is allocated.
inline constexpr uint32_t kKrqMaxPlainSize = 0x10000000;

// Unpacks one "KRQ" chunk of the game's level packages (stored or packed) that begins at
// `data` (`available` bytes there; other data may follow the chunk). Clears `out`, sizes it to
// the header's plain size and fills it. True only when the whole output came out exactly as the
// header announces; on false `out` holds a partial result that callers discard. Never reads
// outside the chunk nor writes outside the output.
bool ReadKrqChunk(const uint8_t* data, size_t available, std::vector<uint8_t>& out);

inline bool ReadKrqChunk(std::span<const uint8_t> chunk, std::vector<uint8_t>& out) {
  return ReadKrqChunk(chunk.data(), chunk.size(), out);
}

}  // namespace veskara
