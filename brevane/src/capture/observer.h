#pragma once
// The observer steps around every observed console Direct3D call: a per-thread nesting depth so
// that only the outermost call decides what is tracked, the replay of an inline draw the game
// committed, and the routing of each call to call tracing, the state tracker, verify mode and
// the renderer's capture side. The outermost Present ends a frame.

#include <atomic>
#include <cstdint>

#include "kit/ppc/context.h"
#include "state/state_tracker.h"

namespace brevane {

// True once trace, verify mode or the renderer runs; the wrappers then call the steps.
extern std::atomic<bool> observer_on;

void ObserverBefore(uint8_t kind, kit::PPCContext& ctx, uint8_t* base);
void ObserverAfter(uint8_t kind, kit::PPCContext& ctx, uint8_t* base);

// The consumers that brevane::Initialize switched on, and the tracker (null when neither verify
// mode nor the renderer runs).
struct ObserverConsumers {
  bool trace_on = false;
  bool verify_on = false;
  bool renderer_on = false;
  StateTracker* tracker = nullptr;
};
ObserverConsumers CurrentConsumers();
// Installs the consumers. A tracker replaced here is kept alive, never destroyed while a guest
// thread may still be inside an observer step that read it.
void InstallConsumers(bool trace_on, bool verify_on, bool renderer_on, std::unique_ptr<StateTracker> tracker);
// The tracker installed last, or null.
StateTracker* InstalledTracker();

// The number of the frame that ended last (0 before the first Present) and the thread id of the
// thread that made it.
uint32_t FrameCounter();
uint32_t RenderThreadId();
// The calling host thread's id.
uint32_t CurrentThreadId();

}  // namespace brevane
