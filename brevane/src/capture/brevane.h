#pragma once
// The renderer library's entry points: its start, and what the game patches ask of it and tell
// it about the game's views.

#include <cstdint>
#include <filesystem>

#include "title_profile/renderer_profile.h"

namespace kit::system {
class IGraphicsSystem;
}
namespace kit::ui {
class Window;
}

namespace brevane {

// Starts call tracing, verify mode and the renderer, in that order, and with them the observer.
// Called once at start-up, before the game's code runs.
void Initialize(const Profile& profile, kit::system::IGraphicsSystem* graphics, kit::ui::Window* window,
                const std::filesystem::path& cache_root);
// True when the renderer draws the game's frames.
bool IsActive();
// The factor by which the game's 3D views are widened to fill the output; 1 when the renderer is off.
double OutputAspectFactor();
// View notes of the view patches; they reach the renderer only while it is active.
void OnViewAspectMode(int32_t mode);
void OnBeginView(const float* matrix);
void OnEndViewGeometry();

}  // namespace brevane
