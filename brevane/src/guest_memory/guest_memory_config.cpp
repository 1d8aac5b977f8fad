// The guest memory mirror's settings.

#include "kit/cvar.h"
#include "guest_memory.h"

namespace brevane::config {
namespace {

constexpr char kCategory[] = "Brevane";

bool unwatch_rewritten_value = true;
bool map_guest_memory_value = true;
bool compare_unwatched_value = true;

const kit::cvar::FlagRegistrar unwatch_rewritten_flag(kit::cvar::BoolFlag("brevane_unwatch_rewritten", kCategory,
    "Guest memory pages the game rewrites every frame are compared by hash at each use instead of being watched for writes (D97)",
    unwatch_rewritten_value));
const kit::cvar::FlagRegistrar map_guest_memory_flag(kit::cvar::BoolFlag("brevane_map_guest_memory", kCategory,
    "Every guest memory page read once on a thread of its own when the draw path starts, so that the renderer's copies of new data (a screen's textures) do not map each page as they read it (D108)",
    map_guest_memory_value));
const kit::cvar::FlagRegistrar compare_unwatched_flag(kit::cvar::BoolFlag("brevane_compare_unwatched", kCategory,
    "Pages left unwatched (D97) are compared with a copy of what the mirror holds, kept on the CPU, instead of by hash (D110)",
    compare_unwatched_value));

}  // namespace

bool* UnwatchRewritten() { return &unwatch_rewritten_value; }
bool* MapGuestMemory() { return &map_guest_memory_value; }
bool* CompareUnwatched() { return &compare_unwatched_value; }

}  // namespace brevane::config
