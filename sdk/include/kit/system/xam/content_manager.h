#pragma once
// The title's downloadable content: installation of the console's content packages.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace kit::system::xam {

// The three signed package kinds, by their first four bytes.
enum class PackageKind { kNone, kLive, kPirs, kCon };
PackageKind PackageKindOfMagic(const uint8_t magic[4]);

class ContentManager {
 public:
  // Content lives under content_root/<TITLEID>/<CONTENTTYPE>/; the title id is read when a
  // package is installed.
  ContentManager(std::filesystem::path content_root, std::function<uint32_t()> title_id);

  const std::filesystem::path& content_root() const { return content_root_; }

  // Installs a package: checks that it is a LIVE, PIRS or CON package and copies it whole into
  // the title's content folder (under a temporary name, then moved into place). Returns a status
  // (0 on success); anything that is not a package is refused with a message in the log.
  uint32_t InstallContent(const std::filesystem::path& package) const;

  // Where an installed package lands.
  std::filesystem::path InstallPath(uint32_t content_type, const std::filesystem::path& package) const;

 private:
  std::filesystem::path content_root_;
  std::function<uint32_t()> title_id_;
};

}  // namespace kit::system::xam
