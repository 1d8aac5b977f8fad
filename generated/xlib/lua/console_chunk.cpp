#include "xlib/lua/console_chunk.h"

#include <bit>
#include <cstring>

namespace veskara::guest::console_chunk {
namespace {

constexpr uint8_t kSignature[] = {0x1B, 'L', 'u', 'a'};
constexpr uint8_t kVersion = 0x51;
constexpr size_t kHeaderSize = 12;
constexpr int kMaxDepth = 200;  // functions nested deeper than the compiler would ever produce

// Lua 5.1 constant types.
constexpr uint8_t kNil = 0, kBoolean = 1, kNumber = 3, kString = 4;


class Converter {
 public:
  Converter(const uint8_t* data, size_t size, const Layout& in, const Layout& to)
      : data_(data), size_(size), in_(in), to_(to) {}

  bool Function(int depth) {
    if (depth > kMaxDepth) return Fail("functions nested too deeply");
    if (!String() || !Int() || !Int()) return false;
    if (!Bytes(4)) return false;  // upvalue and parameter counts, vararg flag, stack size
    uint64_t n = 0;
    if (!Count(&n, in_.instruction_size)) return false;
    for (uint64_t i = 0; i < n; ++i) {
      if (!Word(in_.instruction_size, 4)) return false;
    }
    if (!Count(&n, 1)) return false;
    for (uint64_t i = 0; i < n; ++i) {
      uint8_t type = 0;
      if (!Byte(&type)) return false;
      switch (type) {
        case kNil: break;
        case kBoolean: if (!Bytes(1)) return false; break;
        case kNumber: if (!Number()) return false; break;
        case kString: if (!String()) return false; break;
        default: return Fail("a constant of unknown type " + std::to_string(type));
      }
    }
    if (!Count(&n, 1)) return false;
    for (uint64_t i = 0; i < n; ++i) {
      if (!Function(depth + 1)) return false;
    }
    if (!Count(&n, in_.int_size)) return false;  // line numbers
    for (uint64_t i = 0; i < n; ++i) {
      if (!Int()) return false;
    }
    if (!Count(&n, 1)) return false;  // local variables
    for (uint64_t i = 0; i < n; ++i) {
      if (!String() || !Int() || !Int()) return false;
    }
    if (!Count(&n, 1)) return false;  // upvalue names
    for (uint64_t i = 0; i < n; ++i) {
      if (!String()) return false;
    }
    return true;
  }

  bool AtEnd() const { return at_ == size_; }
  std::string out;
  std::string why;

 private:
  bool Fail(std::string text) {
    if (why.empty()) why = std::move(text) + " (at byte " + std::to_string(at_) + ")";
    return false;
  }
  bool Need(size_t n) {
    if (size_ - at_ < n) return Fail("the chunk ends early");
    return true;
  }
  bool Read(size_t width, uint64_t* value) {
    if (!Need(width)) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) {
      const uint8_t b = data_[at_ + i];
      v |= in_.little_endian ? uint64_t{b} << (8 * i) : uint64_t{b} << (8 * (width - 1 - i));
    }
    at_ += width;
    *value = v;
    return true;
  }
  void Write(uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
      const size_t shift = to_.little_endian ? 8 * i : 8 * (width - 1 - i);
      out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
  }
  bool Byte(uint8_t* value) {
    if (!Need(1)) return false;
    *value = data_[at_++];
    out.push_back(static_cast<char>(*value));
    return true;
  }
  bool Bytes(size_t n) {
    if (!Need(n)) return false;
    out.append(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return true;
  }
  bool Word(size_t in_width, size_t out_width) {
    uint64_t v = 0;
    if (!Read(in_width, &v)) return false;
    Write(v, out_width);
    return true;
  }
  bool Int() {
    uint64_t v = 0;
    if (!Read(in_.int_size, &v)) return false;
    Write(v, to_.int_size);
    return true;
  }
  // A count of elements that each take at least `element_size` bytes of what remains.
  bool Count(uint64_t* n, size_t element_size) {
    uint64_t v = 0;
    if (!Read(in_.int_size, &v)) return false;
    if (v > 0x7FFFFFFF || v * element_size > size_ - at_) return Fail("a count larger than the chunk");
    Write(v, to_.int_size);
    *n = v;
    return true;
  }
  bool String() {
    uint64_t n = 0;
    if (!Read(in_.size_t_size, &n)) return false;
    if (n > size_ - at_) return Fail("a string longer than the chunk");
    Write(n, to_.size_t_size);
    return Bytes(static_cast<size_t>(n));
  }
  bool Number() {
    uint64_t bits = 0;
    if (!Read(in_.number_size, &bits)) return false;
    double value = 0;
    if (in_.number_size == 4) {
      value = std::bit_cast<float>(static_cast<uint32_t>(bits));
    } else {
      value = std::bit_cast<double>(bits);
    }
    if (to_.number_size == 4) {
      Write(std::bit_cast<uint32_t>(static_cast<float>(value)), 4);
    } else {
      Write(std::bit_cast<uint64_t>(value), 8);
    }
    return true;
  }

  const uint8_t* data_;
  size_t size_;
  size_t at_ = kHeaderSize;
  Layout in_;
  Layout to_;
};

}  // namespace

const Layout kHostLayout{std::endian::native == std::endian::little, sizeof(int), sizeof(size_t), 4, sizeof(double)};
const Layout kConsoleLayout{false, 4, 4, 4, 8};

bool IsBinary(const uint8_t* data, size_t size) {
  return size >= sizeof(kSignature) && std::memcmp(data, kSignature, sizeof(kSignature)) == 0;
}

std::optional<std::string> Convert(const uint8_t* data, size_t size, const Layout& to, std::string* why) {
  if (!IsBinary(data, size)) return std::string(reinterpret_cast<const char*>(data), size);
  if (size < kHeaderSize) {
    *why = "the chunk's header is cut short";
    return std::nullopt;
  }
  if (data[4] != kVersion || data[5] != 0) {
    *why = "not a Lua 5.1 chunk";
    return std::nullopt;
  }
  const Layout in{data[6] == 1, data[7], data[8], data[9], data[10]};
  const uint8_t integral = data[11];
  const bool known = data[6] <= 1 && in.int_size == 4 && (in.size_t_size == 4 || in.size_t_size == 8) &&
                     in.instruction_size == 4 && (in.number_size == 4 || in.number_size == 8) && integral == 0;
  if (!known) {
    *why = "a chunk layout this loader does not know (sizes " + std::to_string(in.int_size) + "/" +
           std::to_string(in.size_t_size) + "/" + std::to_string(in.instruction_size) + "/" +
           std::to_string(in.number_size) + ", integral " + std::to_string(integral) + ")";
    return std::nullopt;
  }
  Converter converter(data, size, in, to);
  converter.out.append(reinterpret_cast<const char*>(data), 6);
  converter.out.push_back(to.little_endian ? 1 : 0);
  converter.out.push_back(static_cast<char>(to.int_size));
  converter.out.push_back(static_cast<char>(to.size_t_size));
  converter.out.push_back(static_cast<char>(to.instruction_size));
  converter.out.push_back(static_cast<char>(to.number_size));
  converter.out.push_back(0);  // numbers are floating
  if (!converter.Function(0)) {
    *why = converter.why;
    return std::nullopt;
  }
  if (!converter.AtEnd()) {
    *why = "bytes after the chunk's main function";
    return std::nullopt;
  }
  return std::move(converter.out);
}

}  // namespace veskara::guest::console_chunk
