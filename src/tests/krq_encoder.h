#pragma once

// A packer for the level packages' "KRQ" chunks, written for the tests: it emits every code the
// decoder knows, so that tables of chunks round-trip through ReadKrqChunk.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace veskara::testing {

class KrqBitWriter {
 public:
  // Appends `count` bits of `value`, its bit 0 first.
  void Put(uint32_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) PutBit((value >> i) & 1);
  }
  // Appends bits in the order written, the first on the left ("1 1 0").
  void Prefix(std::initializer_list<int> bits) {
    for (int b : bits) PutBit(b != 0);
  }
  void PutBit(bool bit) {
    if (used_ == 32) Flush();
    if (bit) word_ |= uint32_t{1} << used_;
    ++used_;
  }
  // The whole words written so far, big-endian; a partial last word is padded with 0 bits.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> bytes = bytes_;
    if (used_ != 0) AppendWord(bytes, word_);
    return bytes;
  }

  void Literal(uint8_t byte) {
    Prefix({0});
    Put(byte, 8);
  }
  void ShortMatch(unsigned distance) {  // 1 to 256
    Prefix({1, 1, 0});
    Put(distance - 1, 8);
  }
  void Match(unsigned length, unsigned distance) {  // 3 to 263, 1 to 4096
    if (length == 3) {
      Prefix({1, 1, 1, 0});
    } else if (length <= 5) {
      Prefix({1, 0, static_cast<int>(length - 4), 0});
    } else if (length <= 8) {
      const unsigned v = length - 6;
      Prefix({1, 0, static_cast<int>(v >> 1), 1, static_cast<int>(v & 1)});
    } else {
      Prefix({1, 1, 1, 1});
      Put(length - 8, 8);
    }
    const unsigned high = (distance - 1) >> 8;
    if (high == 0) {
      Prefix({0});
    } else if (high == 1) {
      Prefix({1, 1, 0});
    } else if (high <= 3) {
      Prefix({1, 0, 0, static_cast<int>(high - 2)});
    } else if (high <= 7) {
      const unsigned h = high - 4;
      Prefix({1, static_cast<int>(h >> 1), 1, static_cast<int>(h & 1), 1});
    } else {
      const unsigned h = high - 8;
      Prefix({1, static_cast<int>(h >> 2), 1, static_cast<int>((h >> 1) & 1), 0,
              static_cast<int>(h & 1)});
    }
    Put((distance - 1) & 0xFF, 8);
  }
  void LiteralRun(const uint8_t* bytes, size_t count) {  // 12 to 72, 4k + 12
    Prefix({1, 0, 1, 1, 1});
    Put(static_cast<uint32_t>((count - 12) / 4), 4);
    for (size_t i = 0; i < count; ++i) Put(bytes[i], 8);
  }
  void End() {
    Prefix({1, 1, 1, 1});
    Put(0, 8);
  }

 private:
  static void AppendWord(std::vector<uint8_t>& bytes, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
  }
  void Flush() {
    AppendWord(bytes_, word_);
    word_ = 0;
    used_ = 0;
  }

  std::vector<uint8_t> bytes_;
  uint32_t word_ = 0;
  unsigned used_ = 0;
};

// A chunk header followed by `payload`; chunkSize covers both.
inline std::vector<uint8_t> KrqChunk(uint8_t flags, uint32_t plain_size,
                                     const std::vector<uint8_t>& payload) {
  const uint32_t chunk_size = static_cast<uint32_t>(12 + payload.size());
  std::vector<uint8_t> chunk = {'K', 'R', 'Q', flags};
  for (uint32_t v : {chunk_size, plain_size})
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<uint8_t>(v >> shift));
  chunk.insert(chunk.end(), payload.begin(), payload.end());
  return chunk;
}

// Packs `plain` greedily: the longest earlier match within 4096 bytes, short matches for pairs,
// literal runs for long stretches of literals.
inline std::vector<uint8_t> PackKrq(const std::vector<uint8_t>& plain) {
  KrqBitWriter bits;
  std::vector<uint8_t> pending;
  auto flush = [&] {
    size_t at = 0;
    while (pending.size() - at >= 12) {
      const size_t run = std::min<size_t>(72, 12 + (pending.size() - at - 12) / 4 * 4);
      bits.LiteralRun(pending.data() + at, run);
      at += run;
    }
    for (; at < pending.size(); ++at) bits.Literal(pending[at]);
    pending.clear();
  };
  size_t pos = 0;
  while (pos < plain.size()) {
    size_t best_length = 0, best_distance = 0;
    for (size_t distance = 1; distance <= std::min<size_t>(pos, 4096); ++distance) {
      size_t length = 0;
      while (length < 263 && pos + length < plain.size() &&
             plain[pos + length] == plain[pos + length - distance])
        ++length;
      if (length > best_length) best_length = length, best_distance = distance;
      if (best_length == 263) break;
    }
    if (best_length >= 3 || (best_length == 2 && best_distance <= 256)) {
      flush();
      if (best_length == 2) bits.ShortMatch(static_cast<unsigned>(best_distance));
      else bits.Match(static_cast<unsigned>(best_length), static_cast<unsigned>(best_distance));
      pos += best_length;
    } else {
      pending.push_back(plain[pos++]);
    }
  }
  flush();
  bits.End();
  return KrqChunk(0x82, static_cast<uint32_t>(plain.size()), bits.Bytes());
}

}  // namespace veskara::testing
