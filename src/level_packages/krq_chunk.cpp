#include "level_packages/krq_chunk.h"

#include <cstring>

namespace veskara {
namespace {

constexpr size_t kHeaderSize = 12;
constexpr uint8_t kMethodStored = 0;
constexpr uint8_t kMethodPacked = 2;

uint32_t ReadBe32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The payload as a stream of bits: 32-bit big-endian words, each taken from its least
// significant bit up. Bits past the last whole word read as 0 and mark the stream overrun.
class BitReader {
 public:
  BitReader(const uint8_t* payload, size_t size) : next_(payload), end_(payload + size / 4 * 4) {}

  uint32_t Read(unsigned count) {
    if (valid_ < count) Refill();
    if (valid_ < count) {
      overrun_ = true;
      const uint32_t value = static_cast<uint32_t>(bits_);
      bits_ = 0;
      valid_ = 0;
      return value & ((1u << count) - 1);
    }
    const uint32_t value = static_cast<uint32_t>(bits_ & ((uint64_t{1} << count) - 1));
    bits_ >>= count;
    valid_ -= count;
    return value;
  }

  bool Bit() { return Read(1) != 0; }
  bool overrun() const { return overrun_; }

 private:
  void Refill() {
    // At most one word is needed: no field is wider than 8 bits.
    if (next_ == end_) return;
    bits_ |= uint64_t{ReadBe32(next_)} << valid_;
    valid_ += 32;
    next_ += 4;
  }

  const uint8_t* next_;
  const uint8_t* end_;
  uint64_t bits_ = 0;
  unsigned valid_ = 0;
  bool overrun_ = false;
};

// The distance of a match: a high part from a short prefix code, then 8 low bits.
uint32_t ReadDistance(BitReader& in) {
  uint32_t high = 0;
  if (in.Bit()) {
    const uint32_t a = in.Read(1);
    if (!in.Bit()) {
      // 1 a 0 ...: "1 1 0" is 1, "1 0 0 x" is 2 + x.
      high = a ? 1 : 2 + in.Read(1);
    } else {
      const uint32_t c = in.Read(1);
      high = in.Bit() ? 4 + 2 * a + c : 8 + 4 * a + 2 * c + in.Read(1);
    }
  }
  return 256 * high + in.Read(8) + 1;
}

class Output {
 public:
  explicit Output(std::vector<uint8_t>& out) : out_(out) {}

  bool Literal(uint8_t byte) {
    if (pos_ >= out_.size()) return false;
    out_[pos_++] = byte;
    return true;
  }

  bool Copy(size_t length, size_t distance) {
    if (pos_ < distance || out_.size() - pos_ < length) return false;
    // Byte by byte: a distance shorter than the length repeats what was just written.
    for (size_t i = 0; i < length; ++i, ++pos_) out_[pos_] = out_[pos_ - distance];
    return true;
  }

  size_t room() const { return out_.size() - pos_; }
  bool full() const { return pos_ == out_.size(); }

 private:
  std::vector<uint8_t>& out_;
  size_t pos_ = 0;
};

bool Unpack(const uint8_t* payload, size_t size, std::vector<uint8_t>& out) {
  BitReader in(payload, size);
  Output output(out);
  for (;;) {
    bool ok = true;
    size_t length = 0;
    if (!in.Bit()) {
      ok = output.Literal(static_cast<uint8_t>(in.Read(8)));
    } else if (in.Bit()) {
      if (!in.Bit()) {
        const uint32_t n = in.Read(8);
        if (in.overrun()) return false;
        ok = output.Copy(2, n + 1);
      } else if (!in.Bit()) {
        length = 3;
      } else {
        const uint32_t n = in.Read(8);
        if (in.overrun()) return false;
        if (n == 0) return output.full();
        length = n + 8;
      }
    } else {
      const uint32_t t = in.Read(1);
      if (!in.Bit()) {
        length = 4 + t;
      } else {
        const uint32_t v = 2 * t + in.Read(1);
        if (v == 3) {
          const size_t run = 4 * size_t{in.Read(4)} + 12;
          if (in.overrun() || output.room() < run) return false;
          for (size_t i = 0; i < run; ++i) output.Literal(static_cast<uint8_t>(in.Read(8)));
        } else {
          length = 6 + v;
        }
      }
    }
    if (length != 0) {
      const uint32_t distance = ReadDistance(in);
      if (in.overrun()) return false;
      ok = output.Copy(length, distance);
    }
    if (!ok || in.overrun()) return false;
  }
}

}  // namespace

bool ReadKrqChunk(const uint8_t* data, size_t available, std::vector<uint8_t>& out) {
  out.clear();
  if (data == nullptr || available < kHeaderSize) return false;
  if (std::memcmp(data, "KRQ", 3) != 0) return false;
  const uint8_t flags = data[3];
  if ((flags & 0x80) == 0) return false;
  const uint32_t chunk_size = ReadBe32(data + 4);
  const uint32_t plain_size = ReadBe32(data + 8);
  if (chunk_size < kHeaderSize || chunk_size > available) return false;
  if (plain_size > kKrqMaxPlainSize) return false;
  const uint8_t method = flags & 0x7F;
  if (method != kMethodStored && method != kMethodPacked) return false;
  const uint8_t* payload = data + kHeaderSize;
  const size_t payload_size = chunk_size - kHeaderSize;
  // Refuse, before allocating, a size the payload cannot hold or produce: stored bytes come one
  // for one, and the densest packed code yields 263 bytes from 21 bits.
  const uint64_t payload_bits = uint64_t{payload_size / 4} * 32;
  if (method == kMethodStored ? payload_size < plain_size
                              : uint64_t{plain_size} * 21 > payload_bits * 263) {
    return false;
  }
  out.resize(plain_size);
  if (method == kMethodStored) {
    if (plain_size != 0) std::memcpy(out.data(), payload, plain_size);
    return true;
  }
  return Unpack(payload, payload_size, out);
}

}  // namespace veskara
