#pragma once
// The ImGui layer over the presenter's frames: one ImGui context per window, drawn through the
// immediate drawer, with the dialogs that are shown in it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "kit/ui/immediate_drawer.h"
#include "kit/ui/presenter.h"
#include "kit/ui/window.h"

struct ImFontAtlas;
struct ImGuiContext;
struct ImGuiIO;
struct ImGuiStyle;

namespace kit::ui {

class ImGuiDialog;

class ImGuiDrawer : public UIDrawer, public WindowInputListener {
 public:
  using FontFunction = std::function<void(ImFontAtlas*)>;
  using StyleFunction = std::function<void(ImGuiStyle&)>;

  ImGuiDrawer(Window* window, int z_order, FontFunction fonts = {}, StyleFunction style = {});
  ~ImGuiDrawer() override;
  ImGuiDrawer(const ImGuiDrawer&) = delete;
  ImGuiDrawer& operator=(const ImGuiDrawer&) = delete;

  void SetPresenter(Presenter* presenter);
  // Graphics resources are released from the old drawer before the new one is taken.
  void SetImmediateDrawer(ImmediateDrawer* drawer);
  Presenter* presenter() const { return presenter_; }
  ImmediateDrawer* immediate_drawer() const { return immediate_drawer_; }

  ImGuiIO& GetIO();
  ImGuiContext* context() const { return context_; }
  Window* window() const { return window_; }

  void AddDialog(ImGuiDialog* dialog);
  void RemoveDialog(ImGuiDialog* dialog);
  bool has_dialogs() const { return !dialogs_.empty(); }
  // ImGui wants the keyboard or the mouse (a widget is being used).
  bool CapturesInput();
  // Frames drawn so far.
  uint64_t frames_drawn() const { return frames_drawn_; }

  void Draw(UIDrawContext& context) override;

  void OnKeyDown(KeyEvent& event) override;
  void OnKeyUp(KeyEvent& event) override;
  void OnText(TextEvent& event) override;
  void OnMouseDown(MouseEvent& event) override;
  void OnMouseMove(MouseEvent& event) override;
  void OnMouseUp(MouseEvent& event) override;
  void OnMouseWheel(MouseEvent& event) override;

 private:
  class ContextScope;
  void ReleaseGraphics();
  void SetKey(const KeyEvent& event, bool down);

  Window* window_;
  int z_order_;
  ImGuiContext* context_ = nullptr;
  Presenter* presenter_ = nullptr;
  ImmediateDrawer* immediate_drawer_ = nullptr;
  bool graphics_ready_ = false;
  std::vector<ImGuiDialog*> dialogs_;
  std::chrono::steady_clock::time_point last_frame_{};
  uint64_t frames_drawn_ = 0;
};

}  // namespace kit::ui
