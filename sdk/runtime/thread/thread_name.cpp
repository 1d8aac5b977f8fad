// Host thread names.

#include <pthread.h>

#include <cstring>

#include "kit/thread.h"

namespace kit::thread {

void set_current_thread_name(const char* name) {
  if (!name) return;
  char truncated[16] = {};
  std::strncpy(truncated, name, sizeof(truncated) - 1);
  pthread_setname_np(pthread_self(), truncated);
}

}  // namespace kit::thread
