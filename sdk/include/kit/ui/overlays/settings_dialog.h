#pragma once
// The settings overlay: the runtime configuration file's settings, read when it opens.

#include <filesystem>
#include <string>
#include <vector>

#include "kit/ui/overlays/imgui_dialog.h"

namespace kit::ui {

class SettingsDialog : public ImGuiDialog {
 public:
  static constexpr const char* kWindowName = "Settings";
  struct Entry {
    std::string section;  // empty for top-level keys
    std::string key;
    std::string value;  // as written in TOML
  };

  SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_path);
  void Draw() override;
  const std::vector<Entry>& entries() const { return entries_; }
  const std::string& error() const { return error_; }

  // The settings of a configuration file; error says why there are none.
  static std::vector<Entry> ReadEntries(const std::filesystem::path& path, std::string& error);

 private:
  std::filesystem::path config_path_;
  std::vector<Entry> entries_;
  std::string error_;
};

}  // namespace kit::ui
