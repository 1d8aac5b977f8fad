#include "intro/intro_skip.h"

#include <atomic>

#include "kit/cvar.h"
#include "kit/ppc/guest.h"
#include "patch_support/patch_support.h"

namespace veskara {
namespace {

bool skip_intro = false;
const kit::cvar::FlagRegistrar skip_intro_flag(kit::cvar::BoolFlag(
    "veskara_skip_intro", kPatchFlagCategory,
    "Skip the intro videos (the logos) at startup: the language menu and the title screen come "
    "at once",
    skip_intro));

std::atomic<bool> skip_logged{false};

// The intro state: non-zero when the intro may be skipped.
constexpr uint32_t kIntroSkippable = 17;
// The sequence's current entry, and the entries of the intro videos.
constexpr uint32_t kSequenceEntry = 520;
constexpr uint32_t kIntroVideo1 = 0xEB000001;
constexpr uint32_t kIntroVideo2 = 0xEB000002;

}  // namespace
}  // namespace veskara

using namespace veskara;

extern "C" void VeskaraIntroSkippableHook(kit::PPCRegister* value, kit::PPCRegister* object) {
  if (!skip_intro || value->u32 != 0) return;
  uint8_t* base = PatchGuestBase();
  if (object->u32 == 0 || base == nullptr) return;
  if (kit::LoadU8(base, object->u32 + kIntroSkippable) == 0) return;
  if (FirstTime(skip_logged)) PatchLog(spdlog::level::info, "[intro] the intro videos skipped (veskara_skip_intro)");
  value->u32 = 1;
}

extern "C" void VeskaraIntroSkipCheckHook(kit::PPCRegister* value, kit::PPCRegister* object) {
  uint8_t* base = PatchGuestBase();
  if (!skip_intro || object->u32 == 0 || base == nullptr) return;
  const uint32_t entry = kit::LoadU32(base, object->u32 + kSequenceEntry);
  if (entry == kIntroVideo1 || entry == kIntroVideo2) value->u32 = 1;
}
