// Random name files through the line rule and the hash scan that the name table's loader uses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "managers/name_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veskara::guest::name_file;
  // The first line of the input is the scan format, the rest the file.
  size_t split = 0;
  while (split < size && data[split] != '\n') ++split;
  const std::string_view format(reinterpret_cast<const char*>(data), split);
  const size_t rest = split < size ? split + 1 : size;
  ForEachLine(data + rest, size - rest, [&](std::string_view line) {
    if (line.size() > kMaxLineLength) __builtin_trap();
    for (const char c : line) {
      if (c == '\r' || c == '\n') __builtin_trap();
    }
    uint32_t value = 0;
    const int converted = ScanInteger(format, line, &value);
    if (converted != 0 && converted != 1) __builtin_trap();
    return true;
  });
  return 0;
}
