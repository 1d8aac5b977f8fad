#include "kit/ui/imgui_drawer.h"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <SDL2/SDL.h>

#include <algorithm>

#include "kit/ui/overlays/imgui_dialog.h"

namespace kit::ui {

// Makes this drawer's ImGui context current for a scope and restores the previous one.
class ImGuiDrawer::ContextScope {
 public:
  explicit ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
  }
  ~ContextScope() { ImGui::SetCurrentContext(previous_); }

 private:
  ImGuiContext* previous_;
};

ImGuiDrawer::ImGuiDrawer(Window* window, int z_order, FontFunction fonts, StyleFunction style)
    : window_(window), z_order_(z_order) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini beside the program
  io.LogFilename = nullptr;
  io.BackendPlatformName = "kit_sdl2";
  // Keys are indexed by SDL scancode.
  io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
  io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
  io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
  io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
  io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
  io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
  io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
  io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
  io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
  io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
  io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
  io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
  ImGui::StyleColorsDark();
  if (style) style(ImGui::GetStyle());
  if (fonts) fonts(io.Fonts);
  ImGui::SetCurrentContext(previous);
  if (window_) window_->AddInputListener(this, z_order_);
}

ImGuiDrawer::~ImGuiDrawer() {
  for (ImGuiDialog* dialog : std::vector(dialogs_)) RemoveDialog(dialog);
  if (window_) window_->RemoveInputListener(this);
  SetPresenter(nullptr);
  SetImmediateDrawer(nullptr);
  ImGui::DestroyContext(context_);
}

void ImGuiDrawer::SetPresenter(Presenter* presenter) {
  if (presenter_ == presenter) return;
  if (presenter_) presenter_->RemoveUIDrawer(this);
  presenter_ = presenter;
  if (presenter_) presenter_->AddUIDrawer(this, z_order_);
}

void ImGuiDrawer::SetImmediateDrawer(ImmediateDrawer* drawer) {
  if (immediate_drawer_ == drawer) return;
  ReleaseGraphics();
  immediate_drawer_ = drawer;
}

void ImGuiDrawer::ReleaseGraphics() {
  if (!graphics_ready_) return;
  ContextScope scope(context_);
  // Without the presenter's context the objects die with it; only the bookkeeping goes.
  if (immediate_drawer_ && immediate_drawer_->MakeCurrent()) ImGui_ImplOpenGL3_Shutdown();
  ImGui::GetIO().BackendRendererName = nullptr;
  ImGui::GetIO().BackendRendererUserData = nullptr;
  graphics_ready_ = false;
}

ImGuiIO& ImGuiDrawer::GetIO() {
  ContextScope scope(context_);
  return ImGui::GetIO();
}

void ImGuiDrawer::AddDialog(ImGuiDialog* dialog) {
  if (std::find(dialogs_.begin(), dialogs_.end(), dialog) == dialogs_.end()) {
    dialogs_.push_back(dialog);
  }
}

void ImGuiDrawer::RemoveDialog(ImGuiDialog* dialog) {
  dialogs_.erase(std::remove(dialogs_.begin(), dialogs_.end(), dialog), dialogs_.end());
}

bool ImGuiDrawer::CapturesInput() {
  ContextScope scope(context_);
  const ImGuiIO& io = ImGui::GetIO();
  return io.WantCaptureKeyboard || io.WantCaptureMouse || io.WantTextInput;
}

void ImGuiDrawer::Draw(UIDrawContext& draw_context) {
  if (!immediate_drawer_ || draw_context.width == 0 || draw_context.height == 0) return;
  if (!immediate_drawer_->Begin(draw_context)) return;
  ContextScope scope(context_);
  if (!graphics_ready_) {
    ImGui_ImplOpenGL3_Init("#version 330 core");
    graphics_ready_ = true;
  }
  ImGuiIO& io = ImGui::GetIO();
  const auto now = std::chrono::steady_clock::now();
  const double delta =
      frames_drawn_ == 0 ? 1.0 / 60 : std::chrono::duration<double>(now - last_frame_).count();
  last_frame_ = now;
  io.DeltaTime = float(std::max(delta, 1e-4));
  io.DisplaySize = ImVec2(float(draw_context.width), float(draw_context.height));
  if (window_ && window_->client_width() > 0) {
    // Mouse positions arrive in window units; the frame is in drawable pixels.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_->sdl_window(), &w, &h);
    if (w > 0 && h > 0) {
      io.DisplaySize = ImVec2(float(w), float(h));
      io.DisplayFramebufferScale =
          ImVec2(float(draw_context.width) / float(w), float(draw_context.height) / float(h));
    }
  }
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  for (ImGuiDialog* dialog : std::vector(dialogs_)) dialog->Draw();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  immediate_drawer_->End();
  ++frames_drawn_;
}

void ImGuiDrawer::SetKey(const KeyEvent& event, bool down) {
  ContextScope scope(context_);
  ImGuiIO& io = ImGui::GetIO();
  if (event.scan_code >= 0 && event.scan_code < int32_t(IM_ARRAYSIZE(io.KeysDown))) {
    io.KeysDown[event.scan_code] = down;
  }
  io.KeyShift = event.shift;
  io.KeyCtrl = event.ctrl;
  io.KeyAlt = event.alt;
}

void ImGuiDrawer::OnKeyDown(KeyEvent& event) { SetKey(event, true); }
void ImGuiDrawer::OnKeyUp(KeyEvent& event) { SetKey(event, false); }

void ImGuiDrawer::OnText(TextEvent& event) {
  ContextScope scope(context_);
  ImGui::GetIO().AddInputCharactersUTF8(event.text.c_str());
}

namespace {
int ImGuiButton(MouseEvent::Button button) {
  switch (button) {
    case MouseEvent::Button::kLeft: return 0;
    case MouseEvent::Button::kRight: return 1;
    case MouseEvent::Button::kMiddle: return 2;
    default: return -1;
  }
}
}  // namespace

void ImGuiDrawer::OnMouseDown(MouseEvent& event) {
  ContextScope scope(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(float(event.x), float(event.y));
  if (int b = ImGuiButton(event.button); b >= 0) io.MouseDown[b] = true;
}

void ImGuiDrawer::OnMouseMove(MouseEvent& event) {
  ContextScope scope(context_);
  ImGui::GetIO().MousePos = ImVec2(float(event.x), float(event.y));
}

void ImGuiDrawer::OnMouseUp(MouseEvent& event) {
  ContextScope scope(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(float(event.x), float(event.y));
  if (int b = ImGuiButton(event.button); b >= 0) io.MouseDown[b] = false;
}

void ImGuiDrawer::OnMouseWheel(MouseEvent& event) {
  ContextScope scope(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.MouseWheel += float(event.scroll_y);
  io.MouseWheelH += float(event.scroll_x);
}

}  // namespace kit::ui
