// The release list's JSON reading on random answers.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "update/release_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const launcher::UpdateCheck check = launcher::ReadReleaseList(std::string(reinterpret_cast<const char*>(data), size));
  if (check.ok != check.error.empty()) {
    std::fprintf(stderr, "a check that is neither read nor refused with a reason\n");
    std::abort();
  }
  for (size_t i = 0; i < check.releases.size(); ++i) {
    const launcher::Release& release = check.releases[i];
    if (!release.version.valid || (i > 0 && check.releases[i - 1].version < release.version)) {
      std::fprintf(stderr, "a listed release without a version, or out of order\n");
      std::abort();
    }
  }
  return 0;
}
