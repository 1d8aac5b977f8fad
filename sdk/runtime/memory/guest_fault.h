// The handler that turns a fault in guest memory into an orderly end of the program.
#pragma once

namespace kit::memory {

// Installs it once per process (a guest space does so when it is made).
void InstallGuestFaultHandler();

}  // namespace kit::memory
