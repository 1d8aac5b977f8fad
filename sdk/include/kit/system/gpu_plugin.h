#pragma once
// The GPU plug-in: a shared library beside the executable that provides the graphics system
// (presentation into the window, the immediate drawer, shader storage).
//
// A plug-in exports one C function, kKitGpuPluginEntryName, of type KitGpuPluginEntry: given
// the interface version and the back-end name, it returns a new graphics system or null.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/system/status.h"

namespace kit::ui {
class Presenter;
class GraphicsProvider;
}  // namespace kit::ui

namespace kit::system {

inline constexpr uint32_t kGpuPluginInterfaceVersion = 1;
inline constexpr const char* kKitGpuPluginEntryName = "KitGpuPluginCreate";

class IGraphicsSystem {
 public:
  virtual ~IGraphicsSystem() = default;
  // Prepares presentation on the UI thread. Returns a status.
  virtual uint32_t Setup() = 0;
  // The presenter that shows frames in a window, or null.
  virtual ui::Presenter* presenter() = 0;
  // What creates the drawers that paint over frames, or null.
  virtual ui::GraphicsProvider* provider() = 0;
  // Opens the title's shader storage under cache_root. blocking: load it before returning.
  virtual void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                                       bool blocking) = 0;
  virtual std::string_view backend_name() const = 0;

  // The guest's swaps: issued by the guest and executed by the command processor. False when
  // the plug-in does not count them.
  virtual bool GetSwapCounters(uint64_t* issued, uint64_t* executed) {
    (void)issued;
    (void)executed;
    return false;
  }
  // Whether the plug-in draws the guest's frames itself; a native renderer turns it off and the
  // command buffer then runs for synchronization only. False when the plug-in cannot.
  virtual bool SetHostRendering(bool enabled) {
    (void)enabled;
    return false;
  }
  // Answers to the guest's occlusion queries: the command processor asks the hook for the sample
  // count of the query whose report lies at a guest address (null removes it).
  using OcclusionQueryHook = bool (*)(void* context, uint32_t guest_address, uint64_t* samples);
  virtual bool SetOcclusionQueryHook(OcclusionQueryHook hook, void* context) {
    (void)hook;
    (void)context;
    return false;
  }
  // A gate the command processor passes before it goes on past a point where the guest waits for
  // the GPU (null removes it).
  using SignalGate = void (*)(void* context);
  virtual bool SetSignalGate(SignalGate gate, void* context) {
    (void)gate;
    (void)context;
    return false;
  }
  // Called by the command processor after each guest swap it executed, with the executed count.
  using SwapCallback = void (*)(void* context, uint64_t executed);
  virtual bool SetSwapCallback(SwapCallback callback, void* context) {
    (void)callback;
    (void)context;
    return false;
  }
  // Installs a draw observer that the command processor calls for every draw packet it executes
  // (null removes it). False when the plug-in has none.
  using DrawObserver = void (*)(void* context, const void* draw_info);
  virtual bool SetDrawObserver(DrawObserver observer, void* context) {
    (void)observer;
    (void)context;
    return false;
  }
};

}  // namespace kit::system

extern "C" {
using KitGpuPluginEntry = kit::system::IGraphicsSystem* (*)(uint32_t interface_version,
                                                            const char* backend);
}

namespace kit::system {

// The plug-in library's file names for a plug-in name, in order of preference: release,
// release with debug information, debug.
std::vector<std::string> GpuPluginFileNames(std::string_view plugin_name);

// Loads the named plug-in from the executable's folder and creates its graphics system for the
// back end ("any", "d3d12" or "vulkan"). None (with the reason logged) when no library is
// found, it cannot be loaded, it lacks the entry point or it refuses the back end.
std::unique_ptr<IGraphicsSystem> LoadGpuPlugin(std::string_view plugin_name,
                                               std::string_view backend);
// The same from a given folder.
std::unique_ptr<IGraphicsSystem> LoadGpuPluginFrom(const std::filesystem::path& folder,
                                                   std::string_view plugin_name,
                                                   std::string_view backend);

}  // namespace kit::system
