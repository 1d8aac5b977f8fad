#pragma once
// The kernel's debug output: lines the game prints for a debugger go to the log category
// "kernel" at debug level.

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/ppc/context.h"
#include "kit/ppc/guest.h"

namespace kit::kernel {

void DebugOutput(std::string_view text);

// Formats a guest printf format string with arguments from a guest va_list, with the guest
// printf engine (kit/guest_format.h); from a conversion the engine refuses on, the rest of the
// format is printed as it stands.
std::string FormatGuestText(const uint8_t* base, uint32_t format, GuestVaList& arguments);

// (format, arguments...) -> status: formats the text and writes it to the debug output.
void DbgPrint(PPCContext& ctx, uint8_t* base);

}  // namespace kit::kernel
