// Reading and writing the store's files: TOML documents read by one set of rules, and whole-file
// replacement so that a reader in another program never sees half a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <toml++/toml.h>

namespace launcher {

// The parsed TOML document of a file; none when it cannot be opened or does not parse.
std::optional<toml::table> ReadTomlFile(const std::filesystem::path& path);

// The raw bytes of a file; none when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Replaces the file with `bytes` (creating missing parent folders) through a uniquely named
// temporary file that is flushed and renamed over it. False leaves the old file intact.
bool WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes);

// The integer reading rule: an integer unchanged; a finite floating-point number without fraction as
// its value (beyond the 64-bit range, the range's limit); true and false as 1 and 0; anything else,
// or no node, gives none.
std::optional<int64_t> TomlInteger(const toml::node* node);

// Adds two counts that may come from files other programs wrote: a sum beyond the type's range
// stops at its limit instead of overflowing.
template <typename Integer>
Integer SaturatingAdd(Integer a, Integer b) {
  Integer sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<Integer>::max() : std::numeric_limits<Integer>::min();
}

// `key` of `table` by the integer rule, else `fallback`.
int64_t ReadInteger(const toml::table& table, std::string_view key, int64_t fallback);

// `key` of `table` when it is a string, else `fallback`.
std::string ReadString(const toml::table& table, std::string_view key, std::string_view fallback);

// Integer text of the store's files: signed decimal.
std::string IntegerLine(std::string_view key, int64_t value);

// A string line of the store's files: the key, " = " and the escaped text.
std::string StringLine(std::string_view key, std::string_view text);

}  // namespace launcher
