// What start-up needs of the renderer library until it lands: its switch, its tool-mode
// variables and its version line.
#include <string>

#include "kit/cvar.h"
#include "startup/renderer_entry_points.h"

namespace brevane {
namespace {

bool draw_with_brevane = true;
std::string& MakePipelineList() { static std::string v; return v; }
std::string& PreparePipelines() { static std::string v; return v; }

const kit::cvar::FlagRegistrar brevane_flag(kit::cvar::BoolFlag(
    "brevane", "Brevane", "Draw the game with Brevane, the native renderer on Vulkan (read at startup)",
    draw_with_brevane));
const kit::cvar::FlagRegistrar make_list_flag(kit::cvar::TextFlag(
    "brevane_make_pipeline_list", "Brevane",
    "Gather the stored pipelines into this pipeline list file and quit (read at startup)", MakePipelineList));
const kit::cvar::FlagRegistrar prepare_flag(kit::cvar::TextFlag(
    "brevane_prepare_pipelines", "Brevane", "Prepare the pipelines of this pipeline list and quit (read at startup)",
    PreparePipelines));

}  // namespace

bool ToolModeRequested() { return !MakePipelineList().empty() || !PreparePipelines().empty(); }

std::string VersionText() {
  return "Brevane 0.7 (--brevane draws with Brevane, the Xenos path otherwise; trace and observer)";
}

}  // namespace brevane
