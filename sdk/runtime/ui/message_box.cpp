#include "kit/ui/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace kit::ui {
namespace {

struct HandlerSlot {
  std::mutex mutex;
  MessageBoxHandler handler;
};

HandlerSlot& Slot() {
  static HandlerSlot* slot = new HandlerSlot();  // boxes may be shown from exit-time code
  return *slot;
}

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  HandlerSlot& s = Slot();
  std::lock_guard lock(s.mutex);
  std::swap(s.handler, handler);
  return handler;
}

MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request) {
  MessageBoxHandler handler;
  {
    HandlerSlot& s = Slot();
    std::lock_guard lock(s.mutex);
    handler = s.handler;
  }
  return handler ? handler(request) : AnswerWithoutDialog(request);
}

MessageBoxAnswer AnswerWithoutDialog(const MessageBoxRequest& request) {
  std::fprintf(stderr, "[message box] %s\n%s\n", request.caption.c_str(), request.text.c_str());
  std::fflush(stderr);
  if (const char* answer = std::getenv("KIT_MESSAGE_BOX_ANSWER")) {
    const std::string_view a = answer;
    if (request.buttons == MessageBoxButtons::kYesNo) {
      if (a == "yes") return MessageBoxAnswer::kYes;
      if (a == "no") return MessageBoxAnswer::kNo;
    } else if (a == "ok") {
      return MessageBoxAnswer::kOk;
    }
  }
  return request.default_answer;
}

}  // namespace kit::ui

namespace kit {
namespace {
std::string& Caption() {
  static std::string caption;
  return caption;
}
}  // namespace

void SetMessageBoxCaption(std::string caption) { Caption() = std::move(caption); }

void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view text) {
  ui::MessageBoxRequest request;
  request.caption = Caption();
  request.text = std::string(text);
  request.icon = type == SimpleMessageBoxType::kError     ? ui::MessageBoxIcon::kError
                 : type == SimpleMessageBoxType::kWarning ? ui::MessageBoxIcon::kWarning
                                                          : ui::MessageBoxIcon::kInfo;
  ui::ShowMessageBox(request);
}

}  // namespace kit
