#pragma once
// The renderer's entry points that start-up calls.

#include <string>

namespace brevane {

// True when one of the renderer's tool modes (pipeline list, pipeline preparation) is asked for.
bool ToolModeRequested();
// The renderer's fixed version line.
std::string VersionText();

}  // namespace brevane
