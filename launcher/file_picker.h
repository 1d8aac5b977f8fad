// The launcher's own chooser of one file or one folder, drawn in its window in place of the page
// while it is open: the current folder's path, a row to its parent, its subfolders and the files
// the request accepts, and Cancel (and Select, which takes the current folder, when a folder is
// wanted). Works with the mouse, the keyboard and a controller like every page.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "platform/file_chooser.h"

namespace launcher {

struct PickerEntry {
  std::string name;
  bool folder = false;
};

// What a folder shows: its subfolders, then the files whose extension is one of `pattern`'s
// (semicolon-separated, any case;
// no files when `foldersOnly`), each group sorted by name. Hidden entries (names starting with a
// dot) and entries whose kind cannot be read are left out. `error` is set when the folder itself
// cannot be read.
std::vector<PickerEntry> ListPickerFolder(const std::filesystem::path& folder, bool foldersOnly,
                                          std::string_view pattern, std::error_code& error);

class FilePicker {
 public:
  bool IsOpen() const { return request_.has_value(); }
  bool WantsFolder() const { return request_ && request_->folder; }
  std::string FilterName() const { return request_ ? request_->filterName : std::string(); }
  // Opens for a request, in the folder of the last choice (else `start`).
  void Open(platform::ChooserRequest request, const std::filesystem::path& start);

  // Lists another folder; false (and the current folder kept) when it cannot be read.
  bool EnterFolder(const std::filesystem::path& folder);
  void EnterParent();
  // A row of the list: a folder is entered, a file is chosen.
  void Activate(size_t index);
  // Folder requests: chooses the folder shown.
  void ChooseCurrentFolder();
  void Cancel();

  // Draws the chooser over the whole window.
  void Draw(float width, float height, std::string_view title, std::string_view selectLabel,
            std::string_view cancelLabel);

  const std::filesystem::path& Folder() const { return folder_; }
  const std::vector<PickerEntry>& Entries() const { return entries_; }
  // Where the last drawn frame put the parent row (index 0) and each entry (index i + 1).
  const std::vector<ImRect>& RowRects() const { return rowRects_; }
  ImRect SelectRect() const { return selectRect_; }
  ImRect CancelRect() const { return cancelRect_; }

 private:
  void Finish(std::optional<std::string> path);

  std::optional<platform::ChooserRequest> request_;
  std::filesystem::path folder_;
  std::filesystem::path lastFolder_;
  std::vector<PickerEntry> entries_;
  bool focusFirstRow_ = false;
  std::vector<ImRect> rowRects_;
  ImRect selectRect_, cancelRect_;
};

}  // namespace launcher
