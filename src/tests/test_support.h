#pragma once
// Helpers of the start-up tests: scratch folders, whole-file reads and writes, and a message box
// handler that records the boxes and answers them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../sdk/tests/scratch_dir.h"
#include "kit/ui/message_box.h"

namespace veskara::testing {

inline std::filesystem::path ScratchFolder(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto folder = kit::testing::ProcessScratchDir() /
                (std::string(info->test_suite_name()) + "." + info->name()) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Records every box and answers with the given answer while it lives.
class AnsweringMessageBoxes {
 public:
  explicit AnsweringMessageBoxes(kit::ui::MessageBoxAnswer answer) {
    previous_ = kit::ui::SetMessageBoxHandler([this, answer](const kit::ui::MessageBoxRequest& request) {
      shown.push_back(request);
      return answer;
    });
  }
  ~AnsweringMessageBoxes() { kit::ui::SetMessageBoxHandler(previous_); }
  std::vector<kit::ui::MessageBoxRequest> shown;

 private:
  kit::ui::MessageBoxHandler previous_;
};

}  // namespace veskara::testing
