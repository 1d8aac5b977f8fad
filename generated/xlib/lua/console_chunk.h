#pragma once
// Precompiled Lua 5.1 chunks as the console writes them (big-endian, 32-bit sizes) turned into
// the layout this machine's Lua loads (its own byte order and size_t). Text chunks and chunks
// already in the host's layout pass unchanged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace veskara::guest::console_chunk {

// The sizes and byte order of a precompiled chunk, as its header gives them.
struct Layout {
  bool little_endian;
  uint8_t int_size, size_t_size, instruction_size, number_size;
};
// This machine's Lua, and the console's: big-endian with 32-bit sizes.
extern const Layout kHostLayout;
extern const Layout kConsoleLayout;

// True when the bytes start with Lua's binary-chunk signature.
bool IsBinary(const uint8_t* data, size_t size);

// The chunk in the `to` layout, or nothing with `why` saying what could not be read: a header
// the converter does not know, a count or size running past the end, nesting too deep, bytes
// left over. Text passes unchanged.
std::optional<std::string> Convert(const uint8_t* data, size_t size, const Layout& to, std::string* why);

inline std::optional<std::string> ToHostLayout(const uint8_t* data, size_t size, std::string* why) {
  return Convert(data, size, kHostLayout, why);
}

}  // namespace veskara::guest::console_chunk
