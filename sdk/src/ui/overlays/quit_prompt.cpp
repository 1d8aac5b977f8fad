#include "kit/ui/quit_prompt.h"

#include <SDL2/SDL.h>
#include <imgui.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "kit/ui/overlays/imgui_dialog.h"

namespace kit::ui {
namespace {

class QuitPromptDialog : public ImGuiDialog {
 public:
  static constexpr const char* kWindowName = "Quit?";
  QuitPromptDialog(ImGuiDrawer* drawer, const QuitPromptInput& input,
                   std::function<void(bool)> answer)
      : ImGuiDialog(drawer), input_(input), answer_(std::move(answer)) {
    // Buttons already held when the prompt opens do not answer it.
    held_ = Buttons();
  }

  void Draw() override {
    const uint16_t now = Buttons();
    const uint16_t pressed = now & ~held_;
    held_ = now;
    bool quit = (pressed & input::kButtonA) != 0;
    bool cancel = (pressed & input::kButtonB) != 0;
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (ImGui::Begin(kWindowName, nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
      ImGui::TextUnformatted("Quit the game? Progress since the last save is lost.");
      quit |= ImGui::Button("Quit (A / Enter)");
      ImGui::SameLine();
      cancel |= ImGui::Button("Cancel (B / Escape)");
      quit |= ImGui::IsKeyPressed(SDL_SCANCODE_RETURN, false);
      cancel |= ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE, false);
    }
    ImGui::End();
    if (quit || cancel) {
      // The answer may remove this dialog: nothing of it is touched afterwards.
      const auto answer = answer_;
      answer(quit);
    }
  }

 private:
  uint16_t Buttons() const {
    uint16_t buttons = 0;
    if (!input_.gamepad_state) return 0;
    for (uint32_t user = 0; user < input::kMaxUsers; ++user) {
      input::X_INPUT_GAMEPAD pad;
      if (input_.gamepad_state(user, pad)) buttons |= pad.buttons;
    }
    return buttons;
  }

  const QuitPromptInput& input_;
  std::function<void(bool)> answer_;
  uint16_t held_ = 0;
};

struct PromptState {
  std::mutex mutex;
  ImGuiDrawer* drawer = nullptr;
  UIThreadPoster post;
  QuitPromptInput input;
  std::function<void()> confirm;
  std::unique_ptr<QuitPromptDialog> dialog;
  std::atomic<bool> shown{false};
};

PromptState& State() {
  static PromptState state;
  return state;
}

// UI thread.
void Hide(PromptState& state) {
  if (!state.dialog) return;
  state.dialog.reset();
  state.shown = false;
  if (state.input.block_game_input) state.input.block_game_input(false);
}

void Answer(bool quit) {
  PromptState& state = State();
  // Destroying the dialog inside its own Draw is not allowed: finish after the frame.
  state.post([quit] {
    PromptState& s = State();
    if (!s.dialog) return;
    Hide(s);
    if (quit && s.confirm) s.confirm();
  });
}

}  // namespace

void SetupQuitPrompt(ImGuiDrawer* drawer, UIThreadPoster post, QuitPromptInput input,
                     std::function<void()> confirm) {
  PromptState& state = State();
  Hide(state);
  std::lock_guard lock(state.mutex);
  state.drawer = drawer;
  state.post = std::move(post);
  state.input = std::move(input);
  state.confirm = std::move(confirm);
}

void ShutdownQuitPrompt() {
  PromptState& state = State();
  Hide(state);
  std::lock_guard lock(state.mutex);
  state.drawer = nullptr;
  state.post = nullptr;
  state.input = {};
  state.confirm = nullptr;
}

void ShowQuitPrompt() {
  PromptState& state = State();
  UIThreadPoster post;
  {
    std::lock_guard lock(state.mutex);
    if (!state.drawer || !state.post) return;
    post = state.post;
  }
  post([] {
    PromptState& s = State();
    if (s.dialog || !s.drawer) return;
    s.dialog = std::make_unique<QuitPromptDialog>(s.drawer, s.input, &Answer);
    s.shown = true;
    if (s.input.block_game_input) s.input.block_game_input(true);
  });
}

bool IsQuitPromptShown() { return State().shown.load(); }

bool QuitPromptInputFilter(uint32_t, const input::X_INPUT_STATE&) { return IsQuitPromptShown(); }

namespace {
struct ConditionSlot {
  std::mutex mutex;
  std::function<bool()> condition;
};
ConditionSlot& Condition() {
  static ConditionSlot slot;
  return slot;
}
}  // namespace

void SetQuitPromptCondition(std::function<bool()> condition) {
  ConditionSlot& slot = Condition();
  std::lock_guard lock(slot.mutex);
  slot.condition = std::move(condition);
}

std::function<bool()> QuitPromptCondition() {
  ConditionSlot& slot = Condition();
  std::lock_guard lock(slot.mutex);
  return slot.condition;
}

}  // namespace kit::ui
