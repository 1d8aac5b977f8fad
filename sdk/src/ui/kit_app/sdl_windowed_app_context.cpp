#include "kit/ui/sdl_windowed_app_context.h"

#include <SDL.h>

#include <cstdlib>

#include "kit/ui/message_box.h"

namespace kit::ui {
namespace {

// Shows the box with SDL; without a display (or when a test answers through the environment)
// it falls back to the answer without a dialog.
MessageBoxAnswer ShowSdlMessageBox(const MessageBoxRequest& request) {
  if (std::getenv("KIT_MESSAGE_BOX_ANSWER")) return AnswerWithoutDialog(request);
  SDL_MessageBoxButtonData buttons[2];
  int count = 0;
  if (request.buttons == MessageBoxButtons::kYesNo) {
    // SDL lays buttons out in array order; the flags mark what Enter and Escape choose.
    const bool yes_default = request.default_answer == MessageBoxAnswer::kYes;
    buttons[0] = {yes_default ? Uint32(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : 0u, 1, "Yes"};
    buttons[1] = {yes_default ? Uint32(SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT)
                              : Uint32(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT),
                  0, "No"};
    count = 2;
  } else {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "OK"};
    count = 1;
  }
  SDL_MessageBoxData data{};
  data.flags = request.icon == MessageBoxIcon::kError     ? SDL_MESSAGEBOX_ERROR
               : request.icon == MessageBoxIcon::kWarning ? SDL_MESSAGEBOX_WARNING
                                                          : SDL_MESSAGEBOX_INFORMATION;
  data.title = request.caption.c_str();
  data.message = request.text.c_str();
  data.numbuttons = count;
  data.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return AnswerWithoutDialog(request);
  switch (pressed) {
    case 1: return MessageBoxAnswer::kYes;
    case 0: return MessageBoxAnswer::kNo;
    case 2: return MessageBoxAnswer::kOk;
    default: return request.default_answer;  // closed without a button
  }
}

}  // namespace

SDLWindowedAppContext::~SDLWindowedAppContext() {
  if (initialized_) {
    SetMessageBoxHandler({});
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    SDL_Quit();
  }
}

bool SDLWindowedAppContext::Initialize() {
  if (initialized_) return true;
  // Interrupt and termination keep ending the process. Turned into a quit of the loop they would
  // reach the tear-down while the game's main thread still runs, and wait for it forever.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
  wake_event_ = SDL_RegisterEvents(1);
  if (wake_event_ == Uint32(-1)) {
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    return false;
  }
  initialized_ = true;
  SetMessageBoxHandler(ShowSdlMessageBox);
  return true;
}

int SDLWindowedAppContext::RunMainMessageLoop() {
  ExecutePendingFunctionsFromUIThread();
  while (!quit_requested_) {
    SDL_Event event;
    if (!SDL_WaitEvent(&event)) break;
    if (event.type == wake_event_) {
      ExecutePendingFunctionsFromUIThread();
    } else if (event.type == SDL_QUIT) {
      QuitFromUIThread();
    }
  }
  return result_ != 0 ? result_ : exit_code();
}

void SDLWindowedAppContext::NotifyUILoopOfPendingFunctions() {
  if (!initialized_) return;
  SDL_Event event{};
  event.type = wake_event_;
  SDL_PushEvent(&event);
}

void SDLWindowedAppContext::PlatformQuitFromUIThread() { quit_requested_ = true; }

}  // namespace kit::ui
