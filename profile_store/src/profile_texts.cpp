#include "profile_store/profile_texts.h"

namespace launcher {
namespace {

std::string Fill(std::string_view format, std::string_view placeholder, std::string_view value) {
  const size_t at = format.find(placeholder);
  if (at == std::string_view::npos) return std::string(format);
  std::string out(format.substr(0, at));
  out += value;
  out += format.substr(at + placeholder.size());
  return out;
}

}  // namespace

std::string FillNumber(std::string_view format, int64_t value) { return Fill(format, "%d", std::to_string(value)); }

std::string FillText(std::string_view format, std::string_view text) { return Fill(format, "%s", text); }

}  // namespace launcher
