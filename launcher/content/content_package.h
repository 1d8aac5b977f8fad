// The fixed header of the console's content packages ("LIVE", "PIRS", "CON "): what the launcher
// shows and installs of a package, and the thumbnail it carries. The package's own file system is
// never opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace launcher {

// The content type of marketplace content, the only type the launcher installs.
inline constexpr uint32_t kMarketplaceContent = 0x00000002;

struct DlcPackage {
  std::filesystem::path path;
  std::string file_name;     // the installed folder takes this name
  std::string display_name;  // from the header; the file name when it has none
  uint32_t content_type = 0;
  uint64_t content_size = 0;
  bool installed = false;
};

// Fills `out` and returns true when the file is a content package; leaves it alone otherwise.
// Reads only the first 5,905 bytes.
bool ReadStfsPackage(const std::filesystem::path& path, DlcPackage& out);

// The PNG thumbnail in a package's header (the title's before the package's); empty when none.
std::vector<uint8_t> ReadStfsThumbnail(const std::filesystem::path& path);

// A fixed-size UTF-16BE field up to its first zero unit, trailing spaces removed, in UTF-8.
std::string ReadUtf16BeField(const uint8_t* bytes, size_t length);

}  // namespace launcher
