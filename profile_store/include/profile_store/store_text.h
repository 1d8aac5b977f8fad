// Text helpers that every file of the profile store uses: trimming, cutting and counting UTF-8,
// quoting TOML strings and naming titles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace launcher {

// The text without leading and trailing blanks, tabs, carriage returns and line feeds.
std::string TrimSpace(std::string_view text);

// The longest prefix of `text` that holds at most `count` code points; never ends inside a character.
std::string Utf8Prefix(std::string_view text, size_t count);

// The longest prefix of `text` that holds at most `bytes` bytes; never ends inside a character.
std::string Utf8BytePrefix(std::string_view text, size_t bytes);

// The number of code points: bytes that are not continuation bytes.
size_t Utf8Length(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);

// The text with every ill-formed byte sequence replaced by U+FFFD, so that it can go into a TOML
// file that stays readable.
std::string SanitizeUtf8(std::string_view text);

// The text as a quoted TOML basic string. Ill-formed UTF-8 is replaced by U+FFFD first: a single bad
// byte would make the whole file unreadable.
std::string TomlEscape(std::string_view text);

// True when `name` is exactly eight hexadecimal digits (either case).
bool IsTitleIdName(std::string_view name);

// The title id as eight upper-case hexadecimal digits, as titles are named in paths.
std::string TitleIdText(uint32_t title_id);

}  // namespace launcher
