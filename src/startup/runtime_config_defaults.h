#pragma once
// veskara.toml, the player-editable runtime configuration beside the executable: its default
// text, and the start-up step that creates the file or completes it with the keys it lacks.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veskara {

// The default text: comment blocks and key lines, "\n" line ends, a final line feed.
std::string_view RuntimeConfigDefaultText();

// The default keys (with their comment blocks) that the text lacks at its top level, as its
// parsed document shows; none when the text does not parse as TOML.
std::optional<std::string> MissingDefaultKeys(std::string_view existing_text);

// The text with the missing default keys added at its top level (before its first table), or
// the text itself when none is missing; none when it does not parse or the keys cannot be added
// without changing what the player wrote.
std::optional<std::string> CompletedRuntimeConfig(std::string_view existing_text);

enum class ConfigDefaultsResult {
  kCreated,    // the file was missing and now holds the default text
  kCompleted,  // missing keys were added
  kUnchanged,  // every default key was present
  kUnreadable, // the file exists but could not be read: left alone
  kNotParsed,  // the file is not valid TOML: left alone
  kReadOnly,   // the file is read-only: left alone
  kNotWritten, // the file could not be created or completed
};

// Creates the file with the default text, or adds the default keys it lacks (with their comment
// blocks). Existing lines are never changed, and a replaced file keeps its permissions.
ConfigDefaultsResult WriteRuntimeConfigDefaults(const std::filesystem::path& path);

}  // namespace veskara
