#pragma once
// The host side of reading a name file: its lines as the loader takes them, and the one-number
// formatted scan of a hash column.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace veskara::guest::name_file {

// The longest line kept; the rest of a longer line is dropped.
inline constexpr size_t kMaxLineLength = 255;

// Calls visit(line) for every line that a line feed ends, in order, with carriage returns
// removed and at most kMaxLineLength characters; bytes after the last line feed are not a
// line. visit returns false to stop.
template <typename Visit>
void ForEachLine(const uint8_t* data, size_t size, Visit visit) {
  char line[kMaxLineLength + 1];
  size_t length = 0;
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\r') continue;
    if (c != '\n') {
      if (length < kMaxLineLength) line[length++] = c;
      continue;
    }
    line[length] = 0;
    if (!visit(std::string_view(line, length))) return;
    length = 0;
  }
}

// The formatted scan of one integer: `format` holds literal text, white space (matching any
// run of white space) and one conversion (%d, %i, %u, %x, %X or %o, with an optional h, l or
// ll). Returns 1 and stores the 32-bit value when the conversion matched, 0 otherwise.
int ScanInteger(std::string_view format, std::string_view text, uint32_t* value);

}  // namespace veskara::guest::name_file
