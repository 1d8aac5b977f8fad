#include <gtest/gtest.h>

#include <string>

#include "kit/logging.h"
#include "startup/game_files_check.h"
#include "test_support.h"

namespace {

using kit::ui::MessageBoxAnswer;
using namespace veskara::testing;

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(Crc32, MatchesTheStandardCheckValues) {
  EXPECT_EQ(veskara::Crc32(Bytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(veskara::Crc32(Bytes("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
  EXPECT_EQ(veskara::Crc32(Bytes("")), 0u);
}

TEST(GameFilesCheck, MissingExecutableImageTellsWhereTheFilesBelong) {
  const auto root = ScratchFolder("assets");
  AnsweringMessageBoxes boxes(MessageBoxAnswer::kOk);
  EXPECT_FALSE(veskara::CheckGameFiles(root, 0xCBF43926));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Veskara");
  EXPECT_EQ(boxes.shown[0].icon, kit::ui::MessageBoxIcon::kError);
  EXPECT_EQ(boxes.shown[0].text, "Game files not found.\n\nCopy the files of your Veskara (Xbox 360) disc into:\n" +
                                     root.string() + "\n\nso that this file exists:\n" +
                                     (root / "default.xex").string());
}

TEST(GameFilesCheck, ExpectedBuildOtherBuildAndEmptyFile) {
  struct Case {
    const char* what;
    std::string content;
    MessageBoxAnswer answer;
    bool started;
    const char* checksum_shown;  // null: no box
  } cases[] = {
      {"expected build", "123456789", MessageBoxAnswer::kNo, true, nullptr},
      {"other build, No", "12345678", MessageBoxAnswer::kNo, false, "9AE0DAAF"},
      {"other build, Yes", "12345678", MessageBoxAnswer::kYes, true, "9AE0DAAF"},
      {"empty file", "", MessageBoxAnswer::kNo, false, "00000000"},
  };
  for (const auto& c : cases) {
    const auto root = ScratchFolder("assets");
    WriteText(root / "default.xex", c.content);
    AnsweringMessageBoxes boxes(c.answer);
    EXPECT_EQ(veskara::CheckGameFiles(root, 0xCBF43926), c.started) << c.what;
    if (!c.checksum_shown) {
      EXPECT_TRUE(boxes.shown.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(boxes.shown.size(), 1u) << c.what;
    const auto& box = boxes.shown[0];
    EXPECT_EQ(box.buttons, kit::ui::MessageBoxButtons::kYesNo);
    EXPECT_EQ(box.default_answer, MessageBoxAnswer::kNo);  // Enter declines
    EXPECT_EQ(box.text, std::string("default.xex is not the version this build was recompiled from (CRC32 ") +
                            c.checksum_shown + ", expected CBF43926).\nThe game will most likely crash.\n\nStart anyway?")
        << c.what;
  }
}

TEST(GameFilesCheck, WithoutAnExpectedChecksumTheVersionIsNotCheckedAndNothingIsAsked) {
  auto sink = std::make_shared<kit::LogCaptureSink>();
  sink->set_pattern("%v");
  kit::AddSink(sink);
  for (const std::string content : {"12345678", ""}) {
    const auto root = ScratchFolder("assets");
    WriteText(root / "default.xex", content);
    AnsweringMessageBoxes boxes(MessageBoxAnswer::kNo);
    EXPECT_TRUE(veskara::CheckGameFiles(root, 0)) << content;
    EXPECT_TRUE(boxes.shown.empty()) << content;
    std::lock_guard lock(sink->lines_mutex);
    ASSERT_GT(sink->line_count, 0u);
    EXPECT_EQ(sink->lines[(sink->next_index + sink->lines.size() - 1) % sink->lines.size()].text,
              "[startup] " + (root / "default.xex").string() + ": CRC32 " + (content.empty() ? "00000000" : "9AE0DAAF") +
                  "; the version was not checked (this build has no expected checksum)");
  }
}

}  // namespace
