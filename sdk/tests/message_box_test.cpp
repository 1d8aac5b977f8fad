#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "kit/ui/message_box.h"

namespace {

using kit::ui::MessageBoxAnswer;
using kit::ui::MessageBoxButtons;
using kit::ui::MessageBoxRequest;

TEST(MessageBox, HandlerAnswersAndSimpleBoxesCarryTheCaption) {
  std::vector<MessageBoxRequest> shown;
  auto previous = kit::ui::SetMessageBoxHandler([&](const MessageBoxRequest& r) {
    shown.push_back(r);
    return MessageBoxAnswer::kOk;
  });
  kit::SetMessageBoxCaption("Veskara");
  kit::ShowSimpleMessageBox(kit::SimpleMessageBoxType::kError, "--game_data_root was not provided.");
  kit::ui::SetMessageBoxHandler(previous);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Veskara");
  EXPECT_EQ(shown[0].text, "--game_data_root was not provided.");
  EXPECT_EQ(shown[0].icon, kit::ui::MessageBoxIcon::kError);
  EXPECT_EQ(shown[0].buttons, MessageBoxButtons::kOk);
}

TEST(MessageBox, WithoutADialogTheEnvironmentOrTheDefaultAnswers) {
  struct Case {
    const char* env;  // null: unset
    MessageBoxButtons buttons;
    MessageBoxAnswer expected;
  } cases[] = {
      {nullptr, MessageBoxButtons::kYesNo, MessageBoxAnswer::kNo},
      {"yes", MessageBoxButtons::kYesNo, MessageBoxAnswer::kYes},
      {"no", MessageBoxButtons::kYesNo, MessageBoxAnswer::kNo},
      {"Yes", MessageBoxButtons::kYesNo, MessageBoxAnswer::kNo},  // unknown answers fall back
      {"yes", MessageBoxButtons::kOk, MessageBoxAnswer::kOk},
  };
  for (const auto& c : cases) {
    if (c.env) setenv("KIT_MESSAGE_BOX_ANSWER", c.env, 1);
    else unsetenv("KIT_MESSAGE_BOX_ANSWER");
    MessageBoxRequest request;
    request.buttons = c.buttons;
    request.default_answer = c.buttons == MessageBoxButtons::kOk ? MessageBoxAnswer::kOk : MessageBoxAnswer::kNo;
    EXPECT_EQ(kit::ui::ShowMessageBox(request), c.expected) << (c.env ? c.env : "unset");
  }
  unsetenv("KIT_MESSAGE_BOX_ANSWER");
}

}  // namespace
