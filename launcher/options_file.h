// Reading the two configuration files into the options record, and writing the options file
// that the game program reads at its start.
#pragma once

#include <filesystem>
#include <vector>

#include "option_values.h"
#include "options.h"

namespace launcher {

// Adds the key = value lines of one file to `map` (a later line replaces an earlier value).
void ReadKeyValueFile(const std::filesystem::path& path, KeyMap& map);

// The stored fields from the key map; the machine facts stay empty.
Options ApplyOptions(const KeyMap& map, int32_t dpi);

// Reads "veskara.toml" and then the options file beside the launcher, with the machine's facts.
Options LoadOptions(const std::filesystem::path& launcherFolder);
Options LoadOptionsWith(const std::filesystem::path& launcherFolder, std::vector<Monitor> monitors,
                        bool vulkanAvailable);

// True when the Vulkan loader can be loaded.
bool VulkanLoaderAvailable();

// The options file's text for a record.
std::string OptionsFileText(const Options& options);

// Writes the options file as a whole (a temporary file moved into place). False when it could not
// be written; the old file then stays as it was.
bool SaveOptions(const Options& options);

}  // namespace launcher
