// The store's pictures: game and achievement icons at full size, photo avatars scaled.
#include "kit/fuzz/fuzz_input.h"
#include "profile_store/store_images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = kit::fuzz::WriteInput(kit::fuzz::ScratchFolder() / "picture", data, size);
  launcher::DecodeImageFile(file);
  launcher::DecodeImageFileScaled(file, 64);
  return 0;
}
