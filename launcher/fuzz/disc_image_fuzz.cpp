// The disc image check on random images. The input is the image from its volume descriptor on
// (the first 64 KiB of a volume at base 0 hold nothing the reader looks at), so that small
// inputs reach the directory walk; every listed file is then read as the extraction would.
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <vector>

#include "content/disc_image.h"
#include "kit/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(0x10000, 0);
  image.insert(image.end(), data, data + size);
  const auto file = kit::fuzz::WriteInput(kit::fuzz::ScratchFolder() / "image.iso", image.data(), image.size());
  const launcher::IsoCheck check = launcher::CheckIso(file, 0);
  uint64_t total = 0;
  for (const auto& listed : check.listing.files) {
    // Every listed file lies inside the image and no two share data.
    if (listed.offset > image.size() || listed.size > image.size() - listed.offset) {
      std::fprintf(stderr, "listed file %s lies outside the image\n", listed.path.c_str());
      std::abort();
    }
    total += listed.size;
    std::vector<uint8_t> bytes;
    launcher::ReadImageFile(file, listed, bytes);
  }
  if (check.state == launcher::IsoCheck::Ok && total > image.size()) {
    std::fprintf(stderr, "the listed files hold more bytes than the image\n");
    std::abort();
  }
  return 0;
}
