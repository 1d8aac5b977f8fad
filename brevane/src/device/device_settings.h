#pragma once
// Configuration variables of the renderer's Vulkan device (category "Brevane").

#include <string>

namespace brevane {

// How frames reach the screen; read at every present.
const std::string& PresentModeSetting();
// Draw with dynamic rendering where the device has it; read at start-up.
bool DynamicRenderingSetting();
// "auto", "on" or "off": game pipelines linked from parts; read at start-up.
const std::string& PipelineLibrarySetting();

}  // namespace brevane
