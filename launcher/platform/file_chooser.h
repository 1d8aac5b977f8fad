// The desktop's file chooser for one file, shown beside the launcher's window.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace launcher::platform {

// Opens the chooser and returns at once. `answer` runs later on another thread with the chosen
// file's path, or with none when the player cancelled or no chooser could be shown. `filterName`
// names the files of the one pattern ("iso" offers *.iso).
void ShowOpenFileDialog(const std::string& filterName, const std::string& pattern,
                        std::function<void(std::optional<std::string>)> answer);

// The same for one folder.
void ShowOpenFolderDialog(std::function<void(std::optional<std::string>)> answer);

}  // namespace launcher::platform
