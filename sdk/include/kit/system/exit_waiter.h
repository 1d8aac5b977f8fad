#pragma once
// The host thread that waits for the game's main guest thread to end and then ends the program.

#include <functional>
#include <thread>

#include "kit/system/xthread.h"

namespace kit::system {

struct ExitWaiterHooks {
  // Runs on the waiter's thread once the guest thread has ended.
  std::function<void(XThread& thread)> on_guest_thread_exit;
  // True once the window is closing: the program is ending another way and no quit is posted.
  std::function<bool()> closing;
  // Posts the quit to the UI thread.
  std::function<void()> post_quit;
};

// Starts the waiter with the thread reference. After the guest thread ends it calls
// on_guest_thread_exit, logs "Execution complete" (category "core"), posts the quit unless
// closing, and releases the reference.
std::thread StartExitWaiter(object_ref<XThread> thread, ExitWaiterHooks hooks);

}  // namespace kit::system
