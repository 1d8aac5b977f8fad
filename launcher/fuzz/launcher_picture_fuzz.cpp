// The launcher's own picture loading: pictures from memory and from files, plain and scaled.
#include <vector>

#include "image.h"
#include "kit/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  launcher::DecodeImage(std::vector<uint8_t>(data, data + size));
  const auto file = kit::fuzz::WriteInput(kit::fuzz::ScratchFolder() / "picture", data, size);
  launcher::DecodeImageFileScaled(file, 64);
  return 0;
}
