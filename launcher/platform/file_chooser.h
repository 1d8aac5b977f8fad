// Choosing one file or one folder. Where the desktop offers a chooser the launcher can call, the
// platform layer shows it; SDL2 offers none, so on Linux the request is handed to the launcher's
// own chooser, which the window draws (see file_picker.h).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace launcher::platform {

// A request for a chooser: one file whose name ends in "." + one of `pattern`'s extensions
// (separated by semicolons: "jpg;png"; described by
// `filterName`), or one folder. `answer` runs once, with the chosen path or with none when the
// player cancelled.
struct ChooserRequest {
  bool folder = false;
  std::string filterName;
  std::string pattern;
  std::function<void(std::optional<std::string>)> answer;
};

// Opens the chooser and returns at once; `answer` runs later, on this or another thread.
void ShowOpenFileDialog(const std::string& filterName, const std::string& pattern,
                        std::function<void(std::optional<std::string>)> answer);

// The same for one folder.
void ShowOpenFolderDialog(std::function<void(std::optional<std::string>)> answer);

// The request waiting for the launcher's own chooser, taken once; none when there is none (or the
// desktop's chooser serves requests). A second request while one waits cancels the first.
std::optional<ChooserRequest> TakeChooserRequest();

}  // namespace launcher::platform
