// Files built into the launcher program: its seven fonts (201 to 207) and the background art (213).
#pragma once

#include <string_view>

namespace launcher {

// The bytes of an embedded file; empty for an id that names none.
std::string_view EmbeddedResource(int id);

}  // namespace launcher
