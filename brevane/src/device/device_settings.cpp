#include "device/device_settings.h"

#include "kit/cvar.h"

namespace brevane {
namespace {

std::string& PresentModeStorage() {
  static std::string value;
  return value;
}
std::string& PipelineLibraryStorage() {
  static std::string value = "auto";
  return value;
}
bool dynamic_rendering = true;

const kit::cvar::FlagRegistrar present_mode_flag(kit::cvar::TextFlag(
    "brevane_present_mode", "Brevane",
    "How frames reach the screen (D106, D107): empty = MAILBOX (no tearing, no wait for the display), else "
    "IMMEDIATE (tearing); \"vsync\" = FIFO, each frame shown once, never torn; \"mailbox\" = MAILBOX, else FIFO; "
    "\"immediate\" = IMMEDIATE (tearing, or a variable refresh rate display following the game), else MAILBOX. FIFO "
    "where the driver offers none of them",
    PresentModeStorage));

const kit::cvar::FlagRegistrar dynamic_rendering_flag(
    std::move(kit::cvar::FlagRegistrar(kit::cvar::BoolFlag(
                  "brevane_dynamic_rendering", "Brevane",
                  "Draw with Vulkan's dynamic rendering (VK_KHR_dynamic_rendering, core in 1.3) where the device has "
                  "it, without render pass objects (D130): a pipeline names its targets' formats only, the first step "
                  "to pipelines linked from parts. False: DiligentCore's render passes, as before. Read at startup",
                  dynamic_rendering))
                  .lifecycle(kit::cvar::Lifecycle::kStartup)));

const kit::cvar::FlagRegistrar pipeline_library_flag(
    std::move(kit::cvar::FlagRegistrar(kit::cvar::TextFlag(
                  "brevane_pipeline_library", "Brevane",
                  "Game pipelines linked from parts (Vulkan's graphics pipeline libraries, D132): a draw whose "
                  "pipeline is new gets one linked from parts in microseconds, and the whole pipeline, compiled "
                  "behind it, replaces it. auto = on an NVIDIA GPU (an AMD one lost its device with it in Harnvale "
                  "Recompiled), on, off. Needs dynamic rendering (D130) and the resource signature (D131). Read at "
                  "startup",
                  PipelineLibraryStorage))
                  .lifecycle(kit::cvar::Lifecycle::kStartup)
                  .allowed({"auto", "on", "off"})));

}  // namespace

const std::string& PresentModeSetting() { return PresentModeStorage(); }
bool DynamicRenderingSetting() { return dynamic_rendering; }
const std::string& PipelineLibrarySetting() { return PipelineLibraryStorage(); }

}  // namespace brevane
