// Leak checking for programs that open windows or use Vulkan (sanitizer builds only): the system's
// graphics, desktop and Vulkan libraries (the driver and the validation layer) keep some
// allocations until the process ends. They are kept loaded (so that
// their frames can be named) and their allocations are left out of the leak report; our own code
// is not.

#include <dlfcn.h>

#include <initializer_list>

namespace {

struct KeepGraphicsLibrariesLoaded {
  KeepGraphicsLibrariesLoaded() {
    for (const char* name : {"libGL.so.1", "libGLX.so.0", "libGLX_mesa.so.0", "libLLVM-15.so.1",
                             "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                             "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so", "libdbus-1.so.3",
                             "libX11.so.6", "libvulkan.so.1", "libvulkan_lvp.so",
                             "libVkLayer_khronos_validation.so"}) {
      dlopen(name, RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE);
    }
  }
} keep_graphics_libraries_loaded;

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGL.so\n"
         "leak:libGLX\n"
         "leak:libGLdispatch\n"
         "leak:swrast_dri.so\n"
         "leak:libLLVM\n"
         "leak:libdbus-1.so\n"
         "leak:libX11.so\n"
         "leak:libSDL2\n"
         "leak:libvulkan_lvp.so\n"
         "leak:libVkLayer_khronos_validation.so\n";
}
