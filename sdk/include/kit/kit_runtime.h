#pragma once
// The recompilation runtime as the program builds it: data roots, set-up with the image
// description, and the executable image.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/audio/sdl_audio_system.h"
#include "kit/input/input_system.h"
#include "kit/ppc/image_info.h"
#include "kit/system/gpu_plugin.h"
#include "kit/system/kernel_state.h"
#include "kit/system/xthread.h"
#include "kit/xex.h"

namespace kit {

namespace memory {
class GuestSpace;
class GuestRangeAllocator;
}
namespace ui {
class WindowedAppContext;
class Window;
class ImGuiDrawer;
}
class Runtime;

// Runtime statuses: a success only below 0x40000000.
using Status = uint32_t;
inline constexpr Status kStatusSuccess = 0x00000000;
inline constexpr Status kStatusUnsuccessful = 0xC0000001;
inline constexpr Status kStatusNotSupported = 0xC00000BB;
inline constexpr Status kStatusNotFound = 0xC0000034;       // object name not found
inline constexpr Status kStatusInvalidImage = 0xC000007B;   // invalid image format
inline constexpr Status kStatusAlreadySetUp = 0xC0000022;   // set up twice (access denied)
inline constexpr bool Succeeded(Status status) { return status < 0x40000000; }

// The paths of one start, resolved once.
struct PathConfig {
  std::filesystem::path game_data_root;
  std::filesystem::path user_data_root;
  std::filesystem::path update_data_root;
  std::filesystem::path cache_root;
  std::filesystem::path metadata_root;
  std::filesystem::path config_path;  // the runtime configuration file
};

// What Setup receives besides the image description.
struct RuntimeConfig {
  std::unique_ptr<system::IGraphicsSystem> graphics_system;  // the loaded GPU plug-in, or none
  std::string gpu_plugin;  // GPU plug-in name; empty: no GPU emulation
  std::function<std::unique_ptr<audio::AudioSystem>()> audio_factory;
  std::function<std::unique_ptr<input::InputSystem>(bool keyboard_and_mouse)> input_factory;
  std::function<void(Runtime*, system::KernelState*)> kernel_initializer;
  bool tool_mode = false;  // a tool mode runs: no game thread will start
};

// What LoadXexImage learned of the executable image.
struct LoadedImage {
  std::string path;  // the guest path it was loaded from ("game:\default.xex")
  xex::Header header;
};

class Runtime {
 public:
  Runtime(std::filesystem::path game_data_root, std::filesystem::path user_data_root,
          std::filesystem::path update_data_root, std::filesystem::path cache_root,
          std::filesystem::path metadata_root);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void set_app_context(ui::WindowedAppContext* context) { app_context_ = context; }
  ui::WindowedAppContext* app_context() const { return app_context_; }

  // Creates the guest address space and installs the guest function table of the description.
  Status Setup(const PPCImageInfo& image_info, RuntimeConfig config);
  // Set-up for a tool mode: the guest address space and the system services, no translated code.
  Status Setup(RuntimeConfig config);
  // Loads an image that is neither encrypted nor compressed into guest memory. Any other image is
  // refused with a status and a log line, and guest memory is left untouched. The path is a guest
  // path: "game:\..." (or "d:\...") under the game data root. One image per runtime.
  Status LoadXexImage(std::string_view guest_path);

  // The file a guest path names under the game data root; nullopt when it would leave the root.
  std::optional<std::filesystem::path> ResolveGuestPath(std::string_view guest_path) const;

  const std::filesystem::path& game_data_root() const { return game_data_root_; }
  const std::filesystem::path& user_data_root() const { return user_data_root_; }
  const std::filesystem::path& update_data_root() const { return update_data_root_; }
  const std::filesystem::path& cache_root() const { return cache_root_; }
  const std::filesystem::path& metadata_root() const { return metadata_root_; }
  const RuntimeConfig& config() const { return config_; }
  bool is_set_up() const { return space_ != nullptr; }
  uint8_t* guest_base() const;
  const std::optional<LoadedImage>& loaded_image() const { return loaded_image_; }
  uint32_t title_id() const { return loaded_image_ ? loaded_image_->header.title_id : 0; }

  // The system services (present once set up).
  system::KernelState* kernel_state() const { return kernel_state_.get(); }
  system::IGraphicsSystem* graphics_system() const { return graphics_system_.get(); }
  input::InputSystem* input_system() const { return input_system_.get(); }
  // The audio output, opened when the game first asks for it; null when there is none.
  audio::AudioSystem* OpenAudio();
  void set_window(ui::Window* window) { window_ = window; }
  ui::Window* window() const { return window_; }
  void set_imgui_drawer(ui::ImGuiDrawer* drawer) { imgui_drawer_ = drawer; }
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_; }
  // True when a tool mode's load could not write the achievements description.
  bool achievements_description_failed() const { return achievements_description_failed_; }

  // The game's main guest thread at the loaded image's entry point, suspended; none without a
  // loaded image.
  system::object_ref<system::XThread> PrepareModuleLaunch();

 private:
  std::filesystem::path game_data_root_;
  std::filesystem::path user_data_root_;
  std::filesystem::path update_data_root_;
  std::filesystem::path cache_root_;
  std::filesystem::path metadata_root_;
  ui::WindowedAppContext* app_context_ = nullptr;
  RuntimeConfig config_;
  PPCImageInfo image_info_{};
  std::unique_ptr<memory::GuestSpace> space_;
  std::optional<LoadedImage> loaded_image_;
  // Declared after the guest space: destroyed before it.
  std::unique_ptr<system::IGraphicsSystem> graphics_system_;
  std::unique_ptr<input::InputSystem> input_system_;
  std::unique_ptr<audio::AudioSystem> audio_system_;
  std::unique_ptr<system::KernelState> kernel_state_;
  ui::Window* window_ = nullptr;
  ui::ImGuiDrawer* imgui_drawer_ = nullptr;
  bool achievements_description_failed_ = false;
  Status SetupServices();
  void LoadTitleAchievements(const std::vector<uint8_t>& file);
};

namespace kernel::crt {
// Guest range of the C runtime's heap, below the kernel's virtual memory and the runtime's
// system region.
inline constexpr uint32_t kHeapStart = 0x40000000;
inline constexpr uint32_t kHeapEnd = 0x50000000;
// Makes a fresh heap of size_mb megabytes at kHeapStart in the given guest memory. False (and
// no heap) when the size is 0 or larger than the range, or there is no guest memory.
bool InitHeap(uint32_t size_mb, uint8_t* guest_base);
// The heap's allocator, or null before a successful InitHeap.
memory::GuestRangeAllocator* Heap();
// Drops the heap; its guest memory goes with the runtime's guest space.
void ReleaseHeap();
}  // namespace kernel::crt

}  // namespace kit
