// The release archive reader on random files: listing, then every entry extracted.
#include <cstdio>
#include <cstdlib>

#include "kit/fuzz/fuzz_input.h"
#include "update/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = kit::fuzz::WriteInput(kit::fuzz::ScratchFolder() / "release.zip", data, size);
  launcher::ZipArchive archive;
  std::string error;
  if (!launcher::ReadZip(archive, file, error)) {
    if (error.empty()) {
      std::fprintf(stderr, "a refused archive without a reason\n");
      std::abort();
    }
    return 0;
  }
  for (const launcher::ZipEntry& entry : archive.entries) {
    std::vector<uint8_t> out;
    error.clear();
    const bool ok = launcher::ExtractZipEntry(archive, entry, out, error);
    if (ok ? out.size() != entry.size : error.empty()) {
      std::fprintf(stderr, "an entry of the wrong size, or refused without a reason\n");
      std::abort();
    }
  }
  return 0;
}
