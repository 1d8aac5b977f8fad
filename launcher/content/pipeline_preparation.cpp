#include "content/pipeline_preparation.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "content/disc_image.h"
#include "platform/platform.h"
#include "run_log.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

std::string TitleText() {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", kGameTitleId);
  return text;
}

bool Exists(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The blanks-separated first word of a line and what follows the blanks after it.
std::string FirstWord(const std::string& line, std::string& rest) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) {
    rest.clear();
    return {};
  }
  const size_t end = line.find_first_of(" \t", start);
  const std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const size_t next = end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", end);
  rest = next == std::string::npos ? std::string() : line.substr(next);
  return word;
}

bool ReadLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// The Vulkan entry points the probe uses, with the few structures it fills.
struct VkApplicationInfoLite {
  int32_t sType = 0;  // VK_STRUCTURE_TYPE_APPLICATION_INFO
  const void* pNext = nullptr;
  const char* pApplicationName = "launcher";
  uint32_t applicationVersion = 1;
  const char* pEngineName = "launcher";
  uint32_t engineVersion = 1;
  uint32_t apiVersion = (1u << 22);  // 1.0
};
struct VkInstanceCreateInfoLite {
  int32_t sType = 1;  // VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO
  const void* pNext = nullptr;
  uint32_t flags = 0;
  const VkApplicationInfoLite* pApplicationInfo = nullptr;
  uint32_t enabledLayerCount = 0;
  const char* const* ppEnabledLayerNames = nullptr;
  uint32_t enabledExtensionCount = 0;
  const char* const* ppEnabledExtensionNames = nullptr;
};
// The start of VkPhysicalDeviceProperties; the rest is room for what follows.
struct VkPhysicalDevicePropertiesLite {
  uint32_t apiVersion;
  uint32_t driverVersion;
  uint32_t vendorID;
  uint32_t deviceID;
  int32_t deviceType;
  char deviceName[256];
  uint8_t pipelineCacheUUID[16];
  uint8_t rest[1024];
};
using CreateInstance = int32_t (*)(const VkInstanceCreateInfoLite*, const void*, void**);
using DestroyInstance = void (*)(void*, const void*);
using EnumerateDevices = int32_t (*)(void*, uint32_t*, void**);
using GetProperties = void (*)(void*, VkPhysicalDevicePropertiesLite*);

std::vector<std::string> ProbeGpuIdentities() {
  std::vector<std::string> out;
  void* library = ::dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!library) return out;  // the library stays loaded when found
  const auto create = reinterpret_cast<CreateInstance>(::dlsym(library, "vkCreateInstance"));
  const auto destroy = reinterpret_cast<DestroyInstance>(::dlsym(library, "vkDestroyInstance"));
  const auto enumerate = reinterpret_cast<EnumerateDevices>(::dlsym(library, "vkEnumeratePhysicalDevices"));
  const auto properties = reinterpret_cast<GetProperties>(::dlsym(library, "vkGetPhysicalDeviceProperties"));
  if (!create || !destroy || !enumerate || !properties) return out;

  const char* saved = std::getenv("VK_LOADER_LAYERS_DISABLE");
  const std::string savedValue = saved ? saved : "";
  ::setenv("VK_LOADER_LAYERS_DISABLE", "~implicit~", 1);
  VkApplicationInfoLite app;
  VkInstanceCreateInfoLite info;
  info.pApplicationInfo = &app;
  void* instance = nullptr;
  if (create(&info, nullptr, &instance) == 0 && instance) {
    uint32_t count = 0;
    if (enumerate(instance, &count, nullptr) == 0 && count > 0) {
      std::vector<void*> devices(count);
      const int32_t result = enumerate(instance, &count, devices.data());
      if (result == 0 || result == 5 /* VK_INCOMPLETE */) {
        for (uint32_t i = 0; i < count; ++i) {
          VkPhysicalDevicePropertiesLite p{};
          properties(devices[i], &p);
          out.push_back(GpuIdentity(p.vendorID, p.deviceID, p.driverVersion, p.pipelineCacheUUID));
        }
      }
    }
    destroy(instance, nullptr);
  }
  if (!savedValue.empty() && savedValue.size() <= 255)
    ::setenv("VK_LOADER_LAYERS_DISABLE", savedValue.c_str(), 1);
  else
    ::unsetenv("VK_LOADER_LAYERS_DISABLE");
  return out;
}

}  // namespace

fs::path UserDataFolder(const fs::path& launcherFolder) {
  const fs::path candidate = launcherFolder / "userdata";
  std::error_code ec;
  fs::create_directories(candidate, ec);
  const fs::path probe = candidate / ".write_test";
  bool writable = false;
  {
    std::ofstream out(probe, std::ios::binary);
    writable = out.is_open();
  }
  if (writable) {
    fs::remove(probe, ec);
    return candidate;
  }
  const auto documents = platform::DocumentsFolder();
  return documents ? *documents / "veskara" : candidate;
}

fs::path PipelineCacheFolder(const fs::path& launcherFolder) { return UserDataFolder(launcherFolder) / "cache" / "brevane"; }

fs::path PipelineListPath(const fs::path& launcherFolder) { return launcherFolder / (TitleText() + ".pipelines.list"); }

std::string GpuIdentity(uint32_t vendor, uint32_t device, uint32_t driver, const uint8_t (&cacheUuid)[16]) {
  char text[96];
  int n = std::snprintf(text, sizeof text, "%04x %04x %08x ", vendor, device, driver);
  for (int i = 0; i < 16 && n > 0 && n < static_cast<int>(sizeof text); ++i)
    n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%02x", cacheUuid[i]);
  return text;
}

const std::vector<std::string>& GpuIdentities() {
  static bool filled = false;
  static std::vector<std::string> identities;
  if (!filled) {
    filled = true;
    identities = ProbeGpuIdentities();
  }
  return identities;
}

std::string FileStampText(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  constexpr int64_t kSecondsFrom1601 = 11644473600LL;
  const int64_t time = (static_cast<int64_t>(info.st_mtim.tv_sec) + kSecondsFrom1601) * 10000000LL +
                       static_cast<int64_t>(info.st_mtim.tv_nsec) / 100;
  char text[64];
  std::snprintf(text, sizeof text, "%" PRIu64 " %" PRId64, static_cast<uint64_t>(info.st_size), time);
  return text;
}

bool PipelinesNeedPreparing(const fs::path& launcherFolder) { return PipelinesNeedPreparing(launcherFolder, nullptr); }

bool PipelinesNeedPreparing(const fs::path& launcherFolder, const std::vector<std::string>* knownIdentities) {
  const fs::path list = PipelineListPath(launcherFolder);
  const fs::path cache = PipelineCacheFolder(launcherFolder);
  if (!Exists(list) && !Exists(cache / (TitleText() + ".pipelines"))) return false;
  std::ifstream stamp(cache / (TitleText() + ".prepared"));
  if (!stamp.is_open()) {
    LogLine("pipelines: no preparation stamp yet");
    return true;
  }
  std::string line;
  if (!ReadLine(stamp, line) || line != "brevane prepared 1") {
    LogLine("pipelines: a stamp of another version");
    return true;
  }
  bool matched = false, listNamed = false;
  const std::string listName = TitleText() + ".pipelines.list";
  while (ReadLine(stamp, line)) {
    std::string rest;
    const std::string word = FirstWord(line, rest);
    if (word == "driver") {
      // The devices are probed only when a stamp names a driver.
      const std::vector<std::string>& identities = knownIdentities ? *knownIdentities : GpuIdentities();
      for (const auto& identity : identities)
        if (identity == rest) matched = true;
      if (!matched) {
        LogLine("pipelines: the graphics driver changed since the last preparation (%s)", rest.c_str());
        return true;
      }
    } else if (word == "file") {
      std::string afterSize, path;
      const std::string size = FirstWord(rest, afterSize);
      const std::string time = FirstWord(afterSize, path);
      const fs::path file = fs::path(path).is_absolute() ? fs::path(path) : launcherFolder / path;
      if (FileStampText(file) != size + " " + time) {
        LogLine("pipelines: %s changed since the last preparation", path.c_str());
        return true;
      }
      if (path == listName) listNamed = true;
    }
  }
  if (Exists(list) && !listNamed) {
    LogLine("pipelines: a pipeline list the last preparation did not have");
    return true;
  }
  return !matched;
}

PipelineJob::~PipelineJob() {
  RequestSkip();
  if (worker_.joinable()) worker_.join();
}

void PipelineJob::Start(const fs::path& launcherFolder, const std::vector<std::string>& args) {
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard lock(mutex_);
    progress_ = PipelineProgress{};
    progress_.state = PipelineProgress::Running;
    skipRequested_ = false;
  }
  worker_ = std::thread(&PipelineJob::Run, this, launcherFolder, args);
}

void PipelineJob::RequestSkip() {
  std::lock_guard lock(mutex_);
  skipRequested_ = true;
}

PipelineProgress PipelineJob::Progress() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

void PipelineJob::ClearResult() {
  std::lock_guard lock(mutex_);
  if (progress_.state != PipelineProgress::Running) progress_ = PipelineProgress{};
}

void PipelineJob::Run(fs::path launcherFolder, std::vector<std::string> args) {
  const fs::path program = this->program.empty() ? launcherFolder / "VeskaraRecomp" : this->program;
  const fs::path progressFile = PipelineCacheFolder(launcherFolder) / (TitleText() + ".prepare_progress");
  std::error_code ec;
  fs::create_directories(progressFile.parent_path(), ec);
  fs::remove(progressFile, ec);
  args.push_back("--brevane_prepare_pipelines=" + progressFile.string());
  std::string line = "\"" + program.string() + "\"";
  for (const auto& arg : args) line += " " + arg;
  LogLine("pipelines: compiling them first: %s", line.c_str());

  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(limitSeconds);
  platform::ChildProcess child;
  int error = 0;
  std::string word, detail;
  bool skipped = false;
  PipelineProgress::State result = PipelineProgress::Failed;
  if (!platform::SpawnProcess(program, args, launcherFolder, child, error)) {
    detail = "CreateProcess " + std::to_string(error);
  } else {
    for (;;) {
      const bool ended = platform::WaitForExit(child, 100);
      std::ifstream in(progressFile);
      std::string report;
      if (in.is_open() && ReadLine(in, report)) {
        std::istringstream fields(report);
        std::string w;
        uint64_t done = 0, total = 0;
        if (fields >> w) {
          word = w;
          if (fields >> done >> total) {
            std::string rest;
            std::getline(fields, rest);
            const size_t first = rest.find_first_not_of(" \t");
            if (first != std::string::npos) detail = rest.substr(first);
            std::lock_guard lock(mutex_);
            progress_.done = done;
            progress_.total = total;
          }
        }
      }
      if (ended) break;
      bool skip;
      {
        std::lock_guard lock(mutex_);
        skip = skipRequested_;
      }
      if (skip || std::chrono::steady_clock::now() > deadline) {
        platform::KillProcess(child);
        platform::WaitForExit(child, 5000);
        skipped = skip;
        break;
      }
    }
    platform::CloseProcess(child);
    result = skipped ? PipelineProgress::Skipped : word == "done" ? PipelineProgress::Compiled : PipelineProgress::Failed;
  }
  fs::remove(progressFile, ec);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const char* outcome = result == PipelineProgress::Compiled ? "compiled"
                        : result == PipelineProgress::Skipped ? "skipped by the player"
                                                              : "failed";
  LogLine("pipelines: %s after %.1f s%s%s", outcome, seconds, detail.empty() ? "" : ": ", detail.c_str());
  std::lock_guard lock(mutex_);
  progress_.state = result;
  progress_.message = detail;
}

}  // namespace launcher
