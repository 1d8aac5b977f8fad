// The renderer's configuration variables.

#include "renderer_config.h"

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "kit/cvar.h"

namespace brevane::config {
namespace {

constexpr char kCategory[] = "Brevane";

// Doubles: the C library's decimal conversion (leading blanks allowed) must use the whole text.
kit::cvar::FlagEntry DoubleFlag(std::string name, std::string description, double& storage) {
  kit::cvar::FlagEntry entry;
  entry.name = std::move(name);
  entry.type = kit::cvar::ValueType::kDouble;
  entry.category = kCategory;
  entry.description = std::move(description);
  entry.setter = [&storage](std::string_view text) {
    const std::string copy(text);
    if (copy.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str() || *end != '\0') return false;
    storage = value;
    return true;
  };
  entry.getter = [&storage] { return fmt::format("{:f}", storage); };
  entry.default_value = fmt::format("{:f}", storage);
  return entry;
}

bool brevane_value = false;
std::string& AntialiasingStorage() {
  static std::string value = "smaa";
  return value;
}
bool brevane_object_motion_value = true;
bool brevane_camera_vote_value = false;
std::string& ViewsStorage() {
  static std::string value = "";
  return value;
}
bool brevane_frame_generation_value = false;
bool brevane_pipeline_storage_value = true;
bool brevane_wait_offscreen_pipelines_value = true;
bool brevane_skip_steady_passes_value = true;
bool brevane_fill_screen_value = true;
double brevane_aspect_value = 0;
bool brevane_thread_value = true;
bool brevane_present_with_swaps_value = false;
std::string& ScalingStorage() {
  static std::string value = "bilinear";
  return value;
}
double brevane_sharpness_value = -1;
double brevane_resolution_scale_value = 0;
double brevane_shadow_scale_value = 0;
bool brevane_unscaled_screen_fractions_value = true;
bool brevane_float_7e3_full_alpha_value = true;
int32_t brevane_resolved_memory_mb_value = 384;
int32_t brevane_upload_ahead_value = 256;

const kit::cvar::FlagRegistrar brevane_flag(kit::cvar::BoolFlag("brevane", kCategory,
    "Draw the game with Brevane instead of the SDK's Xenos emulation (read at startup). Off in the library; a game that is ready turns it on in its own configuration (VESKARA: D56). If it cannot start, the Xenos path draws",
    brevane_value));
const kit::cvar::FlagRegistrar brevane_antialiasing_flag(kit::cvar::TextFlag("brevane_antialiasing", kCategory,
    "Antialiasing (read at startup): smaa or fxaa on the finished scene, before the HUD (needs the game's profile to name the scene's resolve); dlaa, NVIDIA DLSS at the render resolution before the game's post-processing (needs the game's hooks to mark its views; SMAA where DLSS is not available); or off. Experimental, not finished (D53): dlss_quality, dlss_balanced, dlss_performance or dlss_ultra_performance, the 3D view drawn at a lower resolution and upscaled by DLSS; fsr_native, AMD FSR 3.1 at the render resolution, and fsr_quality, fsr_balanced, fsr_performance or fsr_ultra_performance, upscaled by FSR 3.1 (D116)",
    AntialiasingStorage));
const kit::cvar::FlagRegistrar brevane_object_motion_flag(kit::cvar::BoolFlag("brevane_object_motion", kCategory,
    "DLSS (DLAA and the DLSS modes): motion vectors of their own for the objects that move on their own, characters and animated props (read at startup); false: the camera's motion only",
    brevane_object_motion_value));
const kit::cvar::FlagRegistrar brevane_camera_vote_flag(kit::cvar::BoolFlag("brevane_camera_vote", kCategory,
    "DLSS and FSR 3.1: the camera's motion found by a vote of the main view's draws (their world-view-projection this frame and the last, D118) instead of the matrix the game's view hook gives (read at startup); the log compares the two where the game has the hook",
    brevane_camera_vote_value));
const kit::cvar::FlagRegistrar brevane_views_flag(kit::cvar::TextFlag("brevane_views", kCategory,
    "DLSS and FSR 3.1: where the main 3D view starts and ends (read at startup): hooks (the game's BeginView / EndViewGeometry, D47), auto (found from the draws, up to the profile's upscale_resolve_caller, with the camera vote: D119), or empty for the profile's choice",
    ViewsStorage));
const kit::cvar::FlagRegistrar brevane_frame_generation_flag(kit::cvar::BoolFlag("brevane_frame_generation", kCategory,
    "AMD FSR 3.1 frame generation (read at startup, D123): a frame between each two of the game's, presented before the game's. Needs DLSS or FSR 3.1 (their 3D view and motion vectors) and a game running at half the display's refresh rate; with V-Sync the two are shown a refresh apart",
    brevane_frame_generation_value));
const kit::cvar::FlagRegistrar brevane_pipeline_storage_flag(kit::cvar::BoolFlag("brevane_pipeline_storage", kCategory,
    "Keep the shaders and pipelines used between runs, and prepare them at startup (read at startup)",
    brevane_pipeline_storage_value));
const kit::cvar::FlagRegistrar brevane_wait_offscreen_pipelines_flag(kit::cvar::BoolFlag("brevane_wait_offscreen_pipelines", kCategory,
    "A draw into a target not of the game's output size (post-processing, masks, shadows) waits for its shaders and pipeline instead of being skipped (D101); false: skipped, as the scene's draws",
    brevane_wait_offscreen_pipelines_value));
const kit::cvar::FlagRegistrar brevane_skip_steady_passes_flag(kit::cvar::BoolFlag("brevane_skip_steady_passes", kCategory,
    "A pass the game draws frame after frame does not wait for its pipelines as other offscreen draws do: skipped until they are ready, it mends itself, and a slow pipeline does not stop the game (D126); false: every offscreen draw waits",
    brevane_skip_steady_passes_value));
const kit::cvar::FlagRegistrar brevane_fill_screen_flag(kit::cvar::BoolFlag("brevane_fill_screen", kCategory,
    "Fill an output that is not 16:9, with a render scale per axis, when the game's hooks widen its cameras (read at startup); false: the 16:9 image with bars",
    brevane_fill_screen_value));
const kit::cvar::FlagRegistrar brevane_aspect_flag(DoubleFlag("brevane_aspect",
    "With brevane_fill_screen, the image's aspect ratio (read at startup, D104): 0 = the output's, which it fills; another (2.3889 for 21:9, 3.5556 for 32:9) renders the game at that ratio, with bars where the output is narrower or wider",
    brevane_aspect_value));
const kit::cvar::FlagRegistrar brevane_thread_flag(kit::cvar::BoolFlag("brevane_thread", kCategory,
    "Run the renderer on a thread of its own (read at startup, D71): the game's render thread only captures what each D3D call needs, and the renderer's thread draws, through DiligentCore and the driver. Off: all of it on the game's render thread, inside its D3D calls",
    brevane_thread_value));
const kit::cvar::FlagRegistrar brevane_present_with_swaps_flag(kit::cvar::BoolFlag("brevane_present_with_swaps", kCategory,
    "Show each frame when the command processor executes the game's swap for it, as the SDK's presenters do, instead of when the game calls Present (read at startup, D86): the game's CPU runs a frame ahead, and its delays (Tirrow's Bink videos) then do not reach the screen. Needs the renderer's own thread (brevane_thread)",
    brevane_present_with_swaps_value));
const kit::cvar::FlagRegistrar brevane_scaling_flag(kit::cvar::TextFlag("brevane_scaling", kCategory,
    "How the image is scaled into the window when the internal resolution is lower (read at startup, D115): bilinear; fsr, AMD FidelityFX Super Resolution 1; nis, NVIDIA Image Scaling",
    ScalingStorage));
const kit::cvar::FlagRegistrar brevane_sharpness_flag(DoubleFlag("brevane_sharpness",
    "Sharpening when presenting, 0 to 1 (read at startup, D115): with bilinear AMD CAS, with fsr FSR 1's RCAS, with nis NIS's own; 0 none; negative, the filter's default (bilinear none, fsr RCAS at 0.2 stops, nis 0.5)",
    brevane_sharpness_value));
const kit::cvar::FlagRegistrar brevane_resolution_scale_flag(DoubleFlag("brevane_resolution_scale",
    "Render scale, host pixels per guest pixel (read at startup). 0: from the screen, the largest at which the game's image fits the monitor or the window (at least 1)",
    brevane_resolution_scale_value));
const kit::cvar::FlagRegistrar brevane_shadow_scale_flag(DoubleFlag("brevane_shadow_scale",
    "The shadow maps' scale, host pixels per guest pixel on both axes (read at startup, D92): the depth passes with no color target that are not of the game's output size are drawn at least at this scale (2: twice the game's resolution, 4: four times). 0, or below the render scale: the render scale, as everything else",
    brevane_shadow_scale_value));
const kit::cvar::FlagRegistrar brevane_unscaled_screen_fractions_flag(kit::cvar::BoolFlag("brevane_unscaled_screen_fractions", kCategory,
    "For a game whose profile asks for it (read at startup, D127): the reduced copies of the screen its post-processing works on (the output size divided by a whole number, as 640x360 and 320x180) are drawn at the game's resolution, as on the console, so that its bloom and blurs show no lattice; false: at the render scale, as everything else",
    brevane_unscaled_screen_fractions_value));
const kit::cvar::FlagRegistrar brevane_float_7e3_full_alpha_flag(kit::cvar::BoolFlag("brevane_float_7e3_full_alpha", kCategory,
    "For a game whose profile asks for it (read at startup, D137): a resolve of a 2_10_10_10_FLOAT render target keeps its alpha at the host's precision, clamped to 0-1; false: rounded to the format's 2 bits, as the console's EDRAM stores it",
    brevane_float_7e3_full_alpha_value));
const kit::cvar::FlagRegistrar brevane_resolved_memory_mb_flag(kit::cvar::Int32Flag("brevane_resolved_memory_mb", kCategory,
    "Resolved textures unused for a minute that still hold the game's resolve are kept while all the resolved textures take at most this many MB, as the console's memory keeps a resolve until something writes there; above it the least recently used are freed (D96). 0: freed after a minute unused, as before D96",
    brevane_resolved_memory_mb_value));
const kit::cvar::FlagRegistrar brevane_upload_ahead_flag(kit::cvar::Int32Flag("brevane_upload_ahead", kCategory,
    "Uploads ahead (D98): the vertex and index data of up to this many draws queued behind a draw are uploaded with its own, up to the frame's end, so that their copies end the render pass once; 0: each draw uploads its own",
    brevane_upload_ahead_value));

}  // namespace

bool* Enabled() { return &brevane_value; }
std::string* Antialiasing() { return &AntialiasingStorage(); }
bool* ObjectMotion() { return &brevane_object_motion_value; }
bool* CameraVote() { return &brevane_camera_vote_value; }
std::string* Views() { return &ViewsStorage(); }
bool* FrameGeneration() { return &brevane_frame_generation_value; }
bool* PipelineStorage() { return &brevane_pipeline_storage_value; }
bool* WaitOffscreenPipelines() { return &brevane_wait_offscreen_pipelines_value; }
bool* SkipSteadyPasses() { return &brevane_skip_steady_passes_value; }
bool* FillScreen() { return &brevane_fill_screen_value; }
double* Aspect() { return &brevane_aspect_value; }
bool* Thread() { return &brevane_thread_value; }
bool* PresentWithSwaps() { return &brevane_present_with_swaps_value; }
std::string* Scaling() { return &ScalingStorage(); }
double* Sharpness() { return &brevane_sharpness_value; }
double* ResolutionScale() { return &brevane_resolution_scale_value; }
double* ShadowScale() { return &brevane_shadow_scale_value; }
bool* UnscaledScreenFractions() { return &brevane_unscaled_screen_fractions_value; }
bool* Float7e3FullAlpha() { return &brevane_float_7e3_full_alpha_value; }
int32_t* ResolvedMemoryMb() { return &brevane_resolved_memory_mb_value; }
int32_t* UploadAhead() { return &brevane_upload_ahead_value; }

uint64_t ResolvedMemoryBudgetBytes() {
  return uint64_t(*ResolvedMemoryMb() > 0 ? *ResolvedMemoryMb() : 0) << 20;
}

void LinkRendererConfig() {}

}  // namespace brevane::config
