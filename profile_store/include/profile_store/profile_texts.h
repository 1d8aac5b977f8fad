// The few user-interface texts that the store's operations word, in the launcher's language. The
// launcher fills them from its text table; the defaults are the English entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace launcher {

struct ProfileTexts {
  std::string decimal_separator = ".";
  std::string today = "today";
  std::string yesterday = "yesterday";
  std::string one_day = "1 day";
  std::string days = "%d days";  // %d: the count
  std::string launcher_not_opened = "The launcher of %s could not be opened.";  // %s: the game
};

// Fills the first "%d" of a translated text with `value`; the text is never used as a printf format.
std::string FillNumber(std::string_view format, int64_t value);

// Fills the first "%s" of a translated text with `text`.
std::string FillText(std::string_view format, std::string_view text);

}  // namespace launcher
