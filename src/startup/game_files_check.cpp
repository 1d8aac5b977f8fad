#include "startup/game_files_check.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <zlib.h>

#include "kit/filesystem.h"
#include "kit/logging.h"
#include "kit/ui/message_box.h"

namespace veskara {
namespace {

constexpr const char* kCaption = "Veskara";

}  // namespace

uint32_t Crc32(std::span<const uint8_t> data) {
  return static_cast<uint32_t>(crc32_z(0, data.data(), data.size()));
}

uint32_t ExpectedXexCrc32() { return VESKARA_EXPECTED_XEX_CRC32; }

bool CheckGameFiles(const std::filesystem::path& game_data_root) {
  return CheckGameFiles(game_data_root, ExpectedXexCrc32());
}

bool CheckGameFiles(const std::filesystem::path& game_data_root, uint32_t expected_crc32) {
  const std::filesystem::path xex = game_data_root / "default.xex";
  const std::string xex_text = kit::path_to_utf8(xex);
  std::ifstream in(xex, std::ios::binary);
  std::vector<uint8_t> data;
  if (in) data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A folder of that name opens on Linux but reads nothing useful: it counts as missing too.
  std::error_code ec;
  if (!in.is_open() || in.bad() || std::filesystem::is_directory(xex, ec)) {
    KIT_LOG_CORE(spdlog::level::err, "[startup] Game files not found: {} does not exist", xex_text);
    kit::ui::MessageBoxRequest box;
    box.caption = kCaption;
    box.icon = kit::ui::MessageBoxIcon::kError;
    box.buttons = kit::ui::MessageBoxButtons::kOk;
    box.text = "Game files not found.\n\nCopy the files of your Veskara (Xbox 360) disc into:\n" +
               kit::path_to_utf8(game_data_root) + "\n\nso that this file exists:\n" + xex_text;
    kit::ui::ShowMessageBox(box);
    return false;
  }
  const uint32_t crc = Crc32(data);
  // A build that does not know the supported version's checksum cannot tell: it says so and starts.
  if (expected_crc32 == 0) {
    KIT_LOG_CORE(spdlog::level::warn,
                 "[startup] {}: CRC32 {:08X}; the version was not checked (this build has no expected checksum)",
                 xex_text, crc);
    return true;
  }
  // An empty file is never the supported build.
  if (!data.empty() && crc == expected_crc32) {
    KIT_LOG_CORE(spdlog::level::info, "[startup] {}: CRC32 {:08X} (expected version)", xex_text, crc);
    return true;
  }
  KIT_LOG_CORE(spdlog::level::warn, "[startup] {}: CRC32 {:08X}, expected {:08X}: a different version of the game",
               xex_text, crc, expected_crc32);
  kit::ui::MessageBoxRequest box;
  box.caption = kCaption;
  box.icon = kit::ui::MessageBoxIcon::kWarning;
  box.buttons = kit::ui::MessageBoxButtons::kYesNo;
  box.default_answer = kit::ui::MessageBoxAnswer::kNo;
  box.text = fmt::format(
      "default.xex is not the version this build was recompiled from (CRC32 {:08X}, expected {:08X}).\n"
      "The game will most likely crash.\n\nStart anyway?",
      crc, expected_crc32);
  return kit::ui::ShowMessageBox(box) == kit::ui::MessageBoxAnswer::kYes;
}

}  // namespace veskara
