#pragma once
// Screen-effect switches: each of the game's full-screen effects can be turned off.

#include "kit/ppc/context.h"

// In the screen-effects pass: `mask` holds the effects to run.
extern "C" void VeskaraScreenFxHook(kit::PPCRegister* mask);
// In the bloom set-up, before it stores the bloom colour held in r9 and r8.
extern "C" void VeskaraBloomColorHook(kit::PPCRegister* first, kit::PPCRegister* second);
// In the bloom and effect set-ups: r11 holds the flag that turns the colour adjustment on.
extern "C" void VeskaraFxValueHook(kit::PPCRegister* flag);
