#pragma once
// A synthetic game frame driven through the observer wrappers, with the renderer's queue
// running inline and collecting the commands.

#include <memory>
#include <vector>

#include "capture/observer.h"
#include "capture/testing/synthetic_frame.h"
#include "kit/testing/guest_test.h"
#include "renderer/command_queue.h"
#include "renderer/renderer_state.h"

namespace brevane::testing {

inline std::vector<Command>& Queued() {
  static std::vector<Command> queued;
  return queued;
}

// The title's layouts, spelled here.
inline Profile GameLikeProfile() {
  Profile p{};
  p.title = "Test title";
  p.xdk_version = "2.0.5426";
  p.device = {0x0, 0x8, 0x18, 31, 0x30, 0x400, 0x700, 0x1700, 0x2700};
  const RegisterBlock blocks[8] = {{0x2800, 0x2000, 16}, {0x284C, 0x2100, 21}, {0x28A0, 0x2180, 5},
                                   {0x28B4, 0x2200, 12}, {0x28E4, 0x2280, 21}, {0x2938, 0x2300, 38},
                                   {0x29D0, 0x2380, 8},  {0, 0, 0}};
  for (int i = 0; i < 8; ++i) p.register_blocks[i] = blocks[i];
  p.fields = {0x2A1C, 0x2A10, 0x2A3C, 0x2DA4, 0x300C, 0x3010, 0x3020, 0x3024,
              0x3078, 0x30E0, 0x310C, 0x3110, 0x311C, 0x3144, 0x3148, -1};
  p.objects = {0x1C, 0x18, 0x1C, 0x24, 18, 14, 3, 15, 0x18, 0x1C};
  p.scene_resolve = 0x824583EC;
  return p;
}

class CaptureLayerTest : public kit::testing::GuestTest {
 protected:
  CaptureLayerTest() : frame(ctx, base) {
    static const bool started = GlobalCommandQueue().Start(false, [](Command* c) { Queued().push_back(*c); }, nullptr);
    (void)started;
    Queued().clear();
    renderer::profile = &profile;
    renderer::active = true;
  }
  ~CaptureLayerTest() override {
    InstallConsumers(false, false, false, nullptr);
    renderer::active = false;
    renderer::profile = nullptr;
  }
  void RendererOn() { InstallConsumers(false, false, true, std::make_unique<StateTracker>(profile)); }
  std::vector<CommandCode> Codes() const {
    std::vector<CommandCode> codes;
    for (const Command& c : Queued()) codes.push_back(c.code);
    return codes;
  }

  // Lives as long as the process: trackers installed by earlier tests keep referring to it.
  static inline const Profile profile = GameLikeProfile();
  SyntheticFrame frame;
};

}  // namespace brevane::testing
