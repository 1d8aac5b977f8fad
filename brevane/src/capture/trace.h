#pragma once
// Call tracing: counts the game's observed Direct3D calls per kind and frame, logs a summary
// line every few hundred frames, and on the trace key (or at a configured frame) dumps whole
// frames call by call. Reads the game's objects directly; needs no state tracker.

#include <cstdint>

#include "kit/ppc/context.h"
#include "title_profile/renderer_profile.h"

namespace brevane::trace {

// Stores the profile; true when brevane_trace is on.
bool Initialize(const Profile& profile);
void CountCall(uint8_t kind, const kit::PPCContext& ctx, const uint8_t* base, bool nested, bool other_thread);
void DumpCall(uint8_t kind, const kit::PPCContext& ctx, const uint8_t* base);
void OnFrameEnd(uint32_t frame);
// What the trace key does: dump the next frame(s).
void RequestDump();

}  // namespace brevane::trace
