#pragma once
// The aspect patch: 3D views fill an output of any shape instead of being stretched from 16:9.

// In the projection set-up: `height` (f1) and `width` hold the projection's vertical and
// horizontal terms.
extern "C" void VeskaraAspectHook(double* height, double* width);
// In the camera projection, before the view's rectangle fractions become pixels: (f11, f12) are
// the horizontal pair, (f9, f10) the vertical one.
extern "C" void VeskaraAspectFlagsHook(double* f9, double* f10, double* f11, double* f12);
