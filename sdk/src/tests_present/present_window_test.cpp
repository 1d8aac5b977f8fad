// The window on SDL2 with the stand-in GPU plug-in's presenter, the ImGui layer and the debug
// overlay's key bind, under a virtual X server.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>

#include "kit/input/input_system.h"
#include "kit/ui/imgui_drawer.h"
#include "kit/ui/key_binds.h"
#include "kit/ui/overlays/debug_overlay.h"
#include "kit/ui/quit_prompt.h"
#include "window_fixture.h"

namespace {

namespace fs = std::filesystem;

// What the game program's frame does with a window: forwards keys to the key binds.
class BindForwarder : public kit::ui::WindowInputListener {
 public:
  void OnKeyDown(kit::ui::KeyEvent& event) override {
    if (kit::ui::ProcessKeyEvent(event)) event.handled = true;
  }
};

class PresentWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    window_ = kit::ui::Window::Create([this](auto fn) { queue_.Post(std::move(fn)); },
                                      "veskara [test-tag]");
    ASSERT_TRUE(window_);
    graphics_ = kit::system::LoadGpuPlugin("xenos", "any");
    ASSERT_TRUE(graphics_);
    ASSERT_EQ(graphics_->Setup(), kit::system::kStatusSuccess);
    ASSERT_NE(graphics_->presenter(), nullptr);
    ASSERT_NE(graphics_->provider(), nullptr);
  }
  void TearDown() override {
    if (window_) window_->SetPresenter(nullptr);
    window_.reset();
    graphics_.reset();
    SDL_Quit();
  }

  bool WaitForFrames(uint64_t more) {
    const uint64_t target = graphics_->presenter()->frames_presented() + more;
    return kit::test::PumpUntil(queue_, [&] {
      return graphics_->presenter()->frames_presented() >= target;
    });
  }

  kit::test::UIQueue queue_;
  std::unique_ptr<kit::ui::Window> window_;
  std::unique_ptr<kit::system::IGraphicsSystem> graphics_;
};

TEST_F(PresentWindow, OpensWithItsTitleAndShowsThePluginsFrame) {
  window_->SetPresenter(graphics_->presenter());
  ASSERT_TRUE(window_->Open());
  EXPECT_STREQ(SDL_GetWindowTitle(window_->sdl_window()), "veskara [test-tag]");
  ASSERT_TRUE(WaitForFrames(3));

  char folder_template[] = "/tmp/kit_present_shot_XXXXXX";
  const fs::path folder = mkdtemp(folder_template);
  const auto rgb = kit::test::ScreenshotRgb(folder);
  fs::remove_all(folder);
  ASSERT_FALSE(rgb.empty()) << "no screenshot";
  // The plug-in's frame has sixteen coloured bands and a border on the black root window.
  EXPECT_GE(kit::test::DistinctColours(rgb), 10u);

  window_->SetTitle("Veskara");
  EXPECT_STREQ(SDL_GetWindowTitle(window_->sdl_window()), "Veskara");
}

TEST_F(PresentWindow, F3OpensAndClosesTheDebugOverlay) {
  auto immediate = graphics_->provider()->CreateImmediateDrawer();
  ASSERT_TRUE(immediate);
  immediate->SetPresenter(graphics_->presenter());
  auto imgui = std::make_unique<kit::ui::ImGuiDrawer>(window_.get(), 64);
  imgui->SetPresenter(graphics_->presenter());
  imgui->SetImmediateDrawer(immediate.get());
  BindForwarder forwarder;
  window_->AddInputListener(&forwarder, 0);
  std::unique_ptr<kit::ui::DebugOverlayDialog> overlay;
  ASSERT_TRUE(kit::ui::RegisterBind("bind_debug_overlay", "F3", "Toggle debug overlay", [&] {
    if (overlay) {
      overlay.reset();
    } else {
      overlay = std::make_unique<kit::ui::DebugOverlayDialog>(imgui.get(), nullptr);
    }
  }, true));
  window_->SetPresenter(graphics_->presenter());
  ASSERT_TRUE(window_->Open());
  ASSERT_TRUE(WaitForFrames(2));

  auto overlay_drawn = [&] {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui->context());
    ImGuiWindow* w = ImGui::FindWindowByName(kit::ui::DebugOverlayDialog::kWindowName);
    const bool drawn = w && w->WasActive;
    ImGui::SetCurrentContext(previous);
    return drawn;
  };
  EXPECT_FALSE(overlay_drawn());

  kit::test::PressKey(*window_, SDL_SCANCODE_F3);
  ASSERT_TRUE(kit::test::PumpUntil(queue_, [&] { return overlay != nullptr; }));
  ASSERT_TRUE(WaitForFrames(2));
  EXPECT_TRUE(overlay_drawn());
  EXPECT_GT(imgui->frames_drawn(), 0u);

  kit::test::PressKey(*window_, SDL_SCANCODE_F3);
  ASSERT_TRUE(kit::test::PumpUntil(queue_, [&] { return overlay == nullptr; }));
  ASSERT_TRUE(WaitForFrames(2));
  EXPECT_FALSE(overlay_drawn());

  kit::ui::UnregisterBind("bind_debug_overlay");
  window_->RemoveInputListener(&forwarder);
  imgui->SetPresenter(nullptr);
  imgui->SetImmediateDrawer(nullptr);
  imgui.reset();
}

TEST_F(PresentWindow, ClosingTellsTheListenersAndStopsPainting) {
  struct Closing : kit::ui::WindowListener {
    int closing = 0, closed = 0;
    void OnClosing(kit::ui::UIEvent&) override { ++closing; }
    void OnClosed(kit::ui::UIEvent&) override { ++closed; }
  } listener;
  window_->AddListener(&listener);
  window_->SetPresenter(graphics_->presenter());
  ASSERT_TRUE(window_->Open());
  ASSERT_TRUE(WaitForFrames(1));
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  event.window.windowID = window_->sdl_window_id();
  SDL_PushEvent(&event);
  ASSERT_TRUE(kit::test::PumpUntil(queue_, [&] { return listener.closed == 1; }));
  EXPECT_EQ(listener.closing, 1);
  EXPECT_FALSE(window_->is_open());
  EXPECT_FALSE(window_->Open()) << "a closed window stays closed";
  window_->RemoveListener(&listener);
}

TEST_F(PresentWindow, TheKeyboardIsTheFirstUsersController) {
  auto input = kit::input::CreateDefaultInputSystem(true);
  input->AttachWindow(window_.get());
  window_->SetPresenter(graphics_->presenter());
  ASSERT_TRUE(window_->Open());
  kit::input::X_INPUT_STATE state;
  ASSERT_EQ(input->GetState(0, &state), kit::input::kInputSuccess);
  EXPECT_EQ(state.gamepad.buttons, 0);

  kit::test::PushKey(*window_, SDL_SCANCODE_SPACE, true);
  kit::test::PushKey(*window_, SDL_SCANCODE_W, true);
  kit::test::PushKey(*window_, SDL_SCANCODE_RETURN, true);
  ASSERT_TRUE(kit::test::PumpUntil(queue_, [&] {
    input->GetState(0, &state);
    return state.gamepad.buttons != 0;
  }));
  EXPECT_EQ(state.gamepad.buttons, kit::input::kButtonA | kit::input::kButtonStart);
  EXPECT_EQ(state.gamepad.thumb_ly, 32767);
  EXPECT_EQ(state.gamepad.thumb_lx, 0);

  for (auto key : {SDL_SCANCODE_SPACE, SDL_SCANCODE_W, SDL_SCANCODE_RETURN}) {
    kit::test::PushKey(*window_, key, false);
  }
  ASSERT_TRUE(kit::test::PumpUntil(queue_, [&] {
    input->GetState(0, &state);
    return state.gamepad.buttons == 0;
  }));
  EXPECT_EQ(state.gamepad.thumb_ly, 0);
  EXPECT_EQ(input->GetState(1, &state), kit::input::kInputDeviceNotConnected);
  input->AttachWindow(nullptr);
}

TEST_F(PresentWindow, TheMouseButtonsAreTheTriggers) {
  auto input = kit::input::CreateDefaultInputSystem(true);
  input->AttachWindow(window_.get());
  window_->SetPresenter(graphics_->presenter());
  ASSERT_TRUE(window_->Open());
  struct Case {
    uint8_t button;
    uint8_t left_trigger;
    uint8_t right_trigger;
  };
  for (const Case& c : {Case{SDL_BUTTON_LEFT, 0, 255}, Case{SDL_BUTTON_RIGHT, 255, 0}}) {
    kit::input::X_INPUT_STATE state;
    kit::test::PushMouseButton(*window_, c.button, true);
    ASSERT_TRUE(kit::test::PumpUntil(queue_, [&] {
      input->GetState(0, &state);
      return state.gamepad.left_trigger != 0 || state.gamepad.right_trigger != 0;
    })) << int(c.button);
    EXPECT_EQ(state.gamepad.left_trigger, c.left_trigger) << int(c.button);
    EXPECT_EQ(state.gamepad.right_trigger, c.right_trigger) << int(c.button);
    EXPECT_EQ(state.gamepad.buttons, 0);

    kit::test::PushMouseButton(*window_, c.button, false);
    ASSERT_TRUE(kit::test::PumpUntil(queue_, [&] {
      input->GetState(0, &state);
      return state.gamepad.left_trigger == 0 && state.gamepad.right_trigger == 0;
    })) << int(c.button);
  }
  input->AttachWindow(nullptr);
}

TEST_F(PresentWindow, QuitPromptBlocksTheGameAndAnswersToAAndEscape) {
  auto immediate = graphics_->provider()->CreateImmediateDrawer();
  immediate->SetPresenter(graphics_->presenter());
  auto imgui = std::make_unique<kit::ui::ImGuiDrawer>(window_.get(), 64);
  imgui->SetPresenter(graphics_->presenter());
  imgui->SetImmediateDrawer(immediate.get());
  int blocks = 0, confirms = 0;
  uint16_t pad_buttons = 0;
  kit::ui::QuitPromptInput input;
  input.block_game_input = [&](bool block) { blocks += block ? 1 : -1; };
  input.gamepad_state = [&](uint32_t user, kit::input::X_INPUT_GAMEPAD& pad) {
    if (user != 0) return false;
    pad = kit::input::X_INPUT_GAMEPAD{};
    pad.buttons = pad_buttons;
    return true;
  };
  kit::ui::SetupQuitPrompt(imgui.get(), [this](auto fn) { queue_.Post(std::move(fn)); }, input,
                           [&] { ++confirms; });
  window_->SetPresenter(graphics_->presenter());
  ASSERT_TRUE(window_->Open());

  // A held when the prompt opens does not answer it; a fresh press does.
  pad_buttons = kit::input::kButtonA;
  kit::ui::ShowQuitPrompt();
  ASSERT_TRUE(kit::test::PumpUntil(queue_, [&] { return kit::ui::IsQuitPromptShown(); }));
  EXPECT_EQ(blocks, 1);
  EXPECT_TRUE(kit::ui::QuitPromptInputFilter(0, kit::input::X_INPUT_STATE{}));
  ASSERT_TRUE(WaitForFrames(3));
  EXPECT_EQ(confirms, 0);
  pad_buttons = 0;
  ASSERT_TRUE(WaitForFrames(2));
  pad_buttons = kit::input::kButtonA;
  ASSERT_TRUE(kit::test::PumpUntil(queue_, [&] { return confirms == 1; }));
  EXPECT_FALSE(kit::ui::IsQuitPromptShown());
  EXPECT_EQ(blocks, 0);
  EXPECT_FALSE(kit::ui::QuitPromptInputFilter(0, kit::input::X_INPUT_STATE{}));

  pad_buttons = 0;
  kit::ui::ShowQuitPrompt();
  ASSERT_TRUE(kit::test::PumpUntil(queue_, [&] { return kit::ui::IsQuitPromptShown(); }));
  kit::test::PushKey(*window_, SDL_SCANCODE_ESCAPE, true);
  ASSERT_TRUE(WaitForFrames(2));
  kit::test::PushKey(*window_, SDL_SCANCODE_ESCAPE, false);
  ASSERT_TRUE(kit::test::PumpUntil(queue_, [&] { return !kit::ui::IsQuitPromptShown(); }));
  EXPECT_EQ(confirms, 1) << "Escape cancels";
  EXPECT_EQ(blocks, 0);

  kit::ui::ShutdownQuitPrompt();
  imgui->SetPresenter(nullptr);
  imgui->SetImmediateDrawer(nullptr);
}

}  // namespace
