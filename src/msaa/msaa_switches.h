#pragma once
// Multisampling switches: the game's surfaces lose their multisampling, and its scene its
// tiling, whenever the renderer draws or veskara_no_msaa is on.

#include "kit/ppc/context.h"

// Before a surface is created: r6 holds its multisample type.
extern "C" void VeskaraMsaaHook(kit::PPCRegister* type);
// Where the scene's tile count was computed: r3 holds it.
extern "C" void VeskaraTileCountHook(kit::PPCRegister* count);
// After the game read its multisample setting: r3 holds it.
extern "C" void VeskaraMsaaValueHook(kit::PPCRegister* value);
