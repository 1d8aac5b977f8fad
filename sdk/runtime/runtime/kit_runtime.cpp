#include "kit/kit_runtime.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "kit/filesystem.h"
#include "kit/kernel/file_services.h"
#include "kit/logging.h"
#include "kit/memory.h"
#include "kit/runtime.h"
#include "kit/string_util.h"
#include "kit/system/xex_resources.h"

namespace kit {
namespace {

std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

}  // namespace

Runtime::Runtime(std::filesystem::path game_data_root, std::filesystem::path user_data_root,
                 std::filesystem::path update_data_root, std::filesystem::path cache_root,
                 std::filesystem::path metadata_root)
    : game_data_root_(std::move(game_data_root)),
      user_data_root_(std::move(user_data_root)),
      update_data_root_(std::move(update_data_root)),
      cache_root_(std::move(cache_root)),
      metadata_root_(std::move(metadata_root)) {
  kernel::SetGameFileRoot(game_data_root_);
}

Runtime::~Runtime() {
  // The services go before the guest memory they may use.
  audio_system_.reset();
  input_system_.reset();
  kernel_state_.reset();
  graphics_system_.reset();
  if (space_) {
    runtime::ResetFunctionTable();
    kernel::crt::ReleaseHeap();
  }
}

uint8_t* Runtime::guest_base() const { return space_ ? space_->base() : nullptr; }

Status Runtime::Setup(const PPCImageInfo& image_info, RuntimeConfig config) {
  if (space_) return kStatusAlreadySetUp;
  if (!image_info.function_mappings) return kStatusUnsuccessful;
  image_info_ = image_info;
  config_ = std::move(config);
  space_ = std::make_unique<memory::GuestSpace>();
  runtime::InstallFunctionTable(space_->base(), image_info_);
  return SetupServices();
}

Status Runtime::Setup(RuntimeConfig config) {
  if (space_) return kStatusAlreadySetUp;
  config_ = std::move(config);
  space_ = std::make_unique<memory::GuestSpace>();
  return SetupServices();
}

Status Runtime::SetupServices() {
  graphics_system_ = std::move(config_.graphics_system);
  kernel_state_ = std::make_unique<system::KernelState>(user_data_root_);
  if (config_.kernel_initializer) config_.kernel_initializer(this, kernel_state_.get());
  if (config_.input_factory) input_system_ = config_.input_factory(true);
  return kStatusSuccess;
}

audio::AudioSystem* Runtime::OpenAudio() {
  if (!audio_system_ && config_.audio_factory) {
    audio_system_ = config_.audio_factory();
    // The game runs without sound rather than not at all.
    if (audio_system_ && !Succeeded(audio_system_->Setup())) audio_system_.reset();
    config_.audio_factory = nullptr;
  }
  return audio_system_.get();
}

system::object_ref<system::XThread> Runtime::PrepareModuleLaunch() {
  if (!space_ || !loaded_image_) return {};
  return system::object_ref<system::XThread>(
      new system::XThread(space_->base(), loaded_image_->header.entry_point, 0));
}

void Runtime::LoadTitleAchievements(const std::vector<uint8_t>& file) {
  const xex::Header& header = loaded_image_->header;
  kernel_state_->set_title_id(header.title_id);
  auto set = system::ReadTitleAchievements(file, space_->base(), header.title_id, header.load_address,
                                           header.image_size);
  if (!set) {
    KIT_LOG_CORE(spdlog::level::warn, "Title {:08X} has no readable achievements resource", header.title_id);
    // The achievements tool mode must not report a description it never wrote.
    if (config_.tool_mode) achievements_description_failed_ = true;
    return;
  }
  KIT_LOG_CORE(spdlog::level::info, "Title {:08X} defines {} achievements", header.title_id,
          set->achievements.size());
  kernel_state_->achievement_manager().SetDefinitions(std::move(*set));
  // The launchers read the title's achievements from the file the tool mode writes.
  if (config_.tool_mode &&
      !kernel_state_->achievement_manager().WriteDescription(user_data_root_ / "achievements", header.title_id)) {
    achievements_description_failed_ = true;
  }
}

std::optional<std::filesystem::path> Runtime::ResolveGuestPath(std::string_view guest_path) const {
  return kernel::ResolveGuestFilePath(game_data_root_, guest_path);
}

Status Runtime::LoadXexImage(std::string_view guest_path) {
  auto refuse = [&](Status status, std::string_view why) {
    KIT_LOG_CORE(spdlog::level::err, "Cannot load {}: {} ({:08X})", guest_path, why, status);
    return status;
  };
  if (!space_) return refuse(kStatusUnsuccessful, "the runtime is not set up");
  if (loaded_image_) return refuse(kStatusAlreadySetUp, "an executable image is loaded already");
  const auto file_path = ResolveGuestPath(guest_path);
  if (!file_path) return refuse(kStatusNotFound, "the path is not under the game data root");
  const auto file = ReadFile(*file_path);
  if (!file) return refuse(kStatusNotFound, "the file cannot be read");

  std::string error;
  const auto header = xex::ParseHeader(*file, &error);
  if (!header) return refuse(kStatusInvalidImage, error);
  if (header->encryption != xex::Encryption::kNone)
    return refuse(kStatusNotSupported, "the image is encrypted; only plain images can be loaded");
  if (header->compression != xex::Compression::kNone)
    return refuse(kStatusNotSupported, "the image is compressed; only plain images can be loaded");
  const uint64_t data_size = file->size() - header->data_offset;
  if (data_size > header->image_size) return refuse(kStatusInvalidImage, "the image data is larger than the image");
  if (header->load_address < memory::kNullPageSize)
    return refuse(kStatusInvalidImage, "the image would load into the null page");
  if (header->load_address < memory::kPhysicalViewStart &&
      uint64_t(header->load_address) + header->image_size > memory::kPhysicalViewStart)
    return refuse(kStatusInvalidImage, "the image would cross into the physical-memory view");

  // Everything is checked: only now does guest memory change. The rest of the image stays zero,
  // as a fresh guest space is.
  uint8_t* base = space_->base();
  std::memcpy(memory::HostAddress(base, header->load_address), file->data() + header->data_offset, data_size);
  loaded_image_ = LoadedImage{std::string(guest_path), *header};
  KIT_LOG_CORE(spdlog::level::info, "Loaded {}: title {:08X}, entry point {:08X}, {} sections at {:08X}",
          guest_path, header->title_id, header->entry_point, header->sections.size(), header->load_address);
  LoadTitleAchievements(*file);
  return kStatusSuccess;
}

}  // namespace kit
