// A content package offered for installation: its header decides whether and where it goes.
#include <cstdint>
#include <filesystem>

#include "kit/fuzz/fuzz_input.h"
#include "kit/system/xam/content_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& root = kit::fuzz::ScratchFolder();
  const auto package = kit::fuzz::WriteInput(root / "offered" / "package", data, size);
  const kit::system::xam::ContentManager manager(root / "content", [] { return 0x4D5307E6u; });
  manager.InstallContent(package);
  std::error_code ec;
  std::filesystem::remove_all(root / "content", ec);
  return 0;
}
