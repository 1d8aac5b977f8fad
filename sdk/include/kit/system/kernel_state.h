#pragma once
// The title-wide state of the system services: which title runs, its achievements, its
// content, the system modules it talks to, and its termination.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/system/achievement_manager.h"
#include "kit/system/xam/content_manager.h"
#include "kit/system/xobject.h"

namespace kit::system {

// A system module the title links against ("xam.xex", "xboxkrnl.exe").
class KernelModule : public XObject {
 public:
  explicit KernelModule(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// What the title asked to run next when it exits (XamLoaderLaunchTitle and friends).
struct LaunchRequest {
  std::string launch_path;
  uint32_t flags = 0;
  std::vector<uint8_t> data;
};

class XamModule : public KernelModule {
 public:
  XamModule() : KernelModule("xam.xex") {}
  LaunchRequest launch_request() const;
  void set_launch_request(LaunchRequest request);

 private:
  mutable std::mutex mutex_;
  LaunchRequest launch_request_;
};

class KernelState {
 public:
  // Content is installed under user_data_root/content.
  explicit KernelState(const std::filesystem::path& user_data_root);
  ~KernelState();
  KernelState(const KernelState&) = delete;
  KernelState& operator=(const KernelState&) = delete;

  uint32_t title_id() const;
  // Also tells the achievement manager where the player's unlocks of the title are kept: the
  // achievements folder of profile_root when that is set, else of the user data.
  void set_title_id(uint32_t title_id);

  AchievementManager& achievement_manager() { return achievement_manager_; }
  const AchievementManager& achievement_manager() const { return achievement_manager_; }
  xam::ContentManager& content_manager() { return *content_manager_; }

  // A new reference to the named module, or none.
  object_ref<KernelModule> GetKernelModule(const std::string& name) const;
  object_ref<XamModule> xam_module() const;

  // Ends the title. Writes of saved data that are in progress finish first (up to the
  // given time); writes that would start afterwards are refused. Returns false when a write
  // was still running when the time ran out.
  bool TerminateTitle(std::chrono::milliseconds drain_timeout = std::chrono::seconds(10));
  bool terminated() const;

  // Held by the file services around every write of saved data, so that ending the title
  // never cuts a save in half. allowed() is false once the title is ending: the write must not
  // start then.
  class SaveWriteScope {
   public:
    explicit SaveWriteScope(KernelState& state);
    ~SaveWriteScope();
    SaveWriteScope(const SaveWriteScope&) = delete;
    SaveWriteScope& operator=(const SaveWriteScope&) = delete;
    bool allowed() const { return allowed_; }

   private:
    KernelState& state_;
    bool allowed_;
  };

 private:
  bool WriteUnlocks(const std::filesystem::path& file, const std::string& text);

  std::filesystem::path user_data_root_;
  mutable std::mutex mutex_;
  std::condition_variable writes_drained_;
  uint32_t title_id_ = 0;
  uint32_t writes_in_progress_ = 0;
  bool terminated_ = false;
  AchievementManager achievement_manager_;
  std::unique_ptr<xam::ContentManager> content_manager_;
  std::map<std::string, object_ref<KernelModule>> modules_;
};

}  // namespace kit::system
