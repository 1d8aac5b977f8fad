#pragma once
// Modal message boxes behind one interface.
//
// The program shows every box through ShowMessageBox; a handler decides how. The window layer
// installs one that shows real dialogs; tests install one that records the box and answers it.
// Without a handler (or when no dialog can be shown) the box is written to standard error and
// answered with KIT_MESSAGE_BOX_ANSWER ("yes", "no" or "ok"; meant for tests that run the
// whole program), else with its default answer.

#include <functional>
#include <string>
#include <string_view>

namespace kit::ui {

enum class MessageBoxIcon { kInfo, kWarning, kError };
enum class MessageBoxButtons { kOk, kYesNo };
enum class MessageBoxAnswer { kOk, kYes, kNo };

struct MessageBoxRequest {
  std::string caption;
  std::string text;  // UTF-8; "\n" breaks lines
  MessageBoxIcon icon = MessageBoxIcon::kInfo;
  MessageBoxButtons buttons = MessageBoxButtons::kOk;
  MessageBoxAnswer default_answer = MessageBoxAnswer::kOk;  // what Enter chooses
};

using MessageBoxHandler = std::function<MessageBoxAnswer(const MessageBoxRequest&)>;

// Installs a handler and returns the one it replaces (an empty handler restores the fallback).
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// Shows the box and blocks until it is answered.
MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request);
// The answer without a dialog: standard error, then KIT_MESSAGE_BOX_ANSWER or the default.
MessageBoxAnswer AnswerWithoutDialog(const MessageBoxRequest& request);

}  // namespace kit::ui

namespace kit {

enum class SimpleMessageBoxType { kHelp = 0, kWarning = 1, kError = 2 };

// The caption of simple boxes (the program's title).
void SetMessageBoxCaption(std::string caption);
// A box with an OK button and that caption.
void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view text);

}  // namespace kit
