#pragma once
// One rule for numbers in the achievement files: an integer unchanged, a finite float without
// fraction as its integer value, a boolean as 0 or 1, anything else (or nothing) 0.

#include <cmath>
#include <cstdint>
#include <toml++/toml.h>

namespace kit::system::detail {

inline int64_t TomlNumber(const toml::node* node) {
  if (!node) return 0;
  if (auto v = node->value_exact<int64_t>()) return *v;
  if (auto v = node->value_exact<double>()) {
    if (std::isfinite(*v) && std::trunc(*v) == *v && std::fabs(*v) < 9.2e18) return int64_t(*v);
    return 0;
  }
  if (auto v = node->value_exact<bool>()) return *v ? 1 : 0;
  return 0;
}

}  // namespace kit::system::detail
