#pragma once
// Intro skip: with veskara_skip_intro on, the logo videos at start-up are made skippable and
// skipped, so the language menu and the title screen come at once.

#include "kit/ppc/context.h"

// In the intro state: `value` (r11) holds the state's skip flag (byte 18), `object` the state.
extern "C" void VeskaraIntroSkippableHook(kit::PPCRegister* value, kit::PPCRegister* object);
// In the movie and music sequence's update: `value` holds its skip decision, `object` the
// sequence.
extern "C" void VeskaraIntroSkipCheckHook(kit::PPCRegister* value, kit::PPCRegister* object);
