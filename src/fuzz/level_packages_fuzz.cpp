#include <algorithm>
#include <map>

#include "kit/fuzz/fuzz_input.h"
#include "level_packages/level_packages.h"

// The input holds the index's length (4 bytes, big-endian), the index, and the first archive;
// both readers run over the folder made of them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t index_size =
      std::min<size_t>(size - 4, (size_t{data[0]} << 24) | (data[1] << 16) | (data[2] << 8) | data[3]);
  const auto root = kit::fuzz::ScratchFolder() / "level_packages";
  std::filesystem::create_directories(root / "Data");
  kit::fuzz::WriteInput(root / "Data" / "FileList.bin", data + 4, index_size);
  kit::fuzz::WriteInput(root / "Data" / "FileList.000", data + 4 + index_size, size - 4 - index_size);
  size_t total = 0;
  veskara::ReadPackagedShaders(root, [&total](std::vector<uint8_t> bytes) { total += bytes.size(); });
  std::map<uint32_t, std::vector<uint8_t>> textures;
  veskara::ReadPackagedTextures(textures, root, 1, {0, 1, 2});
  return 0;
}
