#include "kit/system/exit_waiter.h"

#include "kit/logging.h"

namespace kit::system {

std::thread StartExitWaiter(object_ref<XThread> thread, ExitWaiterHooks hooks) {
  return std::thread([thread = std::move(thread), hooks = std::move(hooks)]() mutable {
    thread->Wait(0, 0, 0, nullptr);
    if (hooks.on_guest_thread_exit) hooks.on_guest_thread_exit(*thread);
    if (auto* log = RegisterLogCategory("core")) log->info("Execution complete");
    if (!(hooks.closing && hooks.closing()) && hooks.post_quit) hooks.post_quit();
    thread.reset();
  });
}

}  // namespace kit::system
