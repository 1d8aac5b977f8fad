#include "file_picker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "first_run_style.h"
#include "ui/kit.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

bool HasOneExtension(const std::string& name, std::string_view extension) {
  if (extension.empty() || name.size() <= extension.size() + 1) return false;
  const size_t dot = name.size() - extension.size() - 1;
  if (name[dot] != '.') return false;
  for (size_t i = 0; i < extension.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[dot + 1 + i])) != std::tolower(static_cast<unsigned char>(extension[i])))
      return false;
  return true;
}

// `pattern` lists one extension or several separated by semicolons ("jpg;png").
bool HasExtension(const std::string& name, std::string_view pattern) {
  for (size_t start = 0; start <= pattern.size();) {
    const size_t end = std::min(pattern.find(';', start), pattern.size());
    if (HasOneExtension(name, pattern.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::vector<PickerEntry> ListPickerFolder(const fs::path& folder, bool foldersOnly, std::string_view pattern,
                                          std::error_code& error) {
  std::vector<PickerEntry> folders, files;
  error.clear();
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  if (error) return {};
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return {};
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code kindError;
    // Links are followed: a link to a folder is a folder.
    const fs::file_status status = it->status(kindError);
    if (kindError) continue;
    if (fs::is_directory(status))
      folders.push_back({std::move(name), true});
    else if (!foldersOnly && fs::is_regular_file(status) && HasExtension(name, pattern))
      files.push_back({std::move(name), false});
  }
  const auto byName = [](const PickerEntry& a, const PickerEntry& b) { return a.name < b.name; };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  folders.insert(folders.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
  return folders;
}

void FilePicker::Open(platform::ChooserRequest request, const fs::path& start) {
  if (request_) Finish(std::nullopt);
  request_ = std::move(request);
  folder_.clear();
  entries_.clear();
  if (lastFolder_.empty() || !EnterFolder(lastFolder_))
    if (!EnterFolder(start)) EnterFolder(start.root_path().empty() ? fs::path("/") : start.root_path());
  focusFirstRow_ = true;
}

bool FilePicker::EnterFolder(const fs::path& folder) {
  if (!request_) return false;
  std::error_code error;
  fs::path absolute = fs::absolute(folder, error).lexically_normal();
  if (error) return false;
  if (absolute.has_filename() == false && absolute != absolute.root_path()) absolute = absolute.parent_path();
  std::vector<PickerEntry> entries = ListPickerFolder(absolute, request_->folder, request_->pattern, error);
  if (error) return false;
  folder_ = std::move(absolute);
  entries_ = std::move(entries);
  focusFirstRow_ = true;
  return true;
}

void FilePicker::EnterParent() {
  if (folder_ != folder_.root_path()) EnterFolder(folder_.parent_path());
}

void FilePicker::Activate(size_t index) {
  if (!request_ || index >= entries_.size()) return;
  const fs::path path = folder_ / entries_[index].name;
  if (entries_[index].folder)
    EnterFolder(path);
  else
    Finish(path.string());
}

void FilePicker::ChooseCurrentFolder() {
  if (request_ && request_->folder && !folder_.empty()) Finish(folder_.string());
}

void FilePicker::Cancel() {
  if (request_) Finish(std::nullopt);
}

void FilePicker::Finish(std::optional<std::string> path) {
  std::optional<platform::ChooserRequest> request = std::exchange(request_, std::nullopt);
  if (path) lastFolder_ = folder_;
  if (request && request->answer) request->answer(std::move(path));
}

void FilePicker::Draw(float width, float height, std::string_view title, std::string_view selectLabel,
                      std::string_view cancelLabel) {
  using namespace first_run;
  if (!request_) return;
  const float s = ui::Scale();
  const ImVec2 origin = ImGui::GetMainViewport()->Pos;
  ui::FillRect(origin, ImVec2(origin.x + width, origin.y + height), 0xff140c08);
  const float left = origin.x + 40 * s, right = origin.x + width - 40 * s;
  const ui::TextStyle heading{6, 30, 0.02f}, pathStyle{0, 14, 0}, rowStyle{1, 16, 0};
  float y = origin.y + 32 * s;
  ui::DrawText(heading, ImVec2(left, y), kTitle, ui::ToUpper(title));
  y += ui::LineHeight(heading) + 8 * s;
  ui::DrawText(pathStyle, ImVec2(left, y), kMuted, ui::Ellipsize(pathStyle, folder_.string(), right - left));
  y += ui::LineHeight(pathStyle) + 16 * s;

  const float buttonsTop = origin.y + height - 32 * s - 60 * s;
  const ImVec2 l0(left, y), l1(right, buttonsTop - 20 * s);
  rowRects_.clear();
  std::optional<size_t> activated;
  bool parent = false;
  ui::BeginFocusFrame();
  ui::BeginScrollArea("##picker_rows", l0, l1);
  ImGuiWindow* area = ImGui::GetCurrentWindow();
  const float rowWidth = (l1.x - l0.x) - (area->ScrollbarY ? 12 * s : 0), rowHeight = 44 * s;
  const float top = area->DC.CursorStartPos.y;
  ImGuiID firstRow = 0;
  for (size_t i = 0; i <= entries_.size(); ++i) {
    // Inset so that the focus ring around a row stays inside the list's clip.
    const ImVec2 r0(l0.x + 4 * s, top + 4 * s + i * (rowHeight + 4 * s)), r1(l0.x + rowWidth - 4 * s, r0.y + rowHeight);
    rowRects_.emplace_back(r0, r1);
    ImGui::PushID(static_cast<int>(i));
    const ImGuiID id = ImGui::GetID("##row");
    const bool atRoot = folder_ == folder_.root_path();
    const ui::Interaction it = ui::InteractId(id, r0, r1, i > 0 || !atRoot);
    ImGui::PopID();
    if (firstRow == 0 && (i > 0 || !atRoot)) firstRow = id;
    if (it.hovered || it.focused) ui::FillRect(r0, r1, 0x14ffffff, 8);
    if (it.focused) ui::DrawFocusRing(r0, r1, 8);
    const bool isFolder = i == 0 || entries_[i - 1].folder;
    const uint32_t ink = i == 0 && atRoot ? ui::WithAlpha(kMuted, 0.5f) : kBody;
    ui::DrawIcon(i == 0 ? 12 : (isFolder ? 18 : 26), ImVec2(r0.x + 12 * s, r0.y + 12 * s), 20, i == 0 ? kMuted : kAccent, 1.8f);
    const std::string name = i == 0 ? std::string("..") : entries_[i - 1].name;
    ui::DrawText(rowStyle, ImVec2(r0.x + 44 * s, r0.y), ink, ui::Ellipsize(rowStyle, name, rowWidth - 56 * s), rowHeight);
    if (it.pressed) {
      if (i == 0)
        parent = true;
      else
        activated = i - 1;
    }
  }
  ImGui::SetCursorScreenPos(ImVec2(l0.x, top));
  ImGui::Dummy(ImVec2(1, (entries_.size() + 1) * (rowHeight + 4 * s) + 4 * s));
  ui::EndScrollArea();

  // Cancel, then Select (folders only), at the bottom right.
  const ui::ButtonStyle cancelStyle = CancelButton(), selectStyle = PrimaryButton();
  float x = right;
  bool select = false;
  if (request_->folder) {
    x -= ui::ButtonWidth(selectStyle, selectLabel);
    selectRect_ = ImRect(ImVec2(x, buttonsTop), ImVec2(x + ui::ButtonWidth(selectStyle, selectLabel), buttonsTop + 60 * s));
    select = ui::Button("##picker_select", ImVec2(x, buttonsTop), selectStyle, selectLabel).pressed;
    x -= 16 * s;
  } else {
    selectRect_ = ImRect();
  }
  x -= ui::ButtonWidth(cancelStyle, cancelLabel);
  cancelRect_ = ImRect(ImVec2(x, buttonsTop), ImVec2(x + ui::ButtonWidth(cancelStyle, cancelLabel), buttonsTop + 60 * s));
  const bool cancel = ui::Button("##picker_cancel", ImVec2(x, buttonsTop), cancelStyle, cancelLabel).pressed ||
                      ui::ButtonPressed(1);
  ui::EndFocusFrame();

  if (focusFirstRow_ && firstRow != 0) {
    ui::RequestFocus(firstRow, !ImGui::GetCurrentContext()->NavDisableHighlight);
    focusFirstRow_ = false;
  }
  // Acted on after drawing: each changes the list the rows above were drawn from.
  if (cancel)
    Cancel();
  else if (select)
    ChooseCurrentFolder();
  else if (parent)
    EnterParent();
  else if (activated)
    Activate(*activated);
}

}  // namespace launcher
