#pragma once
// The quit prompt is offered only on the title screen: two hooks in the menu framework follow
// which menu item is current and which one the title screen registered.

#include "kit/ppc/context.h"

// A menu item (r3) received with an id (r5); returns the item. Registers the condition first.
extern "C" uint32_t VeskaraQuitPromptScreenHook(kit::PPCRegister* item, kit::PPCRegister* id);
// The value a menu screen is about to store as its current item.
extern "C" void VeskaraQuitPromptStateHook(kit::PPCRegister* value);
