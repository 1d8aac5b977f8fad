#include "launch/title_exit.h"

#include "kit/kit_runtime.h"
#include "kit/logging.h"

namespace veskara {

void LogTitleExit(const kit::Runtime* runtime) {
  if (!runtime || !runtime->kernel_state()) return;
  auto module = runtime->kernel_state()->GetKernelModule("xam.xex");
  auto* xam = dynamic_cast<kit::system::XamModule*>(module.get());
  if (!xam) return;
  const kit::system::LaunchRequest request = xam->launch_request();
  KIT_LOG_CORE(spdlog::level::info, "[veskara] Title exited. launch_path='{}' flags=0x{:X} launch_data={} bytes",
               request.launch_path, request.flags, request.data.size());
}

}  // namespace veskara
