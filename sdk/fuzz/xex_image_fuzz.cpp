// The executable image: its header, its resources and, when the header allows a plain image, the
// whole load into a fresh guest space with the title's achievements.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "kit/fuzz/fuzz_input.h"
#include "kit/kit_runtime.h"
#include "kit/system/xex_resources.h"
#include "kit/xex.h"

namespace {
constexpr kit::PPCFuncMapping kTable[] = {{0, nullptr}};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  std::string error;
  const auto header = kit::xex::ParseHeader(file, &error);
  kit::system::ReadXexResources(file);
  if (!header || header->encryption != kit::xex::Encryption::kNone ||
      header->compression != kit::xex::Compression::kNone) {
    return 0;
  }
  const auto& root = kit::fuzz::ScratchFolder();
  kit::fuzz::WriteInput(root / "default.xex", data, size);
  kit::Runtime runtime(root, root / "user", "", root / "cache", "");
  const kit::PPCImageInfo info{0x82080000, 0x1000, 0x82000000, 0x10000, kTable, 0, {}, nullptr, {}, 1};
  if (runtime.Setup(info, {}) != kit::kStatusSuccess) return 0;
  runtime.LoadXexImage("game:\\default.xex");
  return 0;
}
