#pragma once
// The blitter's shaders, compiled from shaders/ at build time.

#include "shaders/blit_color_frag.h"
#include "shaders/blit_depth_frag.h"
#include "shaders/blit_depth_scaled_frag.h"
#include "shaders/blit_depth_stencil_packed_frag.h"
#include "shaders/blit_depth_to_depth_frag.h"
#include "shaders/blit_packed_to_depth_frag.h"
#include "shaders/blit_scaled_frag.h"
#include "shaders/blit_vert.h"
#include "shaders/fill_color_frag.h"
#include "shaders/fill_depth_stencil_frag.h"
