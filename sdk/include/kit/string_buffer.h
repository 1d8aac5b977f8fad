#pragma once
// A growable text buffer that code appends lines to, then takes the text from.

#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace kit::string {

class StringBuffer {
 public:
  void Reset() { text_.clear(); }
  void Append(char c) { text_.push_back(c); }
  void Append(std::string_view text) { text_.append(text); }
  template <typename... Args>
  void AppendFormat(fmt::format_string<Args...> pattern, Args&&... args) {
    fmt::format_to(std::back_inserter(text_), pattern, std::forward<Args>(args)...);
  }
  const std::string& text() const { return text_; }
  std::string to_string() const { return text_; }
  size_t size() const { return text_.size(); }

 private:
  std::string text_;
};

}  // namespace kit::string
