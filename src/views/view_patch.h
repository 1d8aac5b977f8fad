#pragma once
// The view patch: tells the renderer, view by view, whether a view keeps its 16:9 layout (2D
// views and the journal's book) or fills the output, and hands it each 3D view's matrix.

#include "kit/ppc/context.h"

// In the view begin, before the view's matrix is uploaded: r5 holds the matrix's address.
extern "C" void VeskaraViewHook(kit::PPCRegister* matrix_address);
// In the frame render, after the views' geometry.
extern "C" void VeskaraViewEndHook();

namespace veskara {
// True while the view begun last is a 2D view with equal horizontal and vertical scale.
bool IsTwoDView();
}  // namespace veskara
