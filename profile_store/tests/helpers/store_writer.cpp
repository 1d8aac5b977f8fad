// Test helper: rewrites one store file many times, as another program sharing the store would.
// Arguments: the file, a writer tag, the number of writes.
#include <cstdlib>
#include <string>

#include "profile_store/store_files.h"
#include "profile_store/store_text.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string tag = argv[2];
  const int count = std::atoi(argv[3]);
  for (int i = 0; i < count; ++i) {
    // Sizes vary so that a torn file would show as a wrong length or a broken document.
    const std::string padding(static_cast<size_t>((i * 37) % 3000), tag.empty() ? 'x' : tag[0]);
    const std::string text = "writer = " + launcher::TomlEscape(tag) + "\nround = " + std::to_string(i) +
                             "\npadding = " + launcher::TomlEscape(padding) +
                             "\nlength = " + std::to_string(padding.size()) + "\n";
    if (!launcher::WriteFileReplacing(argv[1], text)) return 1;
  }
  return 0;
}
