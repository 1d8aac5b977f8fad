#pragma once
// Stopping the program on an error it cannot go on from.

#include <string_view>

namespace kit {

// Logs the text as a critical line in the "core" category, writes it to standard error,
// flushes the logs and aborts the process.
[[noreturn]] void Fatal(std::string_view text);

}  // namespace kit
