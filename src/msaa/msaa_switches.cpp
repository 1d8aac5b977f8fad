#include "msaa/msaa_switches.h"

#include <atomic>

#include "kit/cvar.h"
#include "patch_support/patch_support.h"
#include "patch_support/renderer_link.h"

namespace veskara {
namespace {

bool no_msaa = false;
const kit::cvar::FlagRegistrar no_msaa_flag(kit::cvar::BoolFlag(
    "veskara_no_msaa", kPatchFlagCategory,
    "Create the game's render surfaces without multisampling (no 2x MSAA edge antialiasing; less "
    "GPU work at high render scales). Always on with Brevane",
    no_msaa));

std::atomic<uint32_t> surface_messages{0};
std::atomic<bool> tiles_logged{false};
constexpr uint32_t kLoggedSurfaces = 8;

// Why multisampling goes, or null when it stays.
const char* Reason() {
  if (Renderer().is_active()) return "Brevane";
  if (no_msaa) return "veskara_no_msaa";
  return nullptr;
}

}  // namespace

}  // namespace veskara

using namespace veskara;

extern "C" void VeskaraMsaaHook(kit::PPCRegister* type) {
  const char* reason = Reason();
  if (reason == nullptr || type->u32 == 0) return;
  if (surface_messages.fetch_add(1) < kLoggedSurfaces)
    PatchLog(spdlog::level::info, "[msaa] surface multisample type {} -> 0 ({})", type->u32, reason);
  type->u32 = 0;
}

extern "C" void VeskaraTileCountHook(kit::PPCRegister* count) {
  const char* reason = Reason();
  if (reason == nullptr || count->u32 <= 1) return;
  if (FirstTime(tiles_logged)) PatchLog(spdlog::level::info, "[msaa] scene tiles {} -> 1 ({})", count->u32, reason);
  count->u32 = 1;
}

extern "C" void VeskaraMsaaValueHook(kit::PPCRegister* value) {
  if (Reason() != nullptr) value->u32 = 0;
}
