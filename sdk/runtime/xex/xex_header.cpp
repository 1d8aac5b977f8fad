#include "kit/xex.h"

#include <fmt/format.h>

namespace kit::xex {
namespace {

// Security info fields.
constexpr uint32_t kSecImageSize = 0x004;
constexpr uint32_t kSecImageFlags = 0x10C;
constexpr uint32_t kSecLoadAddress = 0x110;
constexpr uint32_t kSecPageCount = 0x180;
constexpr uint32_t kSecPages = 0x184;
constexpr uint32_t kPageDescriptorSize = 24;
constexpr uint32_t kImageFlagSmallPages = 0x10000000;

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : data_(data) {}
  bool Has(uint64_t offset, uint64_t size) const { return offset <= data_.size() && size <= data_.size() - offset; }
  uint32_t U32(uint64_t o) const {
    return uint32_t(data_[o]) << 24 | uint32_t(data_[o + 1]) << 16 | uint32_t(data_[o + 2]) << 8 | data_[o + 3];
  }
  uint16_t U16(uint64_t o) const { return uint16_t(data_[o] << 8 | data_[o + 1]); }

 private:
  std::span<const uint8_t> data_;
};

std::optional<Header> Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return std::nullopt;
}

}  // namespace

std::optional<Header> ParseHeader(std::span<const uint8_t> file, std::string* error) {
  Reader r(file);
  if (!r.Has(0, 0x18) || r.U32(0) != kMagic) return Fail(error, "not an XEX2 image");
  Header h;
  h.module_flags = r.U32(0x04);
  h.data_offset = r.U32(0x08);
  const uint32_t security_offset = r.U32(0x10);
  const uint32_t optional_count = r.U32(0x14);
  if (h.data_offset > file.size()) return Fail(error, "image data lies beyond the end of the file");
  if (!r.Has(0x18, uint64_t(optional_count) * 8)) return Fail(error, "optional headers run past the end of the file");

  bool have_format = false;
  for (uint32_t i = 0; i < optional_count; ++i) {
    const uint32_t key = r.U32(0x18 + i * 8);
    const uint32_t value = r.U32(0x18 + i * 8 + 4);
    switch (key) {
      case kHeaderEntryPoint:
        h.entry_point = value;
        break;
      case kHeaderImageBaseAddress:
        h.load_address = value;
        break;
      case kHeaderExecutionInfo:
        if (!r.Has(value, 24)) return Fail(error, "execution info runs past the end of the file");
        h.title_id = r.U32(value + 12);
        break;
      case kHeaderFileFormatInfo:
        if (!r.Has(value, 8)) return Fail(error, "file format info runs past the end of the file");
        h.encryption = static_cast<Encryption>(r.U16(value + 4));
        h.compression = static_cast<Compression>(r.U16(value + 6));
        have_format = true;
        break;
      default:
        break;
    }
  }
  if (!have_format) return Fail(error, "no file format info");

  if (!r.Has(security_offset, kSecPages)) return Fail(error, "security info runs past the end of the file");
  h.image_size = r.U32(security_offset + kSecImageSize);
  if (h.load_address == 0) h.load_address = r.U32(security_offset + kSecLoadAddress);
  h.page_size = (r.U32(security_offset + kSecImageFlags) & kImageFlagSmallPages) ? 0x1000 : 0x10000;
  if (uint64_t(h.load_address) + h.image_size > 0x100000000ull) return Fail(error, "image does not fit the guest address space");

  const uint32_t page_count = r.U32(security_offset + kSecPageCount);
  if (!r.Has(security_offset + uint64_t(kSecPages), uint64_t(page_count) * kPageDescriptorSize))
    return Fail(error, "page descriptors run past the end of the file");
  uint64_t address = h.load_address;
  for (uint32_t i = 0; i < page_count; ++i) {
    const uint32_t descriptor = r.U32(security_offset + kSecPages + uint64_t(i) * kPageDescriptorSize);
    const uint8_t kind = descriptor & 0xF;
    const uint64_t size = uint64_t(descriptor >> 4) * h.page_size;
    if (address + size > uint64_t(h.load_address) + h.image_size)
      return Fail(error, fmt::format("page descriptor {} lies outside the image", i));
    if (kind >= 1 && kind <= 3 && size > 0) {
      if (!h.sections.empty() && uint8_t(h.sections.back().kind) == kind &&
          uint64_t(h.sections.back().address) + h.sections.back().size == address) {
        h.sections.back().size += uint32_t(size);
      } else {
        h.sections.push_back({static_cast<SectionKind>(kind), uint32_t(address), uint32_t(size)});
      }
    }
    address += size;
  }
  return h;
}

}  // namespace kit::xex
