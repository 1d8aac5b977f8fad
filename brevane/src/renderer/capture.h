#pragma once
// The renderer's capture on the game's thread: around every observed Direct3D call it copies
// into a command record what the executor will need later (the call's arguments, the EDRAM
// surfaces involved, the register writes, vertex and index data that only live during the call,
// the calling code of resolves) and commits it to the command queue. Only runs while the
// renderer is active.

#include <cstdint>

#include "kit/ppc/context.h"
#include "renderer/command.h"
#include "state/state_tracker.h"

namespace brevane::renderer {

// The Before step of an observed call.
void CaptureCall(uint8_t kind, const kit::PPCContext& ctx, const uint8_t* base, bool nested);
// The After step, with the tracker's record of the finished call.
void CaptureDraw(const StateTracker::CapturedDraw& call, StateTracker& tracker, const kit::PPCContext& ctx,
                 const uint8_t* base);
// Queues the frame end; nothing while the renderer has no device.
void CaptureFrameEnd(uint32_t frame_number);
void CaptureBeginView(const float* matrix);
void CaptureEndViewGeometry();
void CaptureViewAspectMode(int32_t mode);

// Reads a Direct3D surface object through the profile's object layout; null gives all zeros.
SurfaceDesc ReadSurface(const Profile& profile, const uint8_t* base, uint32_t surface, bool is_depth);

}  // namespace brevane::renderer
