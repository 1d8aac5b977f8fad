// The game program's entry.
#include <cstdio>

#include "image_info.h"
#include "kit/memory.h"
#include "kit/runtime.h"

int main() {
  kit::memory::GuestSpace space;
  const kit::PPCImageInfo& info = veskara::ImageInfo();
  kit::runtime::InstallFunctionTable(space.base(), info);
  size_t count = 0;
  while (info.function_mappings[count].guest != 0) ++count;
  std::printf("VeskaraRecomp: %zu translated functions in the code range %08X-%08X\n", count,
              info.code_base, info.code_base + info.code_size);
  return 0;
}
