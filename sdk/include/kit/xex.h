#pragma once
// The console's executable image format (XEX2): header parsing and the plain image data.
//
// All header fields are big-endian. The header holds optional headers (key, value) that give the
// entry point, the load address, the execution info (title id) and the file format (encryption
// and compression); the security info lists the image's pages by section kind.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kit::xex {

inline constexpr uint32_t kMagic = 0x58455832;  // "XEX2"

// Optional header keys.
inline constexpr uint32_t kHeaderFileFormatInfo = 0x000003FF;
inline constexpr uint32_t kHeaderEntryPoint = 0x00010100;
inline constexpr uint32_t kHeaderImageBaseAddress = 0x00010201;
inline constexpr uint32_t kHeaderExecutionInfo = 0x00040006;

enum class Encryption : uint16_t { kNone = 0, kNormal = 1 };
enum class Compression : uint16_t { kNone = 0, kBasic = 1, kNormal = 2, kDelta = 3 };
enum class SectionKind : uint8_t { kCode = 1, kData = 2, kReadOnlyData = 3 };

struct Section {
  SectionKind kind;
  uint32_t address;  // guest address
  uint32_t size;
};

struct Header {
  uint32_t module_flags = 0;
  uint32_t data_offset = 0;  // where the image data starts in the file
  uint32_t load_address = 0;
  uint32_t image_size = 0;
  uint32_t entry_point = 0;
  uint32_t title_id = 0;
  Encryption encryption = Encryption::kNone;
  Compression compression = Compression::kNone;
  uint32_t page_size = 0x10000;
  std::vector<Section> sections;
};

// Parses the header; on failure the error says what is wrong and nothing is returned.
std::optional<Header> ParseHeader(std::span<const uint8_t> file, std::string* error);

}  // namespace kit::xex
