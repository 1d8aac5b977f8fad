#include "kit/ui/overlays/settings_dialog.h"

#include <imgui.h>

#include <sstream>
#include <toml++/toml.h>

namespace kit::ui {
namespace {

std::string ValueText(const toml::node& node) {
  std::ostringstream out;
  node.visit([&](const auto& value) { out << toml::toml_formatter(value); });
  return out.str();
}

}  // namespace

std::vector<SettingsDialog::Entry> SettingsDialog::ReadEntries(const std::filesystem::path& path,
                                                               std::string& error) {
  std::vector<Entry> entries;
  error.clear();
  toml::table root;
  try {
    root = toml::parse_file(path.string());
  } catch (const toml::parse_error& e) {
    std::ostringstream out;
    out << path.string() << ": " << e.description() << " (line " << e.source().begin.line << ")";
    error = out.str();
    return entries;
  }
  for (const auto& [key, node] : root) {
    if (const toml::table* section = node.as_table()) {
      for (const auto& [inner_key, inner] : *section) {
        entries.push_back({std::string(key.str()), std::string(inner_key.str()), ValueText(inner)});
      }
    } else {
      entries.push_back({"", std::string(key.str()), ValueText(node)});
    }
  }
  return entries;
}

SettingsDialog::SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_path)
    : ImGuiDialog(drawer), config_path_(std::move(config_path)) {
  entries_ = ReadEntries(config_path_, error_);
}

void SettingsDialog::Draw() {
  CenterNextWindow(0.6f, 0.6f);
  if (ImGui::Begin(kWindowName, nullptr, ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::TextUnformatted(config_path_.string().c_str());
    if (!error_.empty()) ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "%s", error_.c_str());
    if (ImGui::Button("Reload")) entries_ = ReadEntries(config_path_, error_);
    ImGui::Separator();
    if (ImGui::BeginTable("settings", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY)) {
      std::string section;
      for (const Entry& entry : entries_) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        const std::string name = entry.section.empty() ? entry.key : entry.section + "." + entry.key;
        ImGui::TextUnformatted(name.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(entry.value.c_str());
      }
      ImGui::EndTable();
    }
  }
  ImGui::End();
}

}  // namespace kit::ui
