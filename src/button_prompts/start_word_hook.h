#pragma once
// The word START in two game texts, replaced by the prompt style's word (OPTIONS, MENU, a key):
// the game's text lookup hands the found record to this hook, which may hand back a copy.

#include "kit/ppc/context.h"

// `record` (r3): the text record the lookup found, 0 for none; replaced by the copy's address.
// `id`: the text id the lookup was called with.
extern "C" void VeskaraStartWordHook(kit::PPCRegister* record, kit::PPCRegister* id);
