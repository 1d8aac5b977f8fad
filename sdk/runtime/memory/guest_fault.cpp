// Ends the program in order when translated code touches guest memory that is not mapped (the
// null page, or a range the runtime protects): a critical log line and a message that name the
// guest address, whether it was read or written, and what was running, in place of a bare
// segmentation fault. Faults elsewhere go on to the handler that was there before.
#include "guest_fault.h"

#include <dlfcn.h>
#include <signal.h>
#include <ucontext.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "kit/fatal.h"
#include "kit/kernel/thread_identity.h"
#include "kit/memory.h"
#include "kit/thread.h"

namespace kit::memory {
namespace {

struct sigaction g_previous_segv {};
struct sigaction g_previous_bus {};

// The guest address of a host address inside the current space, when it is one.
bool GuestAddressOf(const uint8_t* host, uint32_t& guest) {
  const uint8_t* base = Base();
  if (!base || host < base || host >= base + GuestSpace::ReservedSize()) return false;
  uint64_t offset = static_cast<uint64_t>(host - base);
  // Addresses of the physical-memory view lie one page further up in the host space.
  if (offset >= uint64_t(kPhysicalViewStart) + kPhysicalViewHostOffset) offset -= kPhysicalViewHostOffset;
  guest = static_cast<uint32_t>(offset);
  return true;
}

// The host function that ran, by name where the program exports it, else as module and offset.
std::string RunningFunction(const void* pc) {
  Dl_info info{};
  if (!pc || !dladdr(pc, &info)) return fmt::format("{}", pc);
  if (info.dli_sname) return info.dli_sname;
  const char* module = info.dli_fname ? info.dli_fname : "?";
  return fmt::format("{}+0x{:x}", module, static_cast<const uint8_t*>(pc) - static_cast<const uint8_t*>(info.dli_fbase));
}

void OnFault(int signal, siginfo_t* info, void* context) {
  uint32_t guest = 0;
  if (!GuestAddressOf(static_cast<const uint8_t*>(info->si_addr), guest)) {
    // Not guest memory: the earlier handler (or the default) handles it when the access repeats.
    sigaction(signal, signal == SIGBUS ? &g_previous_bus : &g_previous_segv, nullptr);
    return;
  }
  const auto* uc = static_cast<const ucontext_t*>(context);
  const void* pc = reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
  const bool write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;  // the page fault's write bit
  std::string guest_state;
  if (const PPCContext* ctx = thread::CurrentContext()) {
    guest_state = fmt::format(", guest thread {:08X}, link register {:08X}, stack {:08X}",
                              kernel::CurrentThreadIdentity(), static_cast<uint32_t>(ctx->lr),
                              static_cast<uint32_t>(ctx->r1.u64));
  }
  Fatal(fmt::format("Guest memory fault: {} guest address {:08X}, which is not mapped, in {}{}",
                    write ? "write to" : "read of", guest, RunningFunction(pc), guest_state));
}

}  // namespace

void InstallGuestFaultHandler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &g_previous_segv);
    sigaction(SIGBUS, &action, &g_previous_bus);
    return true;
  }();
  (void)installed;
}

}  // namespace kit::memory
