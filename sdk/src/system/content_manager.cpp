#include "kit/system/xam/content_manager.h"

#include <fmt/format.h>

#include <cstring>
#include <fstream>

#include "atomic_file.h"
#include "kit/logging.h"
#include "kit/system/status.h"

namespace kit::system::xam {
namespace {

// A package's header: magic at 0, content type at 0x344 and title id at 0x360 (big-endian);
// the whole header is 0x971A bytes.
constexpr size_t kContentTypeOffset = 0x344;
constexpr size_t kTitleIdOffset = 0x360;
constexpr size_t kHeaderSize = 0x971A;

uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
         bytes[at + 3];
}

void Log(spdlog::level::level_enum level, const std::string& text) {
  if (auto* log = GetLoggerRaw("core")) log->log(level, "{}", text);
}

}  // namespace

PackageKind PackageKindOfMagic(const uint8_t magic[4]) {
  if (std::memcmp(magic, "LIVE", 4) == 0) return PackageKind::kLive;
  if (std::memcmp(magic, "PIRS", 4) == 0) return PackageKind::kPirs;
  if (std::memcmp(magic, "CON ", 4) == 0) return PackageKind::kCon;
  return PackageKind::kNone;
}

ContentManager::ContentManager(std::filesystem::path content_root,
                               std::function<uint32_t()> title_id)
    : content_root_(std::move(content_root)), title_id_(std::move(title_id)) {}

std::filesystem::path ContentManager::InstallPath(uint32_t content_type,
                                                  const std::filesystem::path& package) const {
  return content_root_ / fmt::format("{:08X}", title_id_ ? title_id_() : 0) /
         fmt::format("{:08X}", content_type) / package.filename();
}

uint32_t ContentManager::InstallContent(const std::filesystem::path& package) const {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(package, ec)) {
    Log(spdlog::level::err, fmt::format("Content package {} is not a file", package.string()));
    return kStatusNoSuchFile;
  }
  std::vector<uint8_t> header(kHeaderSize);
  std::streamsize got = 0;
  {
    std::ifstream in(package, std::ios::binary);
    in.read(reinterpret_cast<char*>(header.data()), std::streamsize(header.size()));
    got = in.gcount();
  }
  if (got < 4 || PackageKindOfMagic(header.data()) == PackageKind::kNone) {
    Log(spdlog::level::err,
        fmt::format("{} is not a content package: it does not begin with LIVE, PIRS or CON",
                    package.string()));
    return kStatusInvalidImageFormat;
  }
  if (got != std::streamsize(header.size())) {
    Log(spdlog::level::err,
        fmt::format("{} is not a content package: it is shorter than a package header",
                    package.string()));
    return kStatusInvalidImageFormat;
  }
  const uint32_t content_type = ReadU32(header, kContentTypeOffset);
  const uint32_t package_title = ReadU32(header, kTitleIdOffset);
  const std::filesystem::path target = InstallPath(content_type, package);
  std::string error;
  if (!detail::CopyFileReplacing(package, target, error)) {
    Log(spdlog::level::err, fmt::format("Content package {} not installed: {}", package.string(), error));
    return kStatusUnsuccessful;
  }
  Log(spdlog::level::info, fmt::format("Content package {} (title {:08X}, type {:08X}) installed as {}",
                                       package.string(), package_title, content_type,
                                       target.string()));
  return kStatusSuccess;
}

}  // namespace kit::system::xam
