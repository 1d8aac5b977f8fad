// Prints the guest function table of the game program's translated code: one line per
// registered function, its guest address as eight hex digits and its name, sorted by address.
// Shows at a glance which guest functions exist and, between them, which are still missing.

#include <cstdio>

#include "kit/runtime.h"

int main() {
  for (const kit::runtime::RegisteredFunction& function : kit::runtime::RegisteredFunctions()) {
    std::printf("%08X %s\n", static_cast<unsigned>(function.guest), function.name);
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
