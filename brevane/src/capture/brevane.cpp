#include "capture/brevane.h"

#include <memory>

#include "capture/observer.h"
#include "capture/trace.h"
#include "capture/verify.h"
#include "kit/logging.h"
#include "renderer/capture.h"
#include "renderer/renderer_state.h"

namespace brevane {

// Defined beside the wrappers: a program that starts the capture layer links them too.
void LinkObserverWrappers();

void Initialize(const Profile& profile, kit::system::IGraphicsSystem* graphics, kit::ui::Window* window,
                const std::filesystem::path& cache_root) {
  LinkObserverWrappers();
  KIT_LOG_CORE(spdlog::level::info, "[brevane] profile: {} (XDK {})", profile.title ? profile.title : "",
               profile.xdk_version ? profile.xdk_version : "");
  const bool trace = trace::Initialize(profile);
  const bool verify = observer::Initialize(profile, graphics);
  const bool renderer = renderer::Initialize(profile, graphics, window, cache_root);
  std::unique_ptr<StateTracker> tracker;
  if (renderer || verify) tracker = std::make_unique<StateTracker>(profile);
  InstallConsumers(trace, verify, renderer, std::move(tracker));
}

bool IsActive() { return CurrentConsumers().renderer_on; }

double OutputAspectFactor() { return IsActive() ? renderer::fill_factor : 1.0; }

void OnViewAspectMode(int32_t mode) {
  if (IsActive()) renderer::CaptureViewAspectMode(mode);
}

void OnBeginView(const float* matrix) {
  if (IsActive()) renderer::CaptureBeginView(matrix);
}

void OnEndViewGeometry() {
  if (IsActive()) renderer::CaptureEndViewGeometry();
}

}  // namespace brevane
