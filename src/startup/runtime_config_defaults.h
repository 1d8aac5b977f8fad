#pragma once
// veskara.toml, the player-editable runtime configuration beside the executable: its default
// text, and the start-up step that creates the file or completes it with the keys it lacks.

#include <filesystem>
#include <string>
#include <string_view>

namespace veskara {

// The default text: comment blocks and key lines, "\n" line ends, a final line feed.
std::string_view RuntimeConfigDefaultText();

// What a completion of an existing file would append (empty: nothing is missing).
std::string MissingDefaultKeys(std::string_view existing_text);

enum class ConfigDefaultsResult {
  kCreated,    // the file was missing and now holds the default text
  kCompleted,  // missing keys were appended
  kUnchanged,  // every default key was present
  kUnreadable, // the file exists but could not be read: left alone
  kNotWritten, // the file could not be created or appended to
};

// Creates the file with the default text, or appends the default keys it lacks (with their
// comment blocks). Existing lines are never changed.
ConfigDefaultsResult WriteRuntimeConfigDefaults(const std::filesystem::path& path);

}  // namespace veskara
