#pragma once
// The presenter's immediate-mode drawer: prepares the presenter's surface for drawing over the
// current frame (the ImGui layer draws through it).

#include "kit/ui/presenter.h"

namespace kit::ui {

class ImmediateDrawer {
 public:
  virtual ~ImmediateDrawer() = default;
  void SetPresenter(Presenter* presenter) { presenter_ = presenter; }
  Presenter* presenter() const { return presenter_; }

  // Between Begin and End the caller may draw into the frame being painted; Begin fails when
  // no frame is being painted.
  virtual bool Begin(const UIDrawContext& context) = 0;
  virtual void End() = 0;
  // Makes the presenter's graphics context current on this thread, for creating and releasing
  // the caller's graphics resources outside a frame. False when there is none.
  virtual bool MakeCurrent() = 0;

 private:
  Presenter* presenter_ = nullptr;
};

}  // namespace kit::ui
