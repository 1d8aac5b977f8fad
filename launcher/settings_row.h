// One row of the settings page, rebuilt every frame from the options record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace launcher {

struct SettingsRow {
  std::string key;  // the ID scope of the row's items
  std::string label;
  std::string description;
  std::vector<std::string> choiceDescriptions;  // when not empty, shown instead of the description
  std::string detail;
  std::vector<std::string> choices;
  std::vector<std::string> notes;  // a short tag per choice; empty for none
  std::vector<bool> noteEmphasis;  // accent tag when set, amber when clear
  int32_t index = 0;               // may lie outside the choices when the stored value matched none
  bool fixed = false;
  std::string fixedText;
  std::string heading;
  std::function<void(int32_t)> setter;

  std::string ValueText() const;
  std::string NoteText() const;
  bool NoteEmphasised() const;
  std::string DescriptionText() const;
  // Not fixed and at least two choices: arrows, dots and value editing.
  bool CanStep() const { return !fixed && choices.size() >= 2; }
};

}  // namespace launcher
