#include "kit/system/kernel_state.h"

#include "atomic_file.h"
#include "achievement_unlocks.h"
#include "kit/cvar.h"
#include "kit/filesystem.h"
#include "kit/logging.h"

namespace kit::system {

LaunchRequest XamModule::launch_request() const {
  std::lock_guard lock(mutex_);
  return launch_request_;
}

void XamModule::set_launch_request(LaunchRequest request) {
  std::lock_guard lock(mutex_);
  launch_request_ = std::move(request);
}

KernelState::KernelState(const std::filesystem::path& user_data_root)
    : user_data_root_(user_data_root),
      content_manager_(std::make_unique<xam::ContentManager>(user_data_root / "content",
                                                             [this] { return title_id(); })) {
  modules_.emplace("xam.xex", object_ref<KernelModule>(new XamModule()));
  modules_.emplace("xboxkrnl.exe", object_ref<KernelModule>(new KernelModule("xboxkrnl.exe")));
}

KernelState::~KernelState() = default;

uint32_t KernelState::title_id() const {
  std::lock_guard lock(mutex_);
  return title_id_;
}

void KernelState::set_title_id(uint32_t title_id) {
  {
    std::lock_guard lock(mutex_);
    title_id_ = title_id;
  }
  if (title_id == 0) {
    achievement_manager_.SetUnlockStore({}, nullptr);
    return;
  }
  const std::string profile_root = cvar::QueryText("profile_root");
  const std::filesystem::path data_root = profile_root.empty() ? user_data_root_ : to_path(profile_root);
  achievement_manager_.SetUnlockStore(
      detail::UnlockFilePath(data_root / "achievements", title_id),
      [this](const std::filesystem::path& file, const std::string& text) { return WriteUnlocks(file, text); });
}

bool KernelState::WriteUnlocks(const std::filesystem::path& file, const std::string& text) {
  SaveWriteScope scope(*this);
  auto* log = GetLoggerRaw("core");
  if (!scope.allowed()) {
    if (log) log->warn("Achievement unlocks not saved: the title has ended");
    return false;
  }
  std::string error;
  if (!detail::WriteFileReplacing(file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                  error)) {
    if (log) log->error("Achievement unlocks not saved: {}", error);
    return false;
  }
  return true;
}

object_ref<KernelModule> KernelState::GetKernelModule(const std::string& name) const {
  auto it = modules_.find(name);
  if (it == modules_.end()) return {};
  return object_ref<KernelModule>::Retained(it->second.get());
}

object_ref<XamModule> KernelState::xam_module() const {
  auto it = modules_.find("xam.xex");
  return object_ref<XamModule>::Retained(static_cast<XamModule*>(it->second.get()));
}

bool KernelState::TerminateTitle(std::chrono::milliseconds drain_timeout) {
  std::unique_lock lock(mutex_);
  terminated_ = true;
  const bool drained =
      writes_drained_.wait_for(lock, drain_timeout, [this] { return writes_in_progress_ == 0; });
  if (!drained) {
    if (auto* log = GetLoggerRaw("core")) {
      log->error("{} save write(s) still running when the title ended", writes_in_progress_);
    }
  }
  return drained;
}

bool KernelState::terminated() const {
  std::lock_guard lock(mutex_);
  return terminated_;
}

KernelState::SaveWriteScope::SaveWriteScope(KernelState& state) : state_(state) {
  std::lock_guard lock(state_.mutex_);
  allowed_ = !state_.terminated_;
  if (allowed_) ++state_.writes_in_progress_;
}

KernelState::SaveWriteScope::~SaveWriteScope() {
  if (!allowed_) return;
  {
    std::lock_guard lock(state_.mutex_);
    --state_.writes_in_progress_;
  }
  state_.writes_drained_.notify_all();
}

}  // namespace kit::system
