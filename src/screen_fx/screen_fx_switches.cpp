#include "screen_fx/screen_fx_switches.h"

#include <atomic>

#include "kit/cvar.h"
#include "patch_support/patch_support.h"

namespace veskara {
namespace {

bool fx_bloom = true;
bool fx_depth_of_field = true;
bool fx_color = true;
bool fx_heat_haze = true;
bool fx_radial_blur = true;
bool fx_motion_blur = true;

const kit::cvar::FlagRegistrar fx_flags[] = {
    kit::cvar::FlagRegistrar(kit::cvar::BoolFlag(
        "veskara_fx_bloom", kPatchFlagCategory,
        "Screen effects: the bloom, the glow around lights and bright surfaces; false = off", fx_bloom)),
    kit::cvar::FlagRegistrar(kit::cvar::BoolFlag(
        "veskara_fx_depth_of_field", kPatchFlagCategory,
        "Screen effects: the depth of field, what is far from the focus blurred; false = off",
        fx_depth_of_field)),
    kit::cvar::FlagRegistrar(kit::cvar::BoolFlag(
        "veskara_fx_color", kPatchFlagCategory,
        "Screen effects: the color adjustment each place sets (saturation, contrast, hue, "
        "temperature); false = off",
        fx_color)),
    kit::cvar::FlagRegistrar(kit::cvar::BoolFlag(
        "veskara_fx_heat_haze", kPatchFlagCategory,
        "Screen effects: the heat haze, the image shimmering as through hot air; false = off",
        fx_heat_haze)),
    kit::cvar::FlagRegistrar(kit::cvar::BoolFlag(
        "veskara_fx_radial_blur", kPatchFlagCategory,
        "Screen effects: the radial blur, outward from the center of the image; false = off",
        fx_radial_blur)),
    kit::cvar::FlagRegistrar(kit::cvar::BoolFlag(
        "veskara_fx_motion_blur", kPatchFlagCategory,
        "Screen effects: the motion blur of the camera's fast moves; false = off", fx_motion_blur)),
};

// The pass's mask bits of the effects that can be switched off.
constexpr uint32_t kDepthOfField = 0x01;
constexpr uint32_t kHeatHaze = 0x08;
constexpr uint32_t kRadialBlur = 0x10;
constexpr uint32_t kMotionBlur = 0x20;

std::atomic<uint32_t> last_off_mask{0};
std::atomic<bool> bloom_logged{false};

}  // namespace
}  // namespace veskara

using namespace veskara;

extern "C" void VeskaraScreenFxHook(kit::PPCRegister* mask) {
  const uint32_t off = (fx_depth_of_field ? 0 : kDepthOfField) | (fx_heat_haze ? 0 : kHeatHaze) |
                       (fx_radial_blur ? 0 : kRadialBlur) | (fx_motion_blur ? 0 : kMotionBlur);
  if (off == 0) return;
  if (last_off_mask.exchange(off) != off)
    PatchLog(spdlog::level::info, "[screen fx] effects turned off: flags 0x{:02X} (veskara_fx_*)", off);
  mask->u32 &= ~off;
}

extern "C" void VeskaraBloomColorHook(kit::PPCRegister* first, kit::PPCRegister* second) {
  if (fx_bloom) return;
  if (FirstTime(bloom_logged)) PatchLog(spdlog::level::info, "[screen fx] the bloom turned off (veskara_fx_bloom)");
  first->u64 = 0;
  second->u64 = 0;
}

extern "C" void VeskaraFxValueHook(kit::PPCRegister* flag) {
  if (!fx_color) flag->u32 = 0;
}
