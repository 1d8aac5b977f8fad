#pragma once
// Byte-wise text tests on UTF-8 strings.

#include <string_view>

namespace kit::string {

inline bool utf8_starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}
inline bool utf8_ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace kit::string
