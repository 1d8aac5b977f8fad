#pragma once
// The renderer's settings: configuration variables of the category "Brevane", registered during
// static initialisation so that the configuration files and the command line can set them.
// Each accessor returns the address of the setting's storage.

#include <cstdint>
#include <string>

namespace brevane::config {

bool* Enabled();                       // brevane
std::string* Antialiasing();           // brevane_antialiasing
bool* ObjectMotion();                  // brevane_object_motion
bool* CameraVote();                    // brevane_camera_vote
std::string* Views();                  // brevane_views
bool* FrameGeneration();               // brevane_frame_generation
bool* PipelineStorage();               // brevane_pipeline_storage
bool* WaitOffscreenPipelines();        // brevane_wait_offscreen_pipelines
bool* SkipSteadyPasses();              // brevane_skip_steady_passes
bool* FillScreen();                    // brevane_fill_screen
double* Aspect();                      // brevane_aspect
bool* Thread();                        // brevane_thread
bool* PresentWithSwaps();              // brevane_present_with_swaps
std::string* Scaling();                // brevane_scaling
double* Sharpness();                   // brevane_sharpness
double* ResolutionScale();             // brevane_resolution_scale
double* ShadowScale();                 // brevane_shadow_scale
bool* UnscaledScreenFractions();       // brevane_unscaled_screen_fractions
bool* Float7e3FullAlpha();             // brevane_float_7e3_full_alpha
int32_t* ResolvedMemoryMb();           // brevane_resolved_memory_mb
int32_t* UploadAhead();                // brevane_upload_ahead

// The resolved-texture budget in bytes: max(0, brevane_resolved_memory_mb) MB.
uint64_t ResolvedMemoryBudgetBytes();

// Keeps this file's registrations linked into programs that use the renderer's settings.
void LinkRendererConfig();

}  // namespace brevane::config
