// The content package header readers on random files.
#include <cstdio>
#include <cstdlib>

#include "content/content_package.h"
#include "kit/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = kit::fuzz::WriteInput(kit::fuzz::ScratchFolder() / "package", data, size);
  launcher::DlcPackage package;
  if (launcher::ReadStfsPackage(file, package) && package.display_name.empty()) {
    std::fprintf(stderr, "a package without a name to show\n");
    std::abort();
  }
  const std::vector<uint8_t> thumbnail = launcher::ReadStfsThumbnail(file);
  if (!thumbnail.empty() && (thumbnail.size() < 9 || thumbnail.size() > 0x4000)) std::abort();
  launcher::ReadUtf16BeField(data, size);
  return 0;
}
