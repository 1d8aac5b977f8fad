#include "title_profile/title_profile.h"

#include "level_packages/level_packages.h"

#include <cstring>
#include <mutex>

namespace veskara {
namespace {

constexpr brevane::CallEntry kCallEntries[] = {{{1, 38, 8, 0}}};

}  // namespace

void InitTitleProfile(brevane::Profile& p) {
  std::memset(&p, 0, sizeof(p));
  p.title = "Veskara (5E31A0C4)";
  p.xdk_version = "2.0.5426";
  p.device = {0x0, 0x8, 0x18, 31, 0x30, 0x400, 0x700, 0x1700, 0x2700};
  const brevane::RegisterBlock blocks[8] = {{0x2800, 0x2000, 16}, {0x284C, 0x2100, 21},
                                            {0x28A0, 0x2180, 5},  {0x28B4, 0x2200, 12},
                                            {0x28E4, 0x2280, 21}, {0x2938, 0x2300, 38},
                                            {0x29D0, 0x2380, 8},  {0, 0, 0}};
  std::memcpy(p.register_blocks, blocks, sizeof(blocks));
  p.fields = {0x2A1C, 0x2A10, 0x2A3C, 0x2DA4, 0x300C, 0x3010, 0x3020, 0x3024,
              0x3078, 0x30E0, 0x310C, 0x3110, 0x311C, 0x3144, 0x3148, -1};
  p.objects = {0x1C, 0x18, 0x1C, 0x24, 18, 14, 3, 15, 0x18, 0x1C};
  p.output_width = 1280;
  p.output_height = 720;
  p.scene_resolve = 0x824583EC;
  p.hooks_mark_3d_views = 1;
  p.upscale_resolve_caller = 0x823FA2A4;
  p.hooks_widen_cameras = 1;
  p.reduced_copies_at_game_resolution = 1;
  p.keep_float_resolve_alpha = 1;
  p.call_entries = kCallEntries;
  p.call_entry_count = 1;
  p.title_id = 0x5E31A0C4;
  p.read_packaged_shaders = &ReadPackagedShaders;
}

const brevane::Profile& GetTitleProfile() {
  static brevane::Profile profile;
  static std::once_flag filled;
  std::call_once(filled, [] { InitTitleProfile(profile); });
  return profile;
}

}  // namespace veskara
